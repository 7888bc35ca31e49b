#include "scan/depth_scan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../bench/generated_catalogue.hpp"
#include "console/program_exit.hpp"
#include "dialogue/scan_run.hpp"
#include "io/format.hpp"
#include "marivolt/constants.hpp"
#include "marivolt/marivolt.hpp"
#include "render/step_text.hpp"

namespace marivolt {
namespace {

// A double whose log10 is exactly `target` where there is one (every bound below has one), so
// the cases sit on the box bounds themselves.
double exp10exact(double target) {
  double v = std::exp(target * std::log(10.0));
  for (int i = 0; i < 64 && std::log10(v) != target; ++i)
    v = std::nextafter(v, std::log10(v) < target ? INFINITY : 0.0);
  return v;
}

// A step of a scan around `nominal` light-years as the writers take it.
Step stepof(int j, double distance, double ratio, double errorsec, double nominal,
            const Classification& flags) {
  Step step;
  step.index = j;
  step.distance_ly = distance;
  step.nuclear_ratio = ratio;
  step.parallax_error_arcsec = errorsec;
  step.percent_from_nominal = (distance - nominal) / nominal * 100;
  step.flags = flags;
  return step;
}

TEST(Classify, TheBoundsAreReachedExactly) {
  for (double bound : {4.6, 4.2, 4.0, 3.8, 3.7, 3.4, 3.0, 0.0, -1.5, -2.0, -3.0, -4.0, 0.5})
    EXPECT_EQ(std::log10(exp10exact(bound)), bound);
}

TEST(Classify, BoxBoundsAreInclusiveAndRedGiantBoundsStrict) {
  struct Case {
    double logt, logl;
    int wdwarf, reddwarf, redgiant;
  };
  const Case cases[] = {
      // White-dwarf boxes 0 to 3 on and just past their corners.
      {4.2, 0.0, 1, 0, 0},
      {4.6, 0.0, 1, 0, 0},
      {4.6, 0.01, 0, 0, 0},
      {4.61, -5.0, 0, 0, 0},
      {4.0, -1.5, 1, 0, 0},
      {4.1, -1.4, 0, 0, 0},
      {3.8, -2.0, 1, 0, 0},
      {3.9, -1.9, 0, 0, 0},
      {3.4, -3.0, 1, 0, 0},
      {3.6, -2.9, 0, 0, 0},
      // Box 4 alone is a red dwarf without the white-dwarf flag; at 3.4 it shares box 3.
      {3.0, -4.0, 0, 1, 0},
      {3.2, -4.5, 0, 1, 0},
      {3.4, -4.0, 1, 1, 0},
      {3.2, -3.9, 0, 0, 0},
      {2.99, -5.0, 0, 0, 0},
      // Red giants: strictly inside 0.5 < log L < 3 and 3.4 < log T < 3.7.
      {3.5, 1.0, 0, 0, 1},
      {3.5, 0.5, 0, 0, 0},
      {3.5, 3.0, 0, 0, 0},
      {3.4, 1.0, 0, 0, 0},
      {3.7, 1.0, 0, 0, 0},
      {3.69, 2.99, 0, 0, 1},
      // A main-sequence sun.
      {std::log10(5770.0), 0.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const double t = exp10exact(c.logt);
    const double l = exp10exact(c.logl);
    // R and M that do not trigger the radius rule.
    const Classification got = classify(l, 1.0, 1.0, t);
    // A white-dwarf box and the red-dwarf box together make a red white dwarf.
    EXPECT_EQ(got.white_dwarf, c.wdwarf == 1 && c.reddwarf == 0)
        << "log T " << c.logt << " log L " << c.logl;
    EXPECT_EQ(got.red_white_dwarf, c.wdwarf == 1 && c.reddwarf == 1)
        << "log T " << c.logt << " log L " << c.logl;
    EXPECT_EQ(got.red_giant, c.redgiant == 1) << "log T " << c.logt << " log L " << c.logl;
  }
}

TEST(Classify, SmallDenseStarIsAWhiteDwarfAnywhere) {
  struct Case {
    double radius_rsun, mass_msun;
    int wdwarf;
  };
  const Case cases[] = {
      {0.02, 0.22, 1}, {0.02, 1.0, 1},  {0.0299, 0.5, 1},
      {0.03, 1.0, 0},  {0.02, 0.21, 0}, {1.0, 1.0, 0},
  };
  // A sun-like place in the plane, outside every box.
  for (const Case& c : cases)
    EXPECT_EQ(classify(1.0, c.mass_msun, c.radius_rsun, 5770.0).white_dwarf, c.wdwarf == 1)
        << "R " << c.radius_rsun << " M " << c.mass_msun;
}

// The line of the report after the nuclear luminosity: verdict and classification.
TEST(StepVerdict, RatioOfExactlyOneIsAPositiveAge) {
  Report report;
  report.openmemory();
  writestepverdict(report, stepof(10, 100.0, 1.0, 0.0, 100.0, Classification{}), 100.0);
  EXPECT_EQ(report.text(),
            " 10) 1.000000e+02 LY, Lnuc/Lstar = 1.000000e+00, PosAge, 0.000000 sec error.\n"
            "      0.000000 percent error from nominal 1.000000e+02 LY.\n");
}

TEST(StepVerdict, RatioBelowOneIsContraction) {
  Report report;
  report.openmemory();
  writestepverdict(report, stepof(19, 95.5, 0.999, -0.0015361256544502641, 100.0, Classification{}),
                   100.0);
  EXPECT_EQ(report.text(),
            " 19) 9.550000e+01 LY, Lnuc/Lstar = 9.990000e-01,NegAge or Contract to M.S.\n"
            "      -4.500000 percent difference from nominal 1.000000e+02 LY.\n");
}

TEST(StepVerdict, ClassificationLines) {
  struct Case {
    Classification flags;
    const char* report;
    const char* console;
  };
  const Case cases[] = {
      // {white dwarf, red (white) dwarf, red giant}
      {{false, false, false}, "", "\n"},
      {{true, false, false}, "  White dwarf detected.\n", "White Dwarf detected.\n"},
      {{false, true, false}, "  Red White dwarf detected! - Red Dwarf.\n", "\nRed White Dwarf!\n"},
      {{false, false, true}, "  Red giant detected.\n", "\nRed giant detected.\n"},
      {{true, false, true},
       "  White dwarf detected.\n  Red giant detected.\n",
       "White Dwarf detected.\nRed giant detected.\n"},
      {{false, true, true},
       "  Red White dwarf detected! - Red Dwarf.\n  Red giant detected.\n",
       "\nRed White Dwarf!\nRed giant detected.\n"},
  };
  const std::string verdict =
      " 0) 1.050000e+02 LY, Lnuc/Lstar = 2.000000e+00, PosAge, 0.001552 sec error.\n"
      "      5.000000 percent error from nominal 1.000000e+02 LY.\n";
  const std::string line =
      "0)  1.050000e+02 LY, Lnuc/Lstar = 2.000000, PosAge, 0.001552 sec error. ";
  for (const Case& c : cases) {
    Report report;
    report.openmemory();
    writestepverdict(report, stepof(0, 105.0, 2.0, 0.001552380952380951, 100.0, c.flags), 100.0);
    EXPECT_EQ(report.text(), verdict + c.report);
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    writestepconsole(console, stepof(0, 105.0, 2.0, 0.001552380952380951, 100.0, c.flags));
    EXPECT_EQ(out.str(), line + c.console);
  }
}

TEST(StepConsole, VerdictFollowsTheRatio) {
  struct Case {
    double ratio;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "3)  1.035000e+02 LY, Lnuc/Lstar = 0.500000, NegAge|Contract->M.S. \n"},
      {0.9999999, "3)  1.035000e+02 LY, Lnuc/Lstar = 1.000000, NegAge|Contract->M.S. \n"},
      {1.0, "3)  1.035000e+02 LY, Lnuc/Lstar = 1.000000, PosAge, 0.001102 sec error. \n"},
  };
  for (const Case& c : cases) {
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    // 3.26/100 - 3.26/103.5 = 0.0011024... seconds.
    writestepconsole(console,
                     stepof(3, 103.5, c.ratio, 0.00110241545893719, 100.0, Classification{}));
    EXPECT_EQ(out.str(), c.text) << c.ratio;
  }
}

bool samebits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The models of one star at many distances, its temperature's terms formed once, are
// model_at's in every bit; the probes a search takes have its status and ratio. The distances
// reach the luminosity limit (very near), undefined models and ordinary ones.
TEST(DistanceModels, AreModelAtInEveryBit) {
  const std::vector<StarRequest> requests =
      bench::cataloguerequests(bench::generatedcatalogue(120, 5));
  int limits = 0, undefined = 0, ok = 0;
  for (const StarRequest& q : requests) {
    const Result<BuiltStar> b = build_star(q);
    if (!b) continue;
    const Star& star = b->star;
    const DistanceModels models(star);
    SCOPED_TRACE(*q.name);
    for (const double f : {1e-6, 0.01, 0.97, 1.0, 1.3, 1000.0}) {
      const double d = star.distance_ly * f;
      const Step want = model_at(star, d);
      const Step got = models.at(d);
      const Step probe = models.ratioat(d);
      ASSERT_EQ(got.status, want.status) << d;
      EXPECT_EQ(std::memcmp(&got.model, &want.model, sizeof want.model), 0) << d;
      EXPECT_EQ(std::memcmp(&got.nuclear, &want.nuclear, sizeof want.nuclear), 0) << d;
      EXPECT_EQ(std::memcmp(&got.core, &want.core, sizeof want.core), 0) << d;
      EXPECT_TRUE(samebits(got.pp_ratio, want.pp_ratio) &&
                  samebits(got.nuclear_ratio, want.nuclear_ratio))
          << d;
      EXPECT_EQ(got.flags.white_dwarf, want.flags.white_dwarf);
      EXPECT_EQ(got.flags.red_white_dwarf, want.flags.red_white_dwarf);
      EXPECT_EQ(got.flags.red_dwarf, want.flags.red_dwarf);
      EXPECT_EQ(got.flags.red_giant, want.flags.red_giant);
      EXPECT_EQ(probe.status, want.status) << d;
      EXPECT_TRUE(samebits(probe.nuclear_ratio, want.nuclear_ratio)) << d;
      limits += want.status == StepStatus::luminosity_limit;
      undefined += want.status == StepStatus::model_undefined;
      ok += want.status == StepStatus::ok;
    }
  }
  EXPECT_GT(limits, 0);
  EXPECT_GT(undefined, 0);
  EXPECT_GT(ok, 100);
}

std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool startswith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A star like the Sun (G2, 5770 K, X = 0.75, Y = 0.23, Z = 0.02) seen at 7.0 mag from 100 ly,
// scanned +- 5 percent. As n = 3 its ratio passes 1 inside the range, so its report has entries
// of both kinds.
class DepthScan : public ::testing::Test {
 protected:
  void SetUp() override {
    s.sp.starname = "Sol_like";
    s.sp.spectcode = 'G';
    s.sp.spectnumber = 2.0;
    s.sp.classification = kDwarf;
    s.sp.surftemp = 5770.0;
    s.surfacetemp = 5770.0;
    s.visualmag = 7.0;
    s.lightyears = 100.0;
    s.percent = 5.0;
    s.scanscale = 1.0;
    s.starform = 0;
    s.chemx = 0.75;
    s.chemy = 0.23;
    s.chemz = 0.02;
    s.chemmu = 1 / (2 * 0.75 + 0.75 * 0.23 + 0.5 * 0.02);
    s.real_xcno = constants::xcno;
    report.openmemory();
  }

  void scan() { processmsmodels(s, console, report, record); }

  EntryState s;
  Report report;
  ScanRecord record;
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
};

TEST_F(DepthScan, HundredLightYearGrid) {
  scan();
  for (int j = 0; j < kScanSteps; ++j)
    EXPECT_NEAR(record.distance[static_cast<std::size_t>(j)], 105.0 - 0.5 * j, 1e-12) << j;
  EXPECT_NEAR(record.parallax_error_arcsec[0], 0.001552380952380951, 1e-18);
  EXPECT_NEAR(record.parallax_error_arcsec[10], 0.0, 1e-18);
  EXPECT_NEAR(record.parallax_error_arcsec[19], -0.0015361256544502641, 1e-18);

  const std::string& console_text = out.str();
  EXPECT_TRUE(
      startswith(console_text,
                 "\nSTELLAR DEPTH SCAN: StarName = Sol_like, Range  = +- 5.00 percent\n"
                 "Nominal distance = 1.000000e+02 LY = 30.674847 pc = 6323529.411114 AU.\n"
                 "Spectral type = G2.0, visual_magnitude = 7.000000 .\n"
                 "Each Step = 0.500000 LY = 0.153374 parsec.  Sec of Error from Nominal d.\n"))
      << console_text;

  // The first and last percent lines of the steps, whichever verdict they carry.
  const std::string& text = report.text();
  EXPECT_NE(text.find(" 0) 1.050000e+02 LY, "), std::string::npos);
  EXPECT_NE(text.find("      5.000000 percent "), std::string::npos);
  EXPECT_NE(text.find(" 19) 9.550000e+01 LY, "), std::string::npos);
  EXPECT_NE(text.find("      -4.500000 percent "), std::string::npos);
  EXPECT_EQ(text.find(" 20) "), std::string::npos);
}

TEST_F(DepthScan, EightPointSixLightYearsTwentyPercent) {
  s.lightyears = 8.6;
  s.percent = 20.0;
  s.scanscale = 4.0;
  s.visualmag = 1.83;
  scan();
  EXPECT_NEAR(record.distance[0], 10.32, 1e-12);   // +20 percent
  EXPECT_NEAR(record.distance[19], 7.052, 1e-12);  // -18 percent
  for (std::size_t j = 1; j < record.distance.size(); ++j)
    EXPECT_NEAR(record.distance[j - 1] - record.distance[j], 0.172, 1e-12) << j;
  EXPECT_NEAR(record.parallax_error_arcsec[0], 3.26 / 8.6 - 3.26 / 10.32, 1e-15);
  EXPECT_NE(out.str().find("Each Step = 0.172000 LY = 0.052761 parsec.  Sec of Error from "
                           "Nominal d.\n"),
            std::string::npos);
  EXPECT_NE(out.str().find("Range  = +- 20.00 percent\n"), std::string::npos);
  EXPECT_NE(report.text().find("      20.000000 percent "), std::string::npos);
  EXPECT_NE(report.text().find("      -18.000000 percent "), std::string::npos);
}

TEST_F(DepthScan, CompleteReportLayout) {
  struct Case {
    int starform;
    const char* polytrope;
  };
  const Case cases[] = {{0, "Polytrope: n=3."}, {1, "Polytrope: n=1.5."}, {2, "Polytrope: n=3.5."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polytrope);
    s.starform = c.starform;
    report.openmemory();
    scan();
    const std::vector<std::string> lines = linesof(report.text());
    ASSERT_GT(lines.size(), 6u);
    // Header: five text lines and one blank line.
    EXPECT_EQ(lines[0], "MARIVOLT Stellar Distance Scanner");
    EXPECT_EQ(lines[1], "Starname=Sol_like, models=20, Range: +-5.00 percent.");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Lnuclear/Lobserved = 1 gives the ZAMS distance,");
    EXPECT_EQ(lines[4], "Lnuclear/Lobserved > 1 gives the distance corresponding to");
    EXPECT_EQ(lines[5], "greater stellar ages when the star age < Main Sequence lifetime.");

    // Twenty step blocks, each opened by a blank line and its header, closed by the core
    // lifetime.
    std::size_t at = 6;
    for (int j = 0; j < kScanSteps; ++j) {
      SCOPED_TRACE(j);
      ASSERT_LT(at + 2, lines.size());
      EXPECT_EQ(lines[at], "");
      EXPECT_EQ(lines[at + 1], format("MARIVOLT Model=%d: Starname=Sol_like. %s", j, c.polytrope));
      EXPECT_EQ(lines[at + 2], "Spectral type = G2.0. Surface temp = 5.770000e+03 deg Kelvin.");
      EXPECT_TRUE(startswith(lines[at + 3], "L/Lsun = "));
      const bool posage = !(record.nucstarratio[static_cast<std::size_t>(j)] < 1);
      std::size_t end = at + 3;
      bool pp = false, ratio = false, age = false;
      while (end < lines.size() && !startswith(lines[end], "    Max H-burning Core Lifetime = ")) {
        pp = pp || startswith(lines[end], "P-P chain Lnuclear/Lstar=");
        if (startswith(lines[end], format(" %d) ", j))) {
          ratio = true;
          EXPECT_EQ(lines[end].find(" PosAge, ") != std::string::npos, posage) << lines[end];
        }
        age = age || startswith(lines[end], "    Clayton Star age = ");
        ++end;
      }
      EXPECT_TRUE(pp);
      EXPECT_TRUE(ratio);
      EXPECT_EQ(age, posage);
      at = end + 1;
    }

    // The summary: blank, title, blank, then 20 entries of two or four lines.
    ASSERT_LT(at + 2, lines.size());
    EXPECT_EQ(lines[at], "");
    EXPECT_EQ(lines[at + 1], " DEPTH SCAN SUMMARY");
    EXPECT_EQ(lines[at + 2], "");
    at += 3;
    int posentries = 0;
    for (int j = 0; j < kScanSteps; ++j) {
      SCOPED_TRACE(j);
      ASSERT_LT(at, lines.size());
      const auto i = static_cast<std::size_t>(j);
      const bool negage = record.nucstarratio[i] < 1;
      const std::string verdict =
          negage ? std::string("NegAge or Contraction to Main Seq.")
                 : format(" PosAge, %f sec error.", record.parallax_error_arcsec[i]);
      EXPECT_EQ(lines[at], format(" %d) %e LY Lnuc/Lstar = %e ", j, record.distance[i],
                                  record.nucstarratio[i]) +
                               verdict);
      if (!negage) {
        ASSERT_LT(at + 3, lines.size());
        EXPECT_EQ(lines[at + 2], format("      Star Age = %e years,", record.staroldie[i]));
        EXPECT_EQ(lines[at + 3], format("      Max H-burning Core Lifetime = %e yr, Possible.",
                                        record.lifetimes[i]));
        // The age burns only part of the core's hydrogen.
        EXPECT_LE(record.staroldie[i], record.lifetimes[i]);
        ++posentries;
      }
      at += negage ? 2 : 4;
    }
    EXPECT_EQ(at, lines.size());
    if (c.starform == 0) {
      EXPECT_GT(posentries, 0);
      EXPECT_LT(posentries, kScanSteps);
    }
  }
}

TEST_F(DepthScan, ConsoleLineOfEveryStep) {
  scan();
  std::vector<std::string> lines = linesof(out.str());
  ASSERT_EQ(lines.size(), 5u + kScanSteps);  // blank, three header lines, then the steps
  for (int j = 0; j < kScanSteps; ++j) {
    const auto i = static_cast<std::size_t>(j);
    const bool negage = record.nucstarratio[i] < 1;
    const std::string verdict =
        negage ? std::string("NegAge|Contract->M.S. ")
               : format("PosAge, %f sec error. ", record.parallax_error_arcsec[i]);
    EXPECT_EQ(lines[5 + i],
              format("%d)  %e LY, Lnuc/Lstar = %f, ", j, 105.0 - 0.5 * j, record.nucstarratio[i]) +
                  verdict);
  }
}

TEST_F(DepthScan, ClassifiedStars) {
  struct Case {
    const char* name;
    double kelvin, visualmag, lightyears;
    const char* report;   // the step's classification lines
    const char* console;  // the end of the step's console line
  };
  // A hot faint star (log T 4.40, log L about -1.6, R about 0.009), a star at exactly
  // log T 3.4 and log L about -5 (boxes 3 and 4), and a cool star of about 100 Lsun.
  const Case cases[] = {
      {"hot_faint", 25000.0, 8.44, 8.6, "  White dwarf detected.\n", "White Dwarf detected.\n"},
      {"red_faint", exp10exact(3.4), 18.9, 10.0, "  Red White dwarf detected! - Red Dwarf.\n",
       "\nRed White Dwarf!\n"},
      {"cool_bright", 4000.0, 3.275, 100.0, "  Red giant detected.\n", "\nRed giant detected.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.sp.surftemp = c.kelvin;
    s.surfacetemp = c.kelvin;
    s.visualmag = c.visualmag;
    s.lightyears = c.lightyears;
    report.openmemory();
    out.str("");
    scan();
    const std::string& text = report.text();
    for (int j = 0; j < kScanSteps; ++j) {
      const std::size_t block = text.find(format("\nMARIVOLT Model=%d:", j));
      const std::size_t verdict = text.find(" percent ", block);
      ASSERT_NE(verdict, std::string::npos);
      const std::size_t after = text.find('\n', verdict) + 1;
      EXPECT_EQ(text.compare(after, std::strlen(c.report), c.report), 0) << j;
      EXPECT_TRUE(startswith(text.substr(after + std::strlen(c.report)), "    Clayton Star age"))
          << j;
    }
    EXPECT_NE(out.str().find(c.console), std::string::npos);
    std::size_t marks = 0;
    for (std::size_t at = out.str().find(c.console); at != std::string::npos;
         at = out.str().find(c.console, at + 1))
      ++marks;
    EXPECT_EQ(marks, static_cast<std::size_t>(kScanSteps));
  }
}

TEST_F(DepthScan, SolarCalibrationTypeIsNamed) {
  s.sp.spectcode = 'V';
  scan();
  EXPECT_NE(report.text().find("\nMARIVOLT Model=0: Starname=Sol_like. Polytrope: n=3.\n"
                               "Spectral type = V2.0. Sun. Surface temp = 5.770000e+03 deg "
                               "Kelvin.\n"),
            std::string::npos);
}

TEST_F(DepthScan, LuminosityLimitEndsTheReportAfterTheFirstLuminosityLines) {
  s.visualmag = -20.0;  // some 1e16 Lsun at 100 ly
  EXPECT_THROW(scan(), ProgramExit);
  const std::string expected_start =
      "MARIVOLT Stellar Distance Scanner\n"
      "Starname=Sol_like, models=20, Range: +-5.00 percent.\n\n"
      "Lnuclear/Lobserved = 1 gives the ZAMS distance,\n"
      "Lnuclear/Lobserved > 1 gives the distance corresponding to\n"
      "greater stellar ages when the star age < Main Sequence lifetime.\n"
      "\nMARIVOLT Model=0: Starname=Sol_like. Polytrope: n=3.\n"
      "Spectral type = G2.0. Surface temp = 5.770000e+03 deg Kelvin.\n";
  const std::string& text = report.text();
  ASSERT_TRUE(startswith(text, expected_start));
  const std::vector<std::string> rest = linesof(text.substr(expected_start.size()));
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_TRUE(startswith(rest[0], "L/Lsun = "));
  EXPECT_NE(rest[0].find(", with bolometric correction BC = "), std::string::npos);
  EXPECT_TRUE(startswith(rest[1], "L/Lsun = "));
  EXPECT_NE(rest[1].find(", without bolometric correction."), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  // The console has the scan's header and the error, but no step line.
  EXPECT_NE(out.str().find("Each Step = "), std::string::npos);
  EXPECT_NE(out.str().find("!Error!"), std::string::npos);
  EXPECT_EQ(out.str().find("0)  "), std::string::npos);
}

}  // namespace
}  // namespace marivolt
