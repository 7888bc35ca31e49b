// Photometry beyond V (Gaia G with BP-RP, Tycho BT and VT), interstellar extinction, and the
// warnings on what a catalogue's units make of a star: what the builders derive, what the
// draws carry, what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "marivolt/marivolt.hpp"
#include "marivolt/outputs.hpp"
#include "marivolt/star_type.hpp"
#include "marivolt/uncertainty.hpp"

namespace marivolt {
namespace {

StarRequest base() {
  StarRequest q;
  q.ly = 8.7;
  q.type = "A1";
  return q;
}

Star built(const StarRequest& q) {
  const Result<BuiltStar> b = build_star(q);
  EXPECT_TRUE(b.ok()) << (b.ok() ? "" : b.error().message());
  return b.ok() ? b->star : Star{};
}

// Every step as its CSV cells, every column: equal texts are equal outputs.
std::string steptext(const Star& star) {
  std::string text;
  for (const Step& step : scan(star).steps)
    for (const auto& [name, cell] : step_outputs(step, star, true))
      text += std::string(name) + "=" + output_text(cell) + "\n";
  return text;
}

TEST(Photometry, ExtinctionIsTakenOffTheMagnitude) {
  StarRequest dimmed = base(), plain = base();
  dimmed.vmag = 5;
  dimmed.av = 1;
  plain.vmag = 4;
  const Star a = built(dimmed), b = built(plain);
  EXPECT_EQ(a.vmag, 4.0);
  EXPECT_EQ(a.vmag_used, 5.0);
  EXPECT_EQ(a.av, 1.0);
  EXPECT_EQ(b.vmag_used, 4.0);
  EXPECT_EQ(steptext(a), steptext(b));
}

// The relation's values, worked out in exact arithmetic on the double BP-RP.
TEST(Photometry, GaiaGAndColourGiveTheRelationsV) {
  struct Case {
    double gmag, bp_rp, vmag;
  };
  const Case cases[] = {
      {5.0, 1.2, 5.29577472},
      {12.0, -0.4, 12.06814464},
      {8.25, 4.9, 11.70614526},
      {5.0, 0.0, 5.02704},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bp_rp);
    EXPECT_NEAR(vmag_from_gaia(c.gmag, c.bp_rp), c.vmag, 1e-12);
    StarRequest gaia = base(), v = base();
    gaia.gmag = c.gmag;
    gaia.bp_rp = c.bp_rp;
    const Star g = built(gaia);
    EXPECT_EQ(g.vmag_from, MagnitudeSource::gaia);
    EXPECT_NEAR(g.vmag_used, c.vmag, 1e-12);
    v.vmag = g.vmag_used;
    EXPECT_EQ(steptext(g), steptext(built(v)));
  }
}

TEST(Photometry, TychoBtAndVtGiveTheHipparcosV) {
  StarRequest q = base();
  q.btmag = 6.0;
  q.vtmag = 5.5;
  const Star s = built(q);
  EXPECT_EQ(s.vmag_from, MagnitudeSource::tycho);
  EXPECT_NEAR(s.vmag_used, 5.455, 1e-15);
  EXPECT_NEAR(vmag_from_tycho(5.0, 6.0), 6.09, 1e-15);  // BT - VT = -1 (outside, the formula alone)
}

TEST(Photometry, RefusesAMagnitudeGivenNoneOrTwoWaysOrOutsideItsRelation) {
  struct Case {
    const char* what;
    void (*set)(StarRequest&);
    const char* message;
  };
  const Case cases[] = {
      {"two ways",
       [](StarRequest& q) {
         q.vmag = 5;
         q.gmag = 5;
         q.bp_rp = 1;
       },
       "vmag: 5 is given with another magnitude (vmag and gmag): give only one of vmag, gmag "
       "with bp_rp, btmag with vtmag"},
      {"gaia and tycho",
       [](StarRequest& q) {
         q.gmag = 5;
         q.bp_rp = 1;
         q.btmag = 5;
         q.vtmag = 5;
       },
       "gmag: 5 is given with another magnitude (gmag and btmag)"},
      {"none", [](StarRequest&) {},
       "vmag: missing: the apparent visual magnitude (give vmag, or gmag with bp_rp, or btmag "
       "with vtmag)"},
      {"gmag alone", [](StarRequest& q) { q.gmag = 5; },
       "gmag: 5 needs bp_rp too (G and BP-RP give V together)"},
      {"bp_rp alone", [](StarRequest& q) { q.bp_rp = 1; },
       "bp_rp: 1 needs gmag too (G and BP-RP give V together)"},
      {"vtmag with vmag",
       [](StarRequest& q) {
         q.vmag = 5;
         q.vtmag = 5;
       },
       "vtmag: 5 needs btmag too (BT and VT give V together)"},
      {"colour at the low end",
       [](StarRequest& q) {
         q.gmag = 5;
         q.bp_rp = -0.5;
       },
       "bp_rp: -0.5 is outside -0.5 to 5.0, where the Gaia relation for V holds"},
      {"colour at the high end",
       [](StarRequest& q) {
         q.gmag = 5;
         q.bp_rp = 5.0;
       },
       "bp_rp: 5 is outside -0.5 to 5.0"},
      {"tycho colour",
       [](StarRequest& q) {
         q.btmag = 7.9;
         q.vtmag = 6;
       },
       "btmag: 7.9 gives BT - VT = 1.9, outside -0.2 to 1.8, where the Tycho relation for V holds"},
      {"tycho blue",
       [](StarRequest& q) {
         q.btmag = 5.7;
         q.vtmag = 6;
       },
       "btmag: 5.7 gives BT - VT = -0.3, outside -0.2 to 1.8"},
      {"gmag nan",
       [](StarRequest& q) {
         q.gmag = NAN;
         q.bp_rp = 1;
       },
       "gmag: nan is not a finite magnitude"},
      {"av negative",
       [](StarRequest& q) {
         q.vmag = 5;
         q.av = -0.1;
       },
       "av: -0.1 is outside 0 to 30"},
      {"av large",
       [](StarRequest& q) {
         q.vmag = 5;
         q.av = 30.5;
       },
       "av: 30.5 is outside 0 to 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StarRequest q = base();
    c.set(q);
    const Result<BuiltStar> b = build_star(q);
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error().message().rfind(c.message, 0), 0u) << b.error().message();
  }
  StarRequest edge = base();  // just inside both ends
  edge.btmag = 6 + 1.79;
  edge.vtmag = 6;
  EXPECT_TRUE(build_star(edge).ok());
  edge = base();
  edge.gmag = 5;
  edge.bp_rp = -0.49;
  EXPECT_TRUE(build_star(edge).ok());
}

// A draw's V from its deviates, worked out here as the relations say.
TEST(Photometry, DrawsCarryTheErrorsOfTheMagnitudesColoursAndExtinction) {
  struct Case {
    const char* what;
    void (*set)(StarRequest&);
    double (*vmag)(const Deviates&, const PhotometryDeviates&);
  };
  const Case cases[] = {
      {"gaia",
       [](StarRequest& q) {
         q.gmag = 5;
         q.bp_rp = 1.2;
         q.gmag_error = 0.01;
         q.bp_rp_error = 0.02;
       },
       [](const Deviates& z, const PhotometryDeviates& p) {
         return vmag_from_gaia(5 + 0.01 * z.vmag, 1.2 + 0.02 * p.colour) + 0.03017 * p.scatter;
       }},
      // The scatter alone: a V from G moves in every draw.
      {"gaia, teff error only",
       [](StarRequest& q) {
         q.gmag = 5;
         q.bp_rp = 1.2;
         q.teff_error = 100;
       },
       [](const Deviates&, const PhotometryDeviates& p) {
         return vmag_from_gaia(5, 1.2) + 0.03017 * p.scatter;
       }},
      {"tycho",
       [](StarRequest& q) {
         q.btmag = 6;
         q.vtmag = 5.5;
         q.btmag_error = 0.02;
         q.vtmag_error = 0.01;
       },
       [](const Deviates& z, const PhotometryDeviates& p) {
         return vmag_from_tycho(6 + 0.02 * p.colour, 5.5 + 0.01 * z.vmag);
       }},
      {"extinction",
       [](StarRequest& q) {
         q.vmag = 5;
         q.vmag_error = 0.01;
         q.av = 1;
         q.av_error = 0.1;
       },
       [](const Deviates& z, const PhotometryDeviates& p) {
         return 5 + 0.01 * z.vmag - (1 + 0.1 * p.av);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StarRequest q = base();
    c.set(q);
    q.samples = 10;
    q.seed = 3;
    const Star star = built(q);
    const auto plan = build_errors(q);
    ASSERT_TRUE(plan.ok()) << plan.error().message();
    ASSERT_TRUE(plan->has_value());
    const DrawPlan draws(star, find_zams(scan(star)), **plan);
    double spread = 0;
    for (int i = 0; i < 10; ++i) {
      const Draw d = draws.draw(i);
      const double expected = c.vmag(draw_deviates(3, 0, static_cast<std::uint64_t>(i)),
                                     draw_photometry_deviates(3, 0, static_cast<std::uint64_t>(i)));
      EXPECT_EQ(d.vmag, expected) << i;
      spread += std::fabs(d.vmag - star.vmag);
    }
    EXPECT_GT(spread, 0);
  }
  // Refused: an error without its value, or with another way to the magnitude.
  const std::pair<void (*)(StarRequest&), const char*> refused[] = {
      {[](StarRequest& q) {
         q.vmag = 5;
         q.av_error = 0.1;
       },
       "av_error: 0.1 needs av"},
      {[](StarRequest& q) {
         q.vmag = 5;
         q.gmag_error = 0.1;
       },
       "gmag_error: 0.1 needs the magnitude gmag, but the magnitude is given as vmag"},
      {[](StarRequest& q) {
         q.gmag = 5;
         q.bp_rp = 1;
         q.vmag_error = 0.1;
       },
       "vmag_error: 0.1 needs the magnitude vmag, but the magnitude is given as gmag"},
      {[](StarRequest& q) {
         q.gmag = 5;
         q.bp_rp = 1;
         q.btmag_error = 0.1;
       },
       "btmag_error: 0.1 needs the magnitude btmag, but the magnitude is given as gmag"},
      {[](StarRequest& q) {
         q.vmag = 5;
         q.bp_rp_error = 0.1;
       },
       "bp_rp_error: 0.1 needs bp_rp"},
      {[](StarRequest& q) {
         q.btmag = 5;
         q.vtmag = 5;
         q.btmag_error = -1;
       },
       "btmag_error: -1 is not a finite error >= 0"},
  };
  for (const auto& [set, message] : refused) {
    StarRequest q = base();
    set(q);
    const auto plan = build_errors(q);
    ASSERT_FALSE(plan.ok()) << message;
    EXPECT_EQ(plan.error().message(), message);
  }
}

std::vector<std::string> warningcodes(const StarRequest& q) {
  std::vector<std::string> codes;
  for (const ScanWarning& w : scan_warnings(scan(built(q)))) codes.push_back(w.code);
  return codes;
}

bool has(const std::vector<std::string>& codes, const char* code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST(Photometry, WarnsOfAParallaxNearerThanProximaAndOfTychoVForMTypes) {
  StarRequest q;
  q.vmag = 5;
  q.type = "G2";
  q.parallax = 8.6;  // Gaia's milliarcseconds given as arc-seconds
  const std::vector<ScanWarning> warnings = scan_warnings(scan(built(q)));
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0].code, "parallax_nearer_than_proxima");
  EXPECT_NE(warnings[0].message.find("milliarcseconds"), std::string::npos);
  EXPECT_NE(warnings[0].message.find("parallax_mas"), std::string::npos);
  q.parallax = 0.7685;  // Proxima itself
  EXPECT_FALSE(has(warningcodes(q), "parallax_nearer_than_proxima"));
  q.parallax.reset();
  q.parallax_mas = 768.6;
  EXPECT_TRUE(has(warningcodes(q), "parallax_nearer_than_proxima"));
  q.parallax_mas = 768.5;
  EXPECT_FALSE(has(warningcodes(q), "parallax_nearer_than_proxima"));

  StarRequest m;
  m.ly = 20;
  m.type = "M2V";
  m.btmag = 9.5;
  m.vtmag = 8;
  EXPECT_TRUE(has(warningcodes(m), "tycho_v_for_m_type"));
  m.type = "K5V";
  EXPECT_FALSE(has(warningcodes(m), "tycho_v_for_m_type"));
  m.type = "M2V";
  m.btmag.reset();
  m.vtmag.reset();
  m.vmag = 8;
  EXPECT_FALSE(has(warningcodes(m), "tycho_v_for_m_type"));
}

// What the builders make of the catalogue forms: the star of the plain form they stand for,
// with the note; a white dwarf at its index's temperature.
TEST(Photometry, BuildersReadCatalogueTypesAsThePlainTypeTheyStandFor) {
  const std::pair<const char*, const char*> same[] = {
      {"G8/K0III", "G8 III"}, {"A1V+DA", "A1 V"},     {"sdB5", "B5 VI"},
      {"K0+III", "K0 III"},   {"kA2hA5mA7V", "A5 V"}, {"B2Vne", "B2 V"},
  };
  for (const auto& [catalogued, plain] : same) {
    SCOPED_TRACE(catalogued);
    StarRequest a = base(), b = base();
    a.vmag = b.vmag = 5;
    a.type = catalogued;
    b.type = plain;
    const Result<BuiltStar> ba = build_star(a);
    ASSERT_TRUE(ba.ok()) << ba.error().message();
    const Star sb = built(b);
    EXPECT_EQ(ba->star.teff_k, sb.teff_k);
    EXPECT_EQ(ba->star.luminosity_class, sb.luminosity_class);
    EXPECT_EQ(spectral_type_name(ba->star.type), spectral_type_name(sb.type));
    ASSERT_FALSE(ba->notes.empty());
    EXPECT_EQ(ba->notes.back().rfind(std::string("type ") + catalogued + " is read as " + plain, 0),
              0u)
        << ba->notes.back();
  }
  StarRequest wd = base();
  wd.vmag = 8.44;
  wd.type = "DA2";
  const Star s = built(wd);
  EXPECT_EQ(s.teff_k, 25200.0);
  EXPECT_EQ(s.luminosity_class, LuminosityClass::white_dwarf);
  EXPECT_EQ(spectral_type_name(s.type), "DA2");
  wd.cls = "VII";
  EXPECT_TRUE(build_star(wd).ok());
}

}  // namespace
}  // namespace marivolt
