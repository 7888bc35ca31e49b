// The validity warnings: each code from the star and step values that call for it, once, in
// the order of the table; none for a star the model holds; their limits at the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "marivolt/marivolt.hpp"
#include "reference/bolometric.hpp"
#include "reference/type_temperatures.hpp"

namespace marivolt {
namespace {

using Codes = std::vector<std::string>;

ScanResult scanned(const StarRequest& q) {
  const Result<BuiltStar> b = build_star(q);
  EXPECT_TRUE(b.ok()) << (b.ok() ? "" : b.error().message());
  return b.ok() ? scan(b->star) : ScanResult{};
}

StarRequest typed(const char* type, const char* cls, double ly, double vmag) {
  StarRequest q;
  q.type = type;
  q.cls = cls;
  q.ly = ly;
  q.vmag = vmag;
  return q;
}

StarRequest hot(double teff, double ly, double vmag) {
  StarRequest q;
  q.teff = teff;
  q.ly = ly;
  q.vmag = vmag;
  return q;
}

Codes codes(const std::vector<ScanWarning>& warnings) {
  Codes c;
  for (const ScanWarning& w : warnings) c.push_back(w.code);
  return c;
}

TEST(ScanWarnings, EachCodeFromTheStarsThatCallForIt) {
  struct Case {
    const char* what;
    StarRequest star;
    Codes expected;
  };
  const std::vector<Case> cases = {
      {"Sirius", typed("A1", "V", 8.7, -1.42), {}},
      {"a B0 dwarf far away but under the limit", typed("B0", "V", 3000, 2), {}},
      {"an M9 dwarf: cooler than the correction table, lighter than 0.08 Msun",
       typed("M9", "V", 10, 18),
       {"teff_outside_tables", "age_beyond_universe", "mass_outside_0.08_150_msun"}},
      {"an M5 dwarf in a white-dwarf box",
       typed("M5", "V", 10, 18),
       {"age_beyond_universe", "mass_outside_0.08_150_msun", "white_dwarf_flag_without_class_vii"}},
      {"a white dwarf of class VII keeps its flag without a warning",
       typed("A", "VII", 8.6, 8.3),
       {"age_beyond_universe"}},
      {"hotter than both tables", hot(40000, 1000, 1), {"teff_outside_tables"}},
      {"cooler than both tables", hot(2000, 10, 5), {"teff_outside_tables"}},
      {"an M0 supergiant", typed("M0", "I", 10000, 1), {"radius_beyond_1000_rsun"}},
      {"stopped by the luminosity limit", typed("B0", "V", 10000, 2), {"luminosity_limit"}},
      {"O5 at 38000 K, stopped",
       typed("O5", "V", 100000, -5),
       {"teff_outside_tables", "luminosity_limit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScanResult result = scanned(c.star);
    const std::vector<ScanWarning> warnings = scan_warnings(result);
    EXPECT_EQ(codes(warnings), c.expected);
    for (const ScanWarning& w : warnings) {
      // One plain sentence.
      EXPECT_FALSE(w.message.empty());
      EXPECT_TRUE(w.message.ends_with(".")) << w.message;
      EXPECT_EQ(w.message.find('\n'), std::string::npos) << w.message;
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(w.message.front()))) << w.message;
    }
  }
}

TEST(ScanWarnings, MessagesCarryTheNumbersThatMatter) {
  auto message = [](const StarRequest& q, const std::string& code) {
    for (const ScanWarning& w : scan_warnings(scanned(q)))
      if (w.code == code) return w.message;
    return std::string("(no " + code + ")");
  };
  EXPECT_EQ(message(typed("M9", "V", 10, 18), "teff_outside_tables"),
            "The surface temperature of 2507 K lies outside the bolometric-correction table "
            "(2630 to 31623 K); its end value stands in.");
  EXPECT_EQ(message(hot(40000, 1000, 1), "teff_outside_tables"),
            "The surface temperature of 40000 K lies outside the bolometric-correction table "
            "(2630 to 31623 K) and the spectral-type table (2200 to 38000 K); their end values "
            "stand in.");
  EXPECT_EQ(message(typed("M9", "V", 10, 18), "mass_outside_0.08_150_msun"),
            "The mass lies outside 0.08 to 150 Msun at 20 of the 20 steps (0.0423 to 0.0447 "
            "Msun).");
  EXPECT_EQ(message(typed("M5", "V", 10, 18), "white_dwarf_flag_without_class_vii"),
            "The white-dwarf flag is set at 20 of the 20 steps of a class V star, not VII: the "
            "classification's regions also take in cool dwarfs.");
  EXPECT_EQ(message(typed("B0", "V", 10000, 2), "luminosity_limit"),
            "The luminosity of 2.4e+07 Lsun at step 0 (10500 ly) is above the limit of "
            "1e+07 Lsun for a stable star; the scan stopped there.");
  const std::string radius = message(typed("M0", "I", 10000, 1), "radius_beyond_1000_rsun");
  EXPECT_TRUE(radius.starts_with("The radius is above 1000 Rsun at 20 of the 20 steps, up to "))
      << radius;
  const std::string age = message(typed("M5", "V", 10, 18), "age_beyond_universe");
  EXPECT_TRUE(
      age.starts_with("The age is above the 13.8 Gyr of the universe at 20 of the 20 "
                      "steps with an age (PosAge), up to "))
      << age;
}

// The limits on a hand-made result: a value just past a limit warns, one on it does not, an
// age counts only where the step has one, and undefined values are not counted.
TEST(ScanWarnings, LimitsAreStrictAndCountOnlyDefinedValues) {
  ScanResult result = scanned(typed("A1", "V", 8.7, -1.42));
  ASSERT_EQ(result.steps.size(), 20u);
  ASSERT_TRUE(scan_warnings(result).empty());

  ScanResult edge = result;
  edge.steps[3].model.radius_rsun = kLargestRadiusRsun;
  edge.steps[4].model.mass_msun = kLightestMassMsun;
  edge.steps[5].model.mass_msun = kHeaviestMassMsun;
  edge.steps[6].core.age_yr = kUniverseAgeYr;
  edge.steps[6].nuclear_ratio = 2;
  EXPECT_TRUE(scan_warnings(edge).empty());

  ScanResult past = result;
  past.steps[3].model.radius_rsun = std::nextafter(kLargestRadiusRsun, 2e3);
  past.steps[4].model.mass_msun = std::nextafter(kHeaviestMassMsun, 1e3);
  past.steps[7].model.radius_rsun = std::nan("");
  past.steps[8].status = StepStatus::model_undefined;
  past.steps[8].core.age_yr = 1e12;
  past.steps[8].nuclear_ratio = 2;
  past.steps[9].core.age_yr = 1e12;  // NegAge: no age to judge
  past.steps[9].nuclear_ratio = 0.5;
  EXPECT_EQ(codes(scan_warnings(past)),
            (Codes{"radius_beyond_1000_rsun", "mass_outside_0.08_150_msun"}));
  past.steps[6].core.age_yr = std::nextafter(kUniverseAgeYr, 1e11);
  past.steps[6].nuclear_ratio = 1;  // PosAge from a ratio of 1
  EXPECT_EQ(codes(scan_warnings(past)), (Codes{"age_beyond_universe", "radius_beyond_1000_rsun",
                                               "mass_outside_0.08_150_msun"}));
}

TEST(ScanWarnings, TheTableListsEveryCodeOnceInTheOrderGiven) {
  Codes table;
  for (const ScanWarningKind& k : scan_warning_kinds()) {
    table.emplace_back(k.code);
    EXPECT_FALSE(k.meaning.empty()) << k.code;
  }
  EXPECT_EQ(table,
            (Codes{"parallax_nearer_than_proxima", "tycho_v_for_m_type", "teff_outside_tables",
                   "age_beyond_universe", "radius_beyond_1000_rsun", "mass_outside_0.08_150_msun",
                   "white_dwarf_flag_without_class_vii", "luminosity_limit"}));
  // The temperature's limits are the tables' own ends.
  const BolometricSpan bc = bolometric_span();
  EXPECT_DOUBLE_EQ(bc.coolest_log_teff, 3.42);
  EXPECT_DOUBLE_EQ(bc.hottest_log_teff, 4.50);
  const TemperatureSpan types = typetablespan();
  EXPECT_DOUBLE_EQ(types.coolest_k, 2200);
  EXPECT_DOUBLE_EQ(types.hottest_k, 38000);
  for (double t : {std::pow(10.0, 3.42) * 1.0001, 10000.0, std::pow(10.0, 4.5) * 0.9999}) {
    const Codes found = codes(scan_warnings(scanned(hot(t, 10, 5))));
    EXPECT_EQ(std::count(found.begin(), found.end(), "teff_outside_tables"), 0) << t;
  }
}

// The manual names every code of the table: it cannot fall behind it.
TEST(ScanWarnings, TheManualNamesEveryCode) {
  std::ifstream in(MARIVOLT_MANUAL);
  ASSERT_TRUE(in.good());
  std::stringstream manual;
  manual << in.rdbuf();
  const std::string text = manual.str();
  const std::size_t section = text.find(".SS Validity warnings\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t end = text.find("\n.SS ", section + 1);
  const std::string part = text.substr(section, end - section);
  for (const ScanWarningKind& k : scan_warning_kinds())
    EXPECT_NE(part.find("\n.B " + std::string(k.code) + "\n"), std::string::npos) << k.code;
}

}  // namespace
}  // namespace marivolt
