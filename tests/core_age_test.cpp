#include "scan/core_age.hpp"

#include <gtest/gtest.h>

#include <string>

#include "marivolt/constants.hpp"
#include "render/step_text.hpp"

namespace marivolt {
namespace {

// A step's values as the core analysis reads them, and what it leaves for the next step.
struct StepInputs {
  int starform = 0;
  double xtc = 0.0, xdensitycentral = 0.0, xrstar = 0.0, xmstar = 0.0, bclratio = 0.0;
  double chemx = 0.0, chemy = 0.0, chemz = 0.0, chemmu = 0.0;
  double totalluminosity = 0.0, totalhluminosity = 0.0;
  double core_radius_rsun = 0.0, hydrogen_burnt = 0.0, normalised_x = 0.0;
};

// The core of the step in `s`, its lines written; the core radius, the hydrogen burnt and the
// normalised X kept in `s`.
CoreAge coreage(StepInputs& s, Report& report, double ratio) {
  StarModel model;
  model.central_temperature_k = s.xtc;
  model.central_density_kg_m3 = s.xdensitycentral;
  model.radius_m = s.xrstar;
  model.mass_kg = s.xmstar;
  model.luminosity_lsun = s.bclratio;
  Chemistry chemistry;
  chemistry.x = s.chemx;
  chemistry.y = s.chemy;
  chemistry.z = s.chemz;
  chemistry.mu = s.chemmu;
  const CoreAge core =
      coreage(polytropeofcode(s.starform), model, chemistry, ratio, s.normalised_x);
  s.core_radius_rsun = core.core_radius_rsun;
  s.hydrogen_burnt = core.hydrogen_burnt;
  s.normalised_x = core.normalised_x;
  writecoreage(report, core, {ratio, s.totalhluminosity, s.bclratio, chemistry});
  return core;
}

// The star of one solar luminosity, mass and radius at 5770 K, X = 0.75, Y = 0.23, Z = 0.02,
// as the n = 3 model leaves it: central temperature 1.18050e7 K, central density 76317.04.
class SunLikeCore : public ::testing::Test {
 protected:
  void SetUp() override {
    s.starform = 0;
    s.xtc = 1.18050e7;
    s.xdensitycentral = 76317.04;
    s.xrstar = constants::rsun;
    s.xmstar = constants::msun;
    s.bclratio = 1.0;
    s.chemx = 0.75;
    s.chemy = 0.23;
    s.chemz = 0.02;
    s.chemmu = 0.5943536;
    report.openmemory();
  }

  CoreAge run(double ratio) {
    s.totalluminosity = ratio * s.bclratio;
    s.totalhluminosity = s.totalluminosity;
    return coreage(s, report, ratio);
  }

  bool has(const std::string& line) const { return report.text().find(line) != std::string::npos; }

  StepInputs s;
  Report report;
};

TEST_F(SunLikeCore, RadiusMassAndLifetimeOfTheCore) {
  const CoreAge core = run(4.0);
  // xi = 1.0 is the last point above 10^7 K: 1.0 / 6.9011 solar radii; shells 1 to 10 count.
  EXPECT_NEAR(s.core_radius_rsun, 0.1449, 0.0001);
  EXPECT_NEAR(s.core_radius_rsun, 1.0 / 6.9011, 1e-15);
  EXPECT_NEAR(core.core_mass_kg, 3.9591e29, 0.0001e29);
  EXPECT_NEAR(core.core_mass_kg / constants::msun, 0.19903, 0.00001);
  EXPECT_NEAR(core.core_lifetime_yr, 1.52717e10, 0.00001e10);
  EXPECT_TRUE(has("    10**7 K H-burning core radius = 0.14 solar radii   = 0.14 star radius.\n"));
  EXPECT_TRUE(
      has("    H-burningCoreMass = 3.959097e+29 kg , = 0.199030 Msun , Mcore/Mstar = 0.199030.\n"));
  EXPECT_TRUE(has("    Max H-burning Core Lifetime = 1.527170e+10 yr.\n"));
}

TEST_F(SunLikeCore, RatioFourBurnsHalfTheHydrogen) {
  const CoreAge core = run(4.0);
  EXPECT_DOUBLE_EQ(s.normalised_x, 0.375);
  EXPECT_DOUBLE_EQ(s.hydrogen_burnt, 0.375);
  EXPECT_NEAR(core.age_yr, 7.63585e9, 0.00001e9);
  EXPECT_DOUBLE_EQ(core.core_lifetime_yr / core.age_yr, s.chemx / s.hydrogen_burnt);
  EXPECT_NEAR(core.core_mu, 0.823893, 0.000001);
  const std::string expected =
      "    Clayton Star age = 7.635850e+09 yr based on the H-burning core\n"
      "    depletion required to normalize L(R) for Clayton p-p fusion.\n"
      "    10**7 K H-burning core radius = 0.14 solar radii   = 0.14 star radius.\n"
      "    Mantle: X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354.\n"
      "    Core:   X=0.375000, Y=0.605000, Z=0.020000, mu=0.823893.\n"
      "    H-burningCoreMass = 3.959097e+29 kg , = 0.199030 Msun , Mcore/Mstar = 0.199030.\n"
      "    Max H-burning Core Lifetime = 1.527170e+10 yr.\n";
  EXPECT_EQ(report.text(), expected);
}

TEST_F(SunLikeCore, RatioOneIsAnAgeOfZero) {
  const CoreAge core = run(1.0);
  EXPECT_DOUBLE_EQ(s.normalised_x, 0.75);
  EXPECT_EQ(s.hydrogen_burnt, 0.0);
  EXPECT_EQ(core.age_yr, 0.0);
  EXPECT_TRUE(
      has("    Clayton Star age = 0.000000e+00 yr based on the H-burning core\n"
          "    depletion required to normalize L(R) for Clayton p-p fusion.\n"));
  EXPECT_FALSE(has("Clayton Star age < 0"));
  EXPECT_FALSE(has("L_nuc < L_observed"));
  EXPECT_TRUE(has("    Core:   X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354.\n"));
}

TEST_F(SunLikeCore, RatioBelowOneLeavesTheCoreAsTheMantle) {
  const CoreAge core = run(0.25);
  EXPECT_DOUBLE_EQ(s.normalised_x, 1.5);  // formed, though nothing is burnt
  EXPECT_EQ(s.hydrogen_burnt, 0.0);
  EXPECT_EQ(core.age_yr, 0.0);
  EXPECT_NEAR(core.core_lifetime_yr, 1.52717e10, 0.00001e10);
  const std::string expected =
      "    Clayton Star age < 0, invalid or contracting to Main Sequence.\n"
      "    L_nuc < L_observed, Age invalid or contracting to Main Sequence.\n"
      "    10**7 K H-burning core radius = 0.14 solar radii   = 0.14 star radius.\n"
      "    Mantle: X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354.\n"
      "    Core:   X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354.\n";
  EXPECT_EQ(report.text().substr(0, expected.size()), expected);
}

TEST_F(SunLikeCore, HeliumBurningDoesNotCountAsHydrogenLuminosity) {
  // Total above the observed luminosity only through helium burning: a positive age, but the
  // hydrogen-only warning as well.
  s.totalluminosity = 2.0;
  s.totalhluminosity = 0.9;
  coreage(s, report, 2.0);
  EXPECT_TRUE(
      has("depletion required to normalize L(R) for Clayton p-p fusion.\n"
          "    L_nuc < L_observed, Age invalid or contracting to Main Sequence.\n"));
}

TEST_F(SunLikeCore, NoNuclearLuminosityKeepsTheLastCoreAbundance) {
  s.normalised_x = 0.123;
  s.hydrogen_burnt = 0.5;
  const CoreAge core = run(0.0);
  EXPECT_EQ(s.normalised_x, 0.123);
  EXPECT_EQ(s.hydrogen_burnt, 0.0);
  EXPECT_EQ(core.age_yr, 0.0);
}

TEST_F(SunLikeCore, ACentreAtTenMillionKelvinHasNoCore) {
  // Not hotter than 10^7 K: no core radius, and the central sphere alone as the core mass.
  s.xtc = 10000000.0;
  const CoreAge core = run(4.0);
  EXPECT_EQ(s.core_radius_rsun, 0.0);
  const double d = 0.1 / 6.9011 * constants::rsun;
  EXPECT_NEAR(core.core_mass_kg, 4.32212 * d * d * d * 76317.04, 1e-9 * core.core_mass_kg);
  EXPECT_TRUE(has("    10**7 K H-burning core radius = 0.00 solar radii   = 0.00 star radius.\n"));
}

TEST_F(SunLikeCore, OtherStructures) {
  // Values from a separate hand computation of the same sums over the tables.
  struct Case {
    int starform;
    double xtc, rhoc, radius_m;
    double core_radius_rsun, core_mass_kg;
  };
  const Case cases[] = {
      // n = 1.5, the sun-like model: 7.36898e6 K at the centre, central sphere only.
      {1, 7.36898e6, 8438.025, 1.0, 0.0, 2.5208607831902175e+26},
      // n = 3.5, the sun-like model: xi = 1.8 is the last point above 10^7 K, shells 1 to 14.
      {2, 1.54071e7, 215339.9, 1.0, 1.8 / 9.53581, 1.0387159847889964e+30},
      // Twice the radius: twice the core radius, eight times the mass.
      {2, 1.54071e7, 215339.9, 2.0, 3.6 / 9.53581, 8.309727878311971e+30},
  };
  for (const Case& c : cases) {
    s.starform = c.starform;
    s.xtc = c.xtc;
    s.xdensitycentral = c.rhoc;
    s.xrstar = c.radius_m * constants::rsun;
    const CoreAge core = run(4.0);
    EXPECT_NEAR(s.core_radius_rsun, c.core_radius_rsun, 1e-12) << "starform " << c.starform;
    EXPECT_NEAR(core.core_mass_kg, c.core_mass_kg, 1e-12 * c.core_mass_kg)
        << "starform " << c.starform;
  }
}

}  // namespace
}  // namespace marivolt
