/*
 * Tests the stellar model from its computed values through its report text to the luminosity limit
 * that ends a run. star() builds an input, runstep() sends it through modelstar() with in-memory
 * streams, and the tests compare the resulting Step with worked numbers and expected texts.
 * modelstar() keeps an order the tests depend on: compute, write the report, then check the limit,
 * so a star above the limit leaves report lines behind before ProgramExit is thrown. Tests that
 * expect the exit build their own console and report, because runstep() returns nothing when the
 * exception passes through it.
 */
#include "model/star_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "console/program_exit.hpp"
#include "render/step_text.hpp"

namespace marivolt {
namespace {

// mu of X = 0.75, Y = 0.23, Z = 0.02.
const double kMuPopulationI = 1.0 / (2 * 0.75 + 0.75 * 0.23 + 0.5 * 0.02);
// With T = 5770 K the bolometric correction is -0.06882418684426847, so this apparent magnitude
// at 10 pc (32.6 light-years) gives the absolute bolometric magnitude 4.761176 of the Sun.
constexpr double kSunMagnitudeAt10pc = 4.830000186844268;

// The structure code is turned into a polytropic index here, since the model looks its polytrope
// up by index. Composition and spectral type are the same for every star, so results differ by
// magnitude, temperature, structure and distance alone.
Star star(double visualmag, double surfacetemp, int starform) {
  Star s;
  s.vmag = visualmag;
  s.teff_k = surfacetemp;
  s.type.letter = 'G';
  s.type.subtype = 2.0;
  s.structure = polytropeofcode(starform).index;
  s.chemistry.x = 0.75;
  s.chemistry.y = 0.23;
  s.chemistry.z = 0.02;
  s.chemistry.mu = kMuPopulationI;
  return s;
}

// The luminosity check as the dialogue makes it: within the limit nothing; above it the
// explanation on the console, the report flushed and the run ended with status 1.
void luminositylimit(const Star& s, Console& console, Report& report, double r, double m,
                     double lratio) {
  // The comparison is strict, so a ratio equal to the limit passes. Written as a negation, it also
  // returns for a NaN ratio, which compares false.
  if (!(lratio > kLuminosityLimit)) return;
  // A fresh StarModel with just the distance, magnitude and luminosity set is enough: apart from
  // the spectral type, these are the values that appear in the expected message. It also lets a
  // test pass a luminosity that no star had to produce.
  StarModel st;
  st.distance_ly = r;
  st.vmag = m;
  st.luminosity_lsun = lratio;
  writeluminositylimit(console, st, s.type.letter, s.type.subtype);
  // The flush must come before the throw, since nothing after the throw runs in this function.
  report.flush();
  throw ProgramExit{1};
}

// The model at r with its report lines, then the luminosity check.
StarModel modelstar(const Star& s, Console& console, Report& report, double r) {
  // The whole model is computed and handed to the report before the limit is checked. The writer
  // therefore has to stop by itself after the two luminosity lines when the star is too bright;
  // the last test in this file holds it to that.
  const StarModel st = starmodel(polytropeof(s.structure), s, r);
  writestarmodel(report, st, s.structure);
  luminositylimit(s, console, report, r, st.vmag, st.luminosity_lsun);
  return st;
}

// Everything one model run produces: the numbers, the report text and the console text, copied out
// so that they outlive the streams they came from.
struct Step {
  StarModel values;
  std::string report;
  std::string console;
};

// For stars within the luminosity limit. Above it ProgramExit leaves this function before the Step
// is filled, and the report and console texts are lost to the caller.
Step runstep(const Star& s, double r) {
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  Report report;
  report.openmemory();
  Step step;
  step.values = modelstar(s, console, report, r);
  step.report = report.text();
  step.console = out.str();
  return step;
}

// Within one unit of the last quoted digit of a rounded figure.
void expectfigure(double actual, double figure, double lastdigit, const char* what) {
  // The tolerance is absolute, in the unit of the figure itself: 76317.04 with 0.01 accepts
  // 76317.03 to 76317.05.
  EXPECT_NEAR(actual, figure, lastdigit) << what;
}

// At 3.26 light-years per parsec, 32.6 light-years is 10 pc, where apparent and absolute magnitude
// agree. 4.830000 - 0.068824 = 4.761176 then gives one solar luminosity, and with it unit mass and
// radius for every structure. Only the central values depend on the polytrope.
TEST(StarModel, SunLikeStarGivesTheWorkedFiguresForEveryStructure) {
  // Each digit field is the tolerance for the figure declared just before it.
  struct Case {
    int starform;
    double central_density_kg_m3, densitydigit;
    double central_pressure_pa, pressuredigit;
    double beta;
    double tc, tcdigit;
  };
  // The mean density is 1408.518 in all three rows, so the central density shows the concentration
  // of each structure: about 54.18 times the mean for n = 3, 5.99 for n = 1.5 and 152.88 for n =
  // 3.5. Beta differs from 1 for n = 3 alone.
  const Case cases[] = {
      {0, 76317.04, 0.01, 1.249943e16, 1e10, 0.9995999999998997, 1.18050e7, 1e2},
      {1, 8438.025, 0.001, 8.62337e14, 1e9, 1.0, 7.36898e6, 1e1},
      {2, 215339.9, 0.1, 4.60122e16, 1e11, 1.0, 1.54071e7, 1e2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.starform);
    Star s = star(kSunMagnitudeAt10pc, 5770.0, c.starform);
    const Step step = runstep(s, 32.6);
    const StarModel& v = step.values;
    EXPECT_NEAR(v.absolute_bolometric, 4.761176, 1e-12);
    EXPECT_NEAR(v.luminosity_lsun, 1.0, 1e-12);
    EXPECT_NEAR(v.mass_high_msun, 1.0, 1e-12);
    EXPECT_NEAR(v.mass_low_msun, 1.0, 1e-12);
    EXPECT_NEAR(v.mass_msun, 1.0, 1e-12);
    EXPECT_NEAR(v.radius_rsun, 1.0, 1e-12);
    EXPECT_NEAR(v.lifetime_yr, 1.288e10, 1.0);
    expectfigure(v.mean_density_kg_m3, 1408.518, 0.001, "avgdensity");
    expectfigure(v.central_density_kg_m3, c.central_density_kg_m3, c.densitydigit,
                 "densitycentral");
    expectfigure(v.central_pressure_pa, c.central_pressure_pa, c.pressuredigit, "pressurecentral");
    EXPECT_DOUBLE_EQ(v.beta, c.beta);
    expectfigure(v.central_temperature_k, c.tc, c.tcdigit, "tc");
    // For n = 3, beta is an approximate solution: 0.0004 / 0.9996^4 is 4.006e-4, close to the
    // 3.924e-4 expected for fbeta. A different way of solving for beta would therefore change this
    // row and the report texts below.
    if (c.starform == 0) {
      expectfigure(v.eddington_fbeta, 3.92421e-4, 1e-9, "fbeta");
      expectfigure(v.binding_energy_j, 5.68807e41, 1e36, "omega");
      EXPECT_GT(v.radiation_pressure_pa, 0.0);
    } else {
      // Exact zeros, because a gas sphere has beta = 1 and so no radiation share of the total
      // pressure. Its radiation pressure is held in central_radiation_pressure_pa instead.
      EXPECT_EQ(v.radiation_pressure_pa, 0.0);
      EXPECT_EQ(v.radiation_gas_ratio, 0.0);
    }
    EXPECT_EQ(step.console, "");
  }
}

// Mass and radius are the same in both cases, so the energies differ by the divisor 5 - n alone:
// 3.5 for n = 1.5 against 1.5 for n = 3.5, a ratio of 2.3333. The tolerances are tiny beside the
// values, about one part in 10^13, so a changed physical constant shows up here.
TEST(StarModel, OtherStructuresUseTheirOwnBindingEnergyAndRadiationPressure) {
  // 3G/(5 - n) M^2/R and a T^4/3 for the Sun-like star, from a hand computation.
  Star s = star(kSunMagnitudeAt10pc, 5770.0, 1);
  StarModel v = runstep(s, 32.6).values;
  EXPECT_NEAR(v.binding_energy_j, 3.2503243828571425e+41, 1e28);
  EXPECT_NEAR(v.central_radiation_pressure_pa, 743552871927.0448, 1e-2);
  s = star(kSunMagnitudeAt10pc, 5770.0, 2);
  v = runstep(s, 32.6).values;
  EXPECT_NEAR(v.binding_energy_j, 7.584090226666666e+41, 1e28);
  EXPECT_NEAR(v.central_radiation_pressure_pa, 14208956629040.512, 1e-1);
}

// The expected texts below come from a separate re-computation of every formula in the same
// order (IEEE doubles, the C library's printf conversions).
TEST(StarModel, WritesTheReportLinesInOrderForTheEddingtonModel) {
  // Without the correction L is 0.938578, below 1, so the fourth root 0.984278 is larger than the
  // cube root 0.979092 and that mass line reads in descending order. The space before the line
  // break after 3.924209e-04 belongs to the text: at one solar mass the carbon cycle part is a
  // bare line break.
  Star s = star(kSunMagnitudeAt10pc, 5770.0, 0);
  EXPECT_EQ(runstep(s, 32.6).report,
            "L/Lsun = 1.000000e+00, with bolometric correction BC = -0.068824\n"
            "L/Lsun = 9.385779e-01, without bolometric correction.\n"
            "1.000000 < M/Msun < 1.000000,  3 < x < 4., with B.C.\n"
            "0.984278 < M/Msun < 0.979092,  3 < x < 4., without B.C.\n"
            "M/Msun = 1.000000 , x = 3.409000  best mass-lum fit with B.C..\n"
            "M/Msun = 0.981577 , x = 3.409000  best mass-lum fit without B.C..\n"
            "R/Rsun = 1.000000e+00 with bolometric corrections.\n"
            "R/Rsun = 9.688023e-01 without bolometric corrections.\n"
            "Visual magnitude   m = 4.830000,  Schw. Lifetime = 1.288000e+10 years.\n"
            "Absolute magnitude with bolometric cor. M + B.C. = 4.761176\n"
            "Absolute magnitude without bolometric cor. M = 4.830000\n"
            "r = 3.260000e+01 light-years = 1.000000e+01 parsecs.\n"
            "Radius = 6.960000e+08 meters. Mass = 1.989200e+30 kg.\n"
            "Average density=1.408518e+03 kg/m**3. Central density=7.631704e+04 kg/m**3.\n"
            "Central total pressure = 1.249943e+16 Newtons/m**2.\n"
            "[1 - beta]/beta**4 = 3.924209e-04. \n"
            "Beta = 9.996000e-01. Pgas = beta*Ptotal, Pradiation = (1-beta)*Ptotal.\n"
            "Pradiation/Ptotal = 4.000000e-04. Pgas/Ptotal = 9.996000e-01.\n"
            "Pradiation/Pgas = 4.001601e-04. Tcentral = 1.180501e+07 deg Kelvin.\n"
            "Grav binding energy = 5.688068e+41 J. Not Pre-Supernova: M/Msun < 6.23.\n");
}

TEST(StarModel, WritesTheReportLinesInOrderForAGasSphere) {
  // A Sirius-like star as n = 1.5: above 2 solar masses, no beta or pressure-ratio lines.
  Star s = star(-1.42, 10265.0, 1);
  // The figures can be followed by hand: 8.7 / 3.26 = 2.668712 pc, 1.448492 - 0.344077 = 1.104415,
  // and the lifetime is 1.288e10 x 2.685786 / 29.02047 = 1.192e9 years. With no beta line to
  // continue, the carbon cycle text stands on a line of its own.
  EXPECT_EQ(runstep(s, 8.7).report,
            "L/Lsun = 2.902047e+01, with bolometric correction BC = -0.344077\n"
            "L/Lsun = 2.113847e+01, without bolometric correction.\n"
            "2.321005 < M/Msun < 3.073039,  3 < x < 4., with B.C.\n"
            "2.144215 < M/Msun < 2.764975,  3 < x < 4., without B.C.\n"
            "M/Msun = 2.685786 , x = 3.409000  best mass-lum fit with B.C..\n"
            "M/Msun = 2.447364 , x = 3.409000  best mass-lum fit without B.C..\n"
            "R/Rsun = 1.702103e+00 with bolometric corrections.\n"
            "R/Rsun = 1.452682e+00 without bolometric corrections.\n"
            "Visual magnitude   m = -1.420000,  Schw. Lifetime = 1.192018e+09 years.\n"
            "Absolute magnitude with bolometric cor. M + B.C. = 1.104415\n"
            "Absolute magnitude without bolometric cor. M = 1.448492\n"
            "r = 8.700000e+00 light-years = 2.668712e+00 parsecs.\n"
            "Radius = 1.184664e+09 meters. Mass = 5.342565e+30 kg.\n"
            "Average density=7.671426e+02 kg/m**3. Central density=4.595729e+03 kg/m**3.\n"
            "Central total pressure = 7.410986e+14 Newtons/m**2.\n"
            "Carbon Cycle ON: M > 2*M_sun\n"
            "Tcentral = 1.162768e+07 deg Kelvin.\n"
            "Central Radiation pressure = 4.609499e+12 Newtons/m**2.\n"
            "Grav binding energy = 1.377474e+42 J. Not Pre-Supernova: M/Msun < 6.23.\n");
}

TEST(StarModel, MassiveStarContinuesTheBetaLineWithTheCarbonCycle) {
  Star s = star(1.0, 25000.0, 0);
  const std::string report = runstep(s, 1000.0).report;
  const std::string tail =
      "Central total pressure = 2.443139e+13 Newtons/m**2.\n"
      "[1 - beta]/beta**4 = 6.805788e-01. Carbon Cycle ON: M > 2*M_sun\n"
      "Beta = 7.658667e-01. Pgas = beta*Ptotal, Pradiation = (1-beta)*Ptotal.\n"
      "Pradiation/Ptotal = 2.341333e-01. Pgas/Ptotal = 7.658667e-01.\n"
      "Pradiation/Pgas = 3.057103e-01. Tcentral = 1.227268e+07 deg Kelvin.\n"
      "Grav binding energy = 3.214208e+43 J. Pre-Supernova M/Msun > 6.23.\n";
  // Without this check a report shorter than the tail would make the unsigned subtraction below
  // wrap, and substr would throw instead of giving a readable failure.
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_NE(report.find("M/Msun = 41.645027 , x = 3.409000  best mass-lum fit with B.C..\n"),
            std::string::npos);
}

// Both thresholds are strict: 2.0 and 6.23 themselves still take the lower text, and the next
// representable double above each one switches. The carbon text ends in a line break in either
// case, because it completes the line before it.
TEST(StarModel, MassLinesSwitchOnlyAboveTheirThresholds) {
  struct Case {
    double mass_msun;
    const char* carbon;
    const char* supernova;
  };
  const char* on = "Carbon Cycle ON: M > 2*M_sun\n";
  const char* pre = "Pre-Supernova M/Msun > 6.23.\n";
  const char* notpre = "Not Pre-Supernova: M/Msun < 6.23.\n";
  const Case cases[] = {
      {1.0, "\n", notpre},
      {2.0, "\n", notpre},
      {std::nextafter(2.0, 3.0), on, notpre},
      {6.23, on, notpre},
      {std::nextafter(6.23, 7.0), on, pre},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(carboncycleline(c.mass_msun), c.carbon) << c.mass_msun;
    EXPECT_STREQ(presupernovaline(c.mass_msun), c.supernova) << c.mass_msun;
  }
  // The model itself at exactly two solar masses (r = 1 pc, solved for the magnitude).
  Star s = star(-2.735528158428972, 5770.0, 0);
  // 3.26 light-years is 1 pc, so the absolute magnitude is m + 5 = 2.264472, or 2.195647 with the
  // correction. That gives L = 10.622, which is 2^3.409.
  const Step step = runstep(s, 3.26);
  // The mass must be exactly 2.0, not merely near it; one rounding step upwards would put the star
  // on the other side of the threshold, and the text check below would no longer test the
  // boundary.
  ASSERT_EQ(step.values.mass_msun, 2.0);
  EXPECT_NE(step.report.find("[1 - beta]/beta**4 = 1.569684e-03. \nBeta = 9.984333e-01."),
            std::string::npos);
}

// For L below 1 a higher root gives a larger number. Here L is about 0.00218, whose fourth root is
// 0.216089 and cube root 0.129671, so mass_low_msun exceeds mass_high_msun and the line is printed
// without reordering.
TEST(StarModel, BelowOneSolarLuminosityTheFourthPowerMassComesFirst) {
  Star s = star(12.0, 3500.0, 0);
  const Step step = runstep(s, 20.0);
  EXPECT_LT(step.values.luminosity_lsun, 1.0);
  EXPECT_GT(step.values.mass_low_msun, step.values.mass_high_msun);
  EXPECT_NE(step.report.find("\n0.216089 < M/Msun < 0.129671,  3 < x < 4., with B.C.\n"
                             "0.147919 < M/Msun < 0.078229,  3 < x < 4., without B.C.\n"),
            std::string::npos);
}

// The console lines of the luminosity limit for the G2 star at 100 light-years.
std::string limitlines(const std::string& lratio, const std::string& magnitude,
                       const std::string& rangeline) {
  return "!Error!\nL/Lsun = " + lratio +
         " >> Max = 10**6 for stable physical stars.\n"
         "Probable cause: parameter entry invalid.\n"
         "  Distance = 1.000000e+02 LY\n"
         "  Visual magnitude = " +
         magnitude +
         " \n"
         "  Spectral type = G2.0. \n" +
         rangeline + "May cause numeric exception! -> EXIT MARIVOLT.\n";
}

// Each range line carries its own line break, so an empty string in its place removes the line
// completely and leaves no gap in the message.
const std::string kNova = "The object is brighter than a nova, dimmer than a supernova.\n";
const std::string kSupernova = "The object is in the supernova luminosity range.\n";
const std::string kBrighter = "The object is brighter than a typical supernova.\n";

TEST(LuminosityLimit, ChoosesTheRangeLineAndLeavesNoneAtTheExactBoundaries) {
  struct Case {
    double luminosity_lsun;
    const char* printed;
    std::string rangeline;
  };
  // The values next to a boundary print the same six digits as the boundary itself, so the range
  // line is what tells the cases apart. It is chosen from the full double, not from the printed
  // figure.
  const Case cases[] = {
      {std::nextafter(1e7, 2e7), "1.000000e+07", kNova},
      {2.5e9, "2.500000e+09", kNova},
      {std::nextafter(3e9, 0.0), "3.000000e+09", kNova},
      {3e9, "3.000000e+09", ""},
      {std::nextafter(3e9, 4e9), "3.000000e+09", kSupernova},
      {std::nextafter(5e10, 0.0), "5.000000e+10", kSupernova},
      {5e10, "5.000000e+10", ""},
      {std::nextafter(5e10, 6e10), "5.000000e+10", kBrighter},
      {1e300, "1.000000e+300", kBrighter},
  };
  Star s = star(-12.0, 5770.0, 0);
  for (const Case& c : cases) {
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    Report report;
    report.openmemory();
    // Text already in the report must survive the exit unchanged, with nothing added: the limit
    // message goes to the console alone.
    report.print("written so far\n");
    try {
      luminositylimit(s, console, report, 100.0, -12.0, c.luminosity_lsun);
      ADD_FAILURE() << "no exit at " << c.printed;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(out.str(), limitlines(c.printed, "-12.000000", c.rangeline)) << c.printed;
    EXPECT_EQ(report.text(), "written so far\n");
  }
}

TEST(LuminosityLimit, ExactlyTenMillionPasses) {
  Star s = star(-12.0, 5770.0, 0);
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  Report report;
  report.openmemory();
  EXPECT_NO_THROW(luminositylimit(s, console, report, 100.0, -12.0, 1e7));
  EXPECT_NO_THROW(luminositylimit(s, console, report, 100.0, -12.0, 1.0));
  EXPECT_EQ(out.str(), "");

  // Just below the limit the model runs to its last line (lratio 9.67e6 at m = -10.2).
  s.vmag = -10.2;
  // Had the model exceeded the limit, ProgramExit would escape from runstep and fail the test, so
  // reaching the next line already shows that the star passed.
  const Step step = runstep(s, 100.0);
  EXPECT_GT(step.values.luminosity_lsun, 9.6e6);
  EXPECT_LE(step.values.luminosity_lsun, 1e7);
  const std::string last = "Pre-Supernova M/Msun > 6.23.\n";
  EXPECT_EQ(step.report.substr(step.report.size() - last.size()), last);
}

TEST(LuminosityLimit, ModelAboveTheLimitStopsAfterTheTwoLuminosityLines) {
  struct Case {
    double visualmag;
    std::string lines;  // the report
    std::string console;
  };
  // Five magnitudes are a factor of 100, from 5.0765e7 to 5.0765e9, and three more a factor of
  // 10^1.2 = 15.85, to 8.0457e10. The three stars thus fall one in each luminosity range.
  const Case cases[] = {
      {-12.0,
       "L/Lsun = 5.076502e+07, with bolometric correction BC = -0.068824\n"
       "L/Lsun = 4.764693e+07, without bolometric correction.\n",
       limitlines("5.076502e+07", "-12.000000", kNova)},
      {-17.0,
       "L/Lsun = 5.076501e+09, with bolometric correction BC = -0.068824\n"
       "L/Lsun = 4.764692e+09, without bolometric correction.\n",
       limitlines("5.076501e+09", "-17.000000", kSupernova)},
      {-20.0,
       "L/Lsun = 8.045711e+10, with bolometric correction BC = -0.068824\n"
       "L/Lsun = 7.551527e+10, without bolometric correction.\n",
       limitlines("8.045711e+10", "-20.000000", kBrighter)},
  };
  for (const Case& c : cases) {
    Star s = star(c.visualmag, 5770.0, 0);
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    Report report;
    report.openmemory();
    // Starts at a value the exit does not use, so a run that ends without ProgramExit fails the
    // status check.
    int status = -1;
    try {
      modelstar(s, console, report, 100.0);
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 1) << c.visualmag;
    EXPECT_EQ(report.text(), c.lines) << c.visualmag;
    EXPECT_EQ(out.str(), c.console) << c.visualmag;
  }
}

}  // namespace
}  // namespace marivolt
