// The engine against the dialogue it came from: builders give the star the dialogue sets from
// the same answers, a model at a step's distance is that step, the ZAMS search brackets a
// sign change of Lnuc/Lobserved - 1, the luminosity stop is a result, and scans in parallel
// threads give what they give alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogue/chemistry_entry.hpp"
#include "dialogue/distance_entry.hpp"
#include "dialogue/scan_run.hpp"
#include "dialogue/star_entry.hpp"
#include "marivolt/marivolt.hpp"
#include "render/scan_text.hpp"

namespace marivolt {
namespace {

// The star the dialogue leaves after these answers (from the distance menu on).
Star dialoguestar(const std::string& answers) {
  std::istringstream in(answers);
  std::ostringstream out;
  Console console(in, out);
  EntryState s;
  startdialogue(console);
  distanceentry(console, s);
  starentry(console, s);
  chemistryentry(console, s);
  return starof(s);
}

Star built(const StarRequest& q) {
  const Result<BuiltStar> b = build_star(q);
  EXPECT_TRUE(b.ok()) << (b.ok() ? "" : b.error().message());
  return b.ok() ? b->star : Star{};
}

bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectsamestar(const Star& a, const Star& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_TRUE(same(a.distance_ly, b.distance_ly)) << a.distance_ly << " " << b.distance_ly;
  EXPECT_TRUE(same(a.range_scale, b.range_scale));
  EXPECT_TRUE(same(a.range_percent, b.range_percent));
  EXPECT_EQ(a.structure, b.structure);
  EXPECT_TRUE(same(a.vmag, b.vmag));
  EXPECT_EQ(a.type.letter, b.type.letter);
  EXPECT_TRUE(same(a.type.subtype, b.type.subtype));
  EXPECT_EQ(a.luminosity_class, b.luminosity_class);
  EXPECT_TRUE(same(a.teff_k, b.teff_k)) << a.teff_k << " " << b.teff_k;
  EXPECT_EQ(a.type_from_teff, b.type_from_teff);
  EXPECT_EQ(a.chemistry.preset, b.chemistry.preset);
  EXPECT_TRUE(same(a.chemistry.x, b.chemistry.x));
  EXPECT_TRUE(same(a.chemistry.y, b.chemistry.y));
  EXPECT_TRUE(same(a.chemistry.z, b.chemistry.z));
  EXPECT_TRUE(same(a.chemistry.mu, b.chemistry.mu));
  EXPECT_TRUE(same(a.chemistry.cno, b.chemistry.cno));
}

StarRequest sirius() {
  StarRequest q;
  q.name = "Sirius_CMa";
  q.ly = 8.7;
  q.vmag = -1.42;
  q.type = "A1";
  q.cls = "V";
  q.chemistry = "schwarzschild";
  return q;
}

TEST(Builders, GiveTheStarTheDialogueSets) {
  struct Case {
    const char* what;
    const char* answers;
    StarRequest request;
  };
  StarRequest altair;  // by temperature, +-10 %, n = 1.5, Brask
  altair.name = "Altair_Aql";
  altair.ly = 16;
  altair.range = 10;
  altair.structure = 1.5;
  altair.vmag = 0.77;
  altair.teff = 8190;
  altair.chemistry = "brask";
  StarRequest bellatrix;  // a giant with no giant temperature: the dwarf value, +-20 %, n = 3.5
  bellatrix.name = "Bellatrix_Ori";
  bellatrix.ly = 470;
  bellatrix.range = 20;
  bellatrix.structure = 3.5;
  bellatrix.vmag = 1.64;
  bellatrix.type = "B2";
  bellatrix.cls = "III";
  bellatrix.chemistry = "4";
  StarRequest sun;  // AU, the calibration type, ZAMS class, Clayton
  sun.name = "Sun";
  sun.au = 1;
  sun.vmag = -26.74;
  sun.type = "V";
  sun.cls = "ZAMS";
  sun.chemistry = "clayton";
  StarRequest parallax;  // parallax, custom chemistry
  parallax.name = "Sirius_A";
  parallax.parallax = 0.379;
  parallax.vmag = -1.42;
  parallax.type = "a1";
  parallax.x = 0.7;
  parallax.y = 0.28;
  parallax.cno = 0.01;
  StarRequest regulus;  // parsecs, a fractional giant subtype
  regulus.name = "Regulus_Leo";
  regulus.pc = 26.07362;
  regulus.vmag = 1.36;
  regulus.type = "K2.5";
  regulus.cls = "iii";
  regulus.chemistry = "2";
  StarRequest cool;  // a temperature below the table, +-0.1 %
  cool.name = "cool";
  cool.ly = 43;
  cool.range = 0.1;
  cool.vmag = 14;
  cool.teff = 2000;
  cool.chemistry = "1";
  StarRequest fine;  // +-1 %, white dwarf class
  fine.name = "WD";
  fine.ly = 8.6;
  fine.range = 1;
  fine.vmag = 8.44;
  fine.type = "A5";
  fine.cls = "VII";
  fine.chemistry = "5";
  StarRequest wide = sirius();  // +-40 %
  wide.range = 40;
  const Case cases[] = {
      {"Sirius", "1 8.7 Sirius_CMa 0 -1.42 2 A 1 8 1", sirius()},
      {"Altair", "5 16 Altair_Aql 1 0.77 1 8190 2", altair},
      {"Bellatrix", "6 470 Bellatrix_Ori 2 1.64 2 B 2 3 4", bellatrix},
      {"Sun", "4 1 Sun 0 -26.74 2 V 0 5 5", sun},
      {"parallax", "3 0.379 Sirius_A 0 -1.42 2 a 1 8 3 0.7 0.28 0.01", parallax},
      {"Regulus", "2 26.07362 Regulus_Leo 0 1.36 2 K 2.5 3 2", regulus},
      {"cool", "9 43 cool 0 14 1 2000 1", cool},
      {"fine", "8 8.6 WD 0 8.44 2 A 5 7 5", fine},
      {"wide", "7 8.7 Sirius_CMa 0 -1.42 2 A 1 8 1", wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectsamestar(dialoguestar(c.answers), built(c.request));
  }
}

TEST(Builders, RefuseWithTheFieldTheValueAndWhatIsAllowed) {
  struct Case {
    const char* what;
    void (*change)(StarRequest&);
    const char* message;
  };
  const Case cases[] = {
      {"no distance", [](StarRequest& q) { q.ly.reset(); },
       "distance: missing: give one of ly, pc, parallax, parallax_mas, au"},
      {"two distances", [](StarRequest& q) { q.pc = 3; },
       "distance: given more than once: give only one of ly, pc, parallax, parallax_mas, au"},
      {"negative ly", [](StarRequest& q) { q.ly = -8.7; }, "ly: -8.7 is not a positive number"},
      {"zero pc",
       [](StarRequest& q) {
         q.ly.reset();
         q.pc = 0;
       },
       "pc: 0 is not a positive number"},
      {"parallax too small",
       [](StarRequest& q) {
         q.ly.reset();
         q.parallax = 1e-320;
       },
       "parallax: 1e-320 is too small: the distance would be infinite"},
      {"AU too small",
       [](StarRequest& q) {
         q.ly.reset();
         q.au = 1e-320;
       },
       "au: 1e-320 is too small: the distance would be zero"},
      {"range", [](StarRequest& q) { q.range = 7; },
       "range: 7 is not one of 5, 10, 20, 40, 1, 0.1"},
      {"structure", [](StarRequest& q) { q.structure = 2; },
       "structure: 2 is not one of 3, 1.5, 3.5"},
      {"vmag nan", [](StarRequest& q) { q.vmag = std::nan(""); },
       "vmag: nan is not a finite magnitude"},
      {"no vmag", [](StarRequest& q) { q.vmag.reset(); },
       "vmag: missing: the apparent visual magnitude (give vmag, or gmag with bp_rp, or btmag "
       "with vtmag)"},
      {"type letter", [](StarRequest& q) { q.type = "X5"; },
       "type: X5 is not a spectral type: a letter O, B, A, F, G, K, M (or V for the calibration "
       "sun), an optional subtype 0 to 10 and an optional class, as in A1, G2.5, G2V or K0 IV"},
      {"subtype", [](StarRequest& q) { q.type = "A11"; },
       "type: A11 has a subtype outside 0 to 10"},
      {"class", [](StarRequest& q) { q.cls = "VIII"; },
       "class: VIII is not one of I, II, III, IV, V, ZAMS, VI, VII (or Ia, Iab, Ib, Ia+, 0 for I, "
       "or a range such as IV-V)"},
      {"teff and type", [](StarRequest& q) { q.teff = 5000; },
       "teff: 5000 and type both given: give only one of them"},
      {"teff zero",
       [](StarRequest& q) {
         q.type.reset();
         q.cls.reset();
         q.teff = 0;
       },
       "teff: 0 is not a positive temperature in K"},
      {"chemistry name", [](StarRequest& q) { q.chemistry = "3"; },
       "chemistry: 3 is not one of schwarzschild, brask, experimental, clayton, 1, 2, 4, 5"},
      {"both chemistries", [](StarRequest& q) { q.x = 0.7; },
       "chemistry: schwarzschild and x, y, cno both given: give one or the other"},
      {"x alone",
       [](StarRequest& q) {
         q.chemistry.reset();
         q.x = 0.7;
       },
       "y: missing: x, y and cno go together"},
      {"x above 1",
       [](StarRequest& q) {
         q.chemistry.reset();
         q.x = 1.5;
         q.y = 0;
         q.cno = 0;
       },
       "x: 1.5 is outside 0 to 1"},
      {"negative y",
       [](StarRequest& q) {
         q.chemistry.reset();
         q.x = 0.7;
         q.y = -0.1;
         q.cno = 0;
       },
       "y: -0.1 is negative"},
      {"z below 0",
       [](StarRequest& q) {
         q.chemistry.reset();
         q.x = 0.7;
         q.y = 0.5;
         q.cno = 0;
       },
       "y: 0.5 leaves Z = 1 - X - Y = -0.2 outside 0 to 1"},
      {"cno above z",
       [](StarRequest& q) {
         q.chemistry.reset();
         q.x = 0.7;
         q.y = 0.28;
         q.cno = 0.5;
       },
       "cno: 0.5 is more than Z = 1 - X - Y = 0.02"},
      {"negative cno",
       [](StarRequest& q) {
         q.chemistry.reset();
         q.x = 0.7;
         q.y = 0.28;
         q.cno = -0.01;
       },
       "cno: -0.01 is negative"},
      {"empty name", [](StarRequest& q) { q.name = ""; }, "name: is empty"},
      {"name with a line break", [](StarRequest& q) { q.name = "Sirius\nA"; },
       "name: contains a control character (a tab, a line break, ...)"},
      {"long name", [](StarRequest& q) { q.name = std::string(50, 'a'); },
       "name: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa is longer than 49 characters"},
      // 30 characters, 90 bytes: the limit is in bytes, and the refusal does not call 30 more
      // than 49.
      {"long name beyond ASCII",
       [](StarRequest& q) {
         q.name.emplace();
         for (int i = 0; i < 30; ++i) *q.name += "\xe2\x98\x85";  // U+2605, a star
       },
       "name: ★★★★★★★★★★★★★★★★★★★★★★★★★★★★★★ is longer than 49 bytes: its 30 characters take 90 "
       "bytes of UTF-8 (a letter beyond ASCII takes 2 to 4)"},
  };
  for (const Case& c : cases) {
    StarRequest q = sirius();
    c.change(q);
    const Result<BuiltStar> b = build_star(q);
    ASSERT_FALSE(b.ok()) << c.what;
    EXPECT_EQ(b.error().message(), c.message) << c.what;
  }
  // The front ends put their own label in front.
  StarRequest q = sirius();
  q.parallax_mas = 0;
  q.ly.reset();
  EXPECT_EQ(build_star(q).error().message("--parallax-mas"),
            "--parallax-mas: 0 is not a positive number");
}

TEST(Builders, GiantFallbackIsNoted) {
  StarRequest q = sirius();
  q.type = "B2";
  q.cls = "III";
  const Result<BuiltStar> b = build_star(q);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->star.teff_k, 22100.0);
  EXPECT_EQ(b->star.luminosity_class, LuminosityClass::giant);
  ASSERT_EQ(b->notes.size(), 1u);
  EXPECT_NE(b->notes[0].find("22100"), std::string::npos);
}

// A type may carry its class, and classes are read as catalogues write them: each form
// builds the star its plain type and class build, with a note only for a range.
TEST(Builders, TypesCarryTheirClassAndClassesReadAsCataloguesWriteThem) {
  struct Case {
    const char* type;
    const char* cls;  // nullptr: none given
    const char* plaintype;
    const char* plainclass;
    const char* note;  // "" for none
  };
  const Case cases[] = {
      {"G2V", nullptr, "G2", "V", ""},
      {"A1 V", nullptr, "A1", "V", ""},
      {"B9.5III", nullptr, "B9.5", "III", ""},
      {"K0 IV", nullptr, "K0", "IV", ""},
      {"g2v", nullptr, "G2", "V", ""},
      {" M5VI ", nullptr, "M5", "VI", ""},
      {"A1VII", nullptr, "A1", "VII", ""},
      {"F5 zams", nullptr, "F5", "ZAMS", ""},
      {"B0 0", nullptr, "B0", "I", ""},
      {"G2V", "v", "G2", "V", ""},
      {"B1Iab", "Ia", "B1", "I", ""},
      {"K0", "iv", "K0", "IV", ""},
      {"A1", "Ia", "A1", "I", ""},
      {"A1", "iab", "A1", "I", ""},
      {"A1", "Ib", "A1", "I", ""},
      {"A1", "Ia+", "A1", "I", ""},
      {"A1", "0", "A1", "I", ""},
      {"G8", "IV-V", "G8", "IV", "class IV-V is a range: its first class, IV, is taken"},
      {"G8III-IV", nullptr, "G8", "III", "class III-IV is a range: its first class, III, is taken"},
      {"K0", "iv/v", "K0", "IV", "class iv/v is a range: its first class, iv, is taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + (c.cls ? c.cls : "-"));
    StarRequest q = sirius();
    q.type = c.type;
    q.cls = c.cls ? std::optional<std::string>(std::in_place, c.cls) : std::nullopt;
    StarRequest plain = sirius();
    plain.type = c.plaintype;
    plain.cls = c.plainclass;
    const Result<BuiltStar> b = build_star(q);
    ASSERT_TRUE(b.ok()) << b.error().message();
    expectsamestar(b->star, built(plain));
    std::vector<std::string> notes = build_star(plain)->notes;  // a giant fallback's
    if (*c.note != 0) notes.insert(notes.begin(), c.note);
    EXPECT_EQ(b->notes, notes);
  }
  // Refused: a class that disagrees with the type's, names both; what is not a class.
  const std::pair<const char*, const char*> refused[][2] = {
      {{"G2V", "III"},
       {"class", "class: III disagrees with the class V in the type G2V: give the class once"}},
      {{"B9.5 III", "iv"},
       {"class",
        "class: iv disagrees with the class III in the type B9.5 III: give the class once"}},
      {{"A1x", nullptr}, {"type", "type: A1x has x after the type, which is not a mark"}},
      {{"G2 V V", nullptr}, {"type", "type: G2 V V has V after the type, which is not a mark"}},
      {{"A-1", nullptr}, {"type", "type: A-1 has 1 after the type, which is not a mark"}},
      {{"DA2", "V"}, {"class", "class: V disagrees with the class VII in the type DA2"}},
      {{"A1", "IV-X"}, {"class", "class: IV-X is not one of"}},
      {{"A1", "-"}, {"class", "class: - is not one of"}},
      {{"A1", ""}, {"class", "class: is not one of"}},
  };
  for (const auto& [given, expected] : refused) {
    SCOPED_TRACE(given.first);
    StarRequest q = sirius();
    q.type = given.first;
    q.cls.reset();
    if (given.second) q.cls = given.second;
    const Result<BuiltStar> b = build_star(q);
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error().field, expected.first);
    EXPECT_EQ(b.error().message().rfind(expected.second, 0), 0u) << b.error().message();
  }
}

void expectsamestep(const Step& a, const Step& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_TRUE(same(a.distance_ly, b.distance_ly));
  EXPECT_TRUE(same(a.parallax_error_arcsec, b.parallax_error_arcsec));
  EXPECT_TRUE(same(a.model.luminosity_lsun, b.model.luminosity_lsun));
  EXPECT_TRUE(same(a.model.mass_msun, b.model.mass_msun));
  EXPECT_TRUE(same(a.model.radius_rsun, b.model.radius_rsun));
  EXPECT_TRUE(same(a.model.central_density_kg_m3, b.model.central_density_kg_m3));
  EXPECT_TRUE(same(a.model.beta, b.model.beta));
  EXPECT_TRUE(same(a.model.central_temperature_k, b.model.central_temperature_k));
  EXPECT_TRUE(same(a.nuclear.nuclear_lsun, b.nuclear.nuclear_lsun));
  EXPECT_TRUE(same(a.nuclear_ratio, b.nuclear_ratio));
  EXPECT_TRUE(same(a.core.age_yr, b.core.age_yr));
  EXPECT_TRUE(same(a.core.core_lifetime_yr, b.core.core_lifetime_yr));
  EXPECT_TRUE(same(a.core.core_mass_kg, b.core.core_mass_kg));
  EXPECT_EQ(a.flags.white_dwarf, b.flags.white_dwarf);
  EXPECT_EQ(a.flags.red_white_dwarf, b.flags.red_white_dwarf);
  EXPECT_EQ(a.flags.red_giant, b.flags.red_giant);
}

TEST(Scan, ModelAtAStepsDistanceIsThatStep) {
  for (double structure : {3.0, 1.5, 3.5}) {
    StarRequest q = sirius();
    q.structure = structure;
    const Star star = built(q);
    const ScanResult result = scan(star);
    ASSERT_EQ(result.steps.size(), 20u);
    EXPECT_EQ(result.end, ScanEnd::complete);
    for (int j : {0, 7, 10, 19}) {
      SCOPED_TRACE(j);
      const auto& step = result.steps[static_cast<std::size_t>(j)];
      EXPECT_EQ(step.index, j);
      EXPECT_TRUE(same(step.distance_ly, step_distance(star, j)));
      expectsamestep(model_at(star, step.distance_ly), step);
    }
  }
}

TEST(Scan, LuminosityStopIsAResult) {
  StarRequest q = sirius();
  q.vmag = -12;
  q.ly = 1000;
  const ScanResult result = scan(built(q));
  EXPECT_EQ(result.end, ScanEnd::luminosity_limit);
  ASSERT_EQ(result.steps.size(), 1u);  // luminosity grows with distance: step 0 stops it
  EXPECT_EQ(result.steps[0].status, StepStatus::luminosity_limit);
  EXPECT_GT(result.steps[0].model.luminosity_lsun, kLuminosityLimit);
  const std::string report = scanreporttext(result);
  const std::string last = "L/Lsun = 5.253073e+09, without bolometric correction.\n";
  ASSERT_GE(report.size(), last.size());
  EXPECT_EQ(report.substr(report.size() - last.size()), last);
  std::istringstream in;
  std::ostringstream err;
  Console console(in, err);
  writeluminosityerror(console, result);
  EXPECT_NE(err.str().find("The object is in the supernova luminosity range.\n"),
            std::string::npos);
  EXPECT_EQ(find_zams(result).kind, ZamsKind::limit);
}

TEST(Scan, AbsurdTemperatureGivesUndefinedSteps) {
  StarRequest q = sirius();
  q.type.reset();
  q.cls.reset();
  q.teff = 1e300;
  const ScanResult result = scan(built(q));
  EXPECT_TRUE(result.undefined());
}

// model_at on both ends of the final bracket straddles 1.
void expectstraddles(const Star& star, const Zams& z) {
  ASSERT_TRUE(z.distance_ly.has_value());
  EXPECT_EQ(*z.distance_ly, z.bracket_near_ly);
  EXPECT_TRUE(z.bracket_far_ly - z.bracket_near_ly <= 1e-9 * z.bracket_near_ly ||
              std::nextafter(z.bracket_near_ly, z.bracket_far_ly) >= z.bracket_far_ly)
      << z.bracket_near_ly << " " << z.bracket_far_ly;
  const double ra = model_at(star, z.bracket_near_ly).nuclear_ratio;
  const double rb = model_at(star, z.bracket_far_ly).nuclear_ratio;
  EXPECT_NE(ra < 1, rb < 1) << ra << " " << rb;
}

TEST(Zams, FoundInRangeOutsideItOrNot) {
  struct Case {
    const char* what;
    void (*change)(StarRequest&);
    ZamsKind kind;
    ZamsSide side;
    double near, far;  // where the distance must lie
  };
  const Case cases[] = {
      // The documented example: Sirius with Schwarzschild's chemistry, 7.79 ly, nearer.
      {"Sirius", [](StarRequest&) {}, ZamsKind::crossing, ZamsSide::nearer, 7.785, 7.795},
      {"Sirius +-20 %", [](StarRequest& q) { q.range = 20; }, ZamsKind::crossing, ZamsSide::in,
       7.785, 7.795},
      {"Sirius at 6 ly", [](StarRequest& q) { q.ly = 6; }, ZamsKind::crossing, ZamsSide::farther,
       7.785, 7.795},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StarRequest q = sirius();
    c.change(q);
    const Star star = built(q);
    const ScanResult result = scan(star);
    const Zams z = find_zams(result);
    EXPECT_EQ(z.kind, c.kind);
    EXPECT_EQ(z.side, c.side);
    expectstraddles(star, z);
    EXPECT_GE(*z.distance_ly, c.near);
    EXPECT_LE(*z.distance_ly, c.far);
    EXPECT_GT(z.evaluations, 0);
  }
  const Star star = built(sirius());
  EXPECT_EQ(zams_note(find_zams(scan(star))),
            "ZAMS distance 7.79 ly (outside the scanned range, nearer)");
}

TEST(Zams, NoneWhenTheRatioNeverCrossesOne) {
  // No hydrogen and no helium burning at all: Lnuc is 0 at every distance.
  StarRequest q = sirius();
  q.chemistry.reset();
  q.x = 0;
  q.y = 1;
  q.cno = 0;
  q.type = "M5";
  const ScanResult result = scan(built(q));
  const Zams z = find_zams(result);
  EXPECT_FALSE(z.distance_ly.has_value());
  EXPECT_TRUE(z.kind == ZamsKind::none || z.kind == ZamsKind::limit) << zams_kind_name(z.kind);
  EXPECT_LT(z.searched_near_ly, 8.7 / 999);
  EXPECT_NE(zams_note(z).find("no ZAMS distance"), std::string::npos) << zams_note(z);
}

TEST(Zams, LimitWhenTheLuminosityLimitCutsTheSearch) {
  // Bright for its distance: Lnuc/Lobserved stays on one side of 1 from a thousandth of the
  // distance out to where the luminosity limit stops the models.
  StarRequest q = sirius();
  q.type = "F5";
  q.vmag = -1;
  q.ly = 5000;
  const ScanResult result = scan(built(q));
  EXPECT_EQ(result.end, ScanEnd::complete);
  const Zams z = find_zams(result);
  EXPECT_FALSE(z.distance_ly.has_value());
  EXPECT_EQ(z.kind, ZamsKind::limit) << zams_note(z);
  EXPECT_EQ(z.side, ZamsSide::none);
  EXPECT_GT(z.searched_far_ly, 5000.0);
  EXPECT_LT(z.searched_far_ly, 5000.0 * 1000);
}

TEST(Threads, ParallelScansGiveWhatTheyGiveAlone) {
  std::vector<Star> stars;
  const char* types[] = {"A1", "B2", "G2", "K5", "M2", "F5", "O5", "V"};
  const double structures[] = {3, 1.5, 3.5};
  for (int i = 0; i < 8; ++i) {
    StarRequest q = sirius();
    q.type = types[i];
    q.structure = structures[i % 3];
    q.ly = 5.0 + 7 * i;
    stars.push_back(built(q));
  }
  std::vector<ScanResult> alone;
  std::vector<std::string> alonereports;
  for (const Star& s : stars) {
    alone.push_back(scan(s));
    alonereports.push_back(scanreporttext(alone.back()));
  }
  std::vector<ScanResult> together(stars.size());
  std::vector<std::string> reports(stars.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < stars.size(); ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        together[i] = scan(stars[i]);
        reports[i] = scanreporttext(together[i]);
      }
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < stars.size(); ++i) {
    SCOPED_TRACE(types[i]);
    ASSERT_EQ(together[i].steps.size(), alone[i].steps.size());
    for (std::size_t j = 0; j < alone[i].steps.size(); ++j)
      expectsamestep(together[i].steps[j], alone[i].steps[j]);
    EXPECT_EQ(reports[i], alonereports[i]);
  }
}

}  // namespace
}  // namespace marivolt
