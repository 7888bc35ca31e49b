// The chemistry stage, the input summary and the run around the scan, driven in-process. The
// run is given stand-in scans, so that opening, writing and closing the report and the ends of
// the run can be checked apart from the scan's own figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/program_exit.hpp"
#include "dialogue/chemistry_entry.hpp"
#include "dialogue/distance_entry.hpp"
#include "io/format.hpp"
#include "marivolt/scan.hpp"

namespace marivolt {
namespace {

namespace fs = std::filesystem;

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string enterchemistry(const std::string& input, EntryState& s, int* choice = nullptr) {
  std::istringstream in(input);
  std::ostringstream out;
  Console console(in, out);
  const int answer = chemistryentry(console, s);
  if (choice != nullptr) *choice = answer;
  return out.str();
}

TEST(MeanMolecularWeight, IsThatOfAFullyIonisedGas) {
  EXPECT_DOUBLE_EQ(mean_molecular_weight(1, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(mean_molecular_weight(0, 1, 0), 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(mean_molecular_weight(0, 0, 1), 2.0);
  EXPECT_DOUBLE_EQ(mean_molecular_weight(0.75, 0.23, 0.02), 1 / 1.6825);
}

TEST(ChemistryEntry, StoresEachPresetWithTheDefaultCarbonNitrogenOxygen) {
  struct Case {
    int answer;
    double x, y, z;
    const char* mu;  // as printed with %f
    const char* label;
  };
  const Case cases[] = {
      {1, 0.75, 0.23, 0.02, "0.594354", " Schwarzschild abundances for population I:\n"},
      {2, 0.63, 0.35, 0.02, "0.652529", " Brask's helium-rich abundances for population I:\n"},
      {4, 0.61, 0.37, 0.02, "0.663350", " Mu-varied initial abundances:\n"},
      {5, 0.5976, 0.3825, 0.0199, "0.670230", ""},
  };
  for (const Case& c : cases) {
    EntryState s;
    int choice = 0;
    const std::string out = enterchemistry(std::to_string(c.answer), s, &choice);
    EXPECT_EQ(choice, c.answer);
    EXPECT_EQ(s.chemx, c.x) << c.answer;
    EXPECT_EQ(s.chemy, c.y) << c.answer;
    EXPECT_EQ(s.chemz, c.z) << c.answer;
    EXPECT_EQ(s.real_xcno, 0.01121036) << c.answer;
    EXPECT_TRUE(out.ends_with(" : \nEntered " + std::to_string(c.answer) + ".\n")) << out;

    std::istringstream in;
    std::ostringstream summary;
    Console console(in, summary);
    s.sp.starname = "Star";
    s.sp.spectcode = 'G';
    s.sp.spectnumber = 2;
    s.sp.classification = kDwarf;
    inputsummary(console, s, choice);
    EXPECT_TRUE(has(summary.str(), std::string("Model=0 chemistry:") + c.label +
                                       format("X = %f, Y = %f, Z = %f, mu = ", c.x, c.y, c.z) +
                                       c.mu + ".\n"))
        << summary.str();
  }
}

TEST(ChemistryEntry, RefusesAnAnswerOutsideOneToFiveWithTheFifteenLines) {
  const std::string first = "\nMOLECULAR WEIGHT & CHEMISTRY ENTRY - model=0.\n";
  const std::string last = "       5 Clayton Sun chemistry X=0.5976, Y=.3825, Z=.0199 : ";
  EntryState s;
  const std::string out = enterchemistry("0 6 abc 2", s);
  EXPECT_EQ(count(out, first), 4);
  EXPECT_EQ(count(out, "model = 0.  [First model = 0.]\n"), 4);
  EXPECT_EQ(count(out, "         Extreme Pop.II      0.003  galactic halo. \n"), 4);
  for (const char* echoed : {"0", "6", "0"})
    EXPECT_TRUE(
        has(out, last + "\nEntered " + echoed + ".\nEntry out of range. Try again.\n" + first))
        << echoed;
  EXPECT_EQ(count(out, "\n"), 4 * 15 + 4 * 2 + 3);  // 15 line ends per menu, echoes, refusals
  EXPECT_EQ(s.chemx, 0.63);
}

TEST(CustomChemistry, TakesXThenYThenTheCarbonNitrogenOxygenFraction) {
  EntryState s;
  int choice = 0;
  const std::string out = enterchemistry("3 0.7 0.28 0.01", s, &choice);
  EXPECT_EQ(choice, kCustomChemistry);
  EXPECT_TRUE(
      out.ends_with(" : \nEntered 3.\n"
                    "Enter 0 < X < 1.0 abundance by weight of hydrogen, X: "
                    "\nEntered X = 0.700000.\n"
                    "Enter 0.0 < Y < 0.300000 abundance by weight of helium, Y: "
                    "Heavy element abundance Z = 1.0 - X - Y = 0.020000.\n"
                    "Enter CNO abundance, typically 0.0089087 < Z = 0.020000 : "))
      << out;
  EXPECT_EQ(s.chemx, 0.7);
  EXPECT_EQ(s.chemy, 0.28);
  EXPECT_NEAR(s.chemz, 0.02, 1e-15);
  EXPECT_NEAR(s.chemmu, 1 / 1.62, 1e-12);
  EXPECT_EQ(s.real_xcno, 0.01);
}

TEST(CustomChemistry, RefusesEachAnswerAtItsOwnQuestion) {
  const std::string xprompt = "Enter 0 < X < 1.0 abundance by weight of hydrogen, X: ";
  const std::string xrefusal = "Domain error: X must be <= 1.0.\n";
  const std::string zrefusal = "Domain error: must have 0 <= 1.0 - X - Y <= 1.0.\n";
  const std::string yrefusal = "Domain error: Y must be >= 0.0.\n";
  EntryState s;
  const std::string out =
      enterchemistry("3 1.01 -0.1 1e999 0.7 0.31 -0.1 -1e999 0.28 0.03 -0.001 0.02", s);
  EXPECT_TRUE(has(out, xprompt + "\nEntered X = 1.010000.\n" + xrefusal + xprompt +
                           "\nEntered X = -0.100000.\n" + xrefusal + xprompt +
                           "\nEntered X = inf.\n" + xrefusal + xprompt +
                           "\nEntered X = 0.700000.\n"))
      << out;
  const std::string yprompt = "Enter 0.0 < Y < 0.300000 abundance by weight of helium, Y: ";
  EXPECT_TRUE(has(out, yprompt + "Heavy element abundance Z = 1.0 - X - Y = -0.010000.\n" +
                           zrefusal + yprompt +
                           "Heavy element abundance Z = 1.0 - X - Y = 0.400000.\n" + yrefusal +
                           yprompt + "Heavy element abundance Z = 1.0 - X - Y = inf.\n" + zrefusal +
                           yprompt + "Heavy element abundance Z = 1.0 - X - Y = 0.020000.\n"))
      << out;
  const std::string cnoprompt = "Enter CNO abundance, typically 0.0089087 < Z = 0.020000 : ";
  EXPECT_TRUE(out.ends_with(cnoprompt + "CNO abunduance 0.030000 > Z = 0.020000, so try again.\n" +
                            cnoprompt + "CNO abundance -0.001000 < 0, so try again.\n" + cnoprompt))
      << out;
  EXPECT_EQ(s.chemx, 0.7);
  EXPECT_EQ(s.chemy, 0.28);
  EXPECT_EQ(s.real_xcno, 0.02);
}

TEST(CustomChemistry, AcceptsTheEndsOfEveryRange) {
  struct Case {
    const char* input;
    double x, y, z, cno;
  };
  const Case cases[] = {
      {"3 1 0 0", 1, 0, 0, 0},  // pure hydrogen
      {"3 0 1 0", 0, 1, 0, 0},  // pure helium
      {"3 0 0 1", 0, 0, 1, 1},  // heavy elements only, CNO equal to Z
      {"3 0.5 0.25 0.25", 0.5, 0.25, 0.25, 0.25},
  };
  for (const Case& c : cases) {
    EntryState s;
    const std::string out = enterchemistry(c.input, s);
    EXPECT_FALSE(has(out, "error")) << c.input;
    EXPECT_FALSE(has(out, "try again")) << c.input;
    EXPECT_EQ(s.chemx, c.x) << c.input;
    EXPECT_EQ(s.chemy, c.y) << c.input;
    EXPECT_EQ(s.chemz, c.z) << c.input;
    EXPECT_EQ(s.real_xcno, c.cno) << c.input;
    EXPECT_EQ(s.chemmu, mean_molecular_weight(c.x, c.y, c.z)) << c.input;
  }
}

TEST(InputSummary, ShowsTheStarAsEnteredAndMarksItEntered) {
  struct Case {
    char letter;
    double number;
    int code;
    int equiv;
    const char* typeline;
  };
  const Case cases[] = {
      {'A', 1, kDwarf, 0, "Spectral type A1 V [dwarf, regular].\n"},
      {'G', 2, kDwarf, 1, "Temp same as for Spectral type G2 V [dwarf, regular].\n"},
      {'A', 3.5, kZams, 0, "Spectral type A3.5 ZAMS V [zero-age main sequence.\n"},
      {'M', 10, kGiant, 0, "Spectral type M10 III [giant].\n"},
      {'B', 0, kSupergiant, 0, "Spectral type B0 I [supergiant].\n"},
      {'F', 0.5, kSubgiant, 0, "Spectral type F0.5 IV [subgiant].\n"},
      {'K', 9.9, kSubdwarf, 0, "Spectral type K9.9 VI [subdwarfs].\n"},
      {'A', 5, kWhiteDwarf, 0, "Spectral type A5 VII [white dwarf].\n"},
      {'V', 7, kBrightGiant, 0, "Spectral type V7 II [bright giant].\n"},
  };
  for (const Case& c : cases) {
    EntryState s;
    s.sp.starname = "Sirius_CMa";
    s.lightyears = 8.7;
    s.visualmag = -1.42;
    s.sp.spectcode = c.letter;
    s.sp.spectnumber = c.number;
    s.sp.classification = c.code;
    s.sp.equiv = c.equiv;
    s.sp.surftemp = 10265;
    s.chemx = 0.75;
    s.chemy = 0.23;
    s.chemz = 0.02;
    s.chemmu = mean_molecular_weight(0.75, 0.23, 0.02);
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    inputsummary(console, s, kSchwarzschild);
    EXPECT_EQ(out.str(), std::string("\n\nINPUT VARIABLES - model=0, starname = Sirius_CMa.\n"
                                     "Distance = 8.700000e+00 LY, visual magnitude = -1.420000\n") +
                             c.typeline +
                             "Surface temperature = 1.026500e+04 degrees Kelvin.\n"
                             "Model=0 chemistry: Schwarzschild abundances for population I:\n"
                             "X = 0.750000, Y = 0.230000, Z = 0.020000, mu = 0.594354.\n"
                             "\nStellar model entered.\n");
  }
}

// The run writes marivolt.txt in the current directory: each test gets a directory of its own.
class RunScan : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "marivolt-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  std::string run(const std::string& input, ScanFunction scan) {
    std::istringstream in(input);
    std::ostringstream out;
    Console console(in, out);
    runscan(console, s_, scan);
    left_ = in.rdbuf()->in_avail() > 0 ? in.str().substr(in.tellg()) : "";
    return out.str();
  }

  static std::string report() {
    std::ifstream in("marivolt.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path home_, dir_;
  EntryState s_;
  std::string left_;  // input the run did not read
};

struct ScanSeen {
  int calls = 0;
  bool reportopen = false;
  bool reportempty = false;
};
ScanSeen seen;

void writingscan(EntryState& /*s*/, Console& console, Report& report) {
  ++seen.calls;
  seen.reportopen = report.isopen();
  seen.reportempty = std::ifstream("marivolt.txt").peek() == std::ifstream::traits_type::eof();
  console.print("scanning\n");
  report.print("MARIVOLT Stellar Distance Scanner\n");
  report.printf("Starname=%s, models=%d, Range: +-%2.2f percent.\n\n", "Sun", 20, 5.0);
}

void limitscan(EntryState& /*s*/, Console& /*console*/, Report& report) {
  report.print("L/Lsun = 1.0e+08\n");
  throw ProgramExit{1};
}

void askingscan(EntryState& /*s*/, Console& console, Report& report) {
  report.print("first step\n");
  console.print("Enter 1 to proceed :");
  console.readtoken();
}

TEST_F(RunScan, OpensTheReportEmptyRunsTheScanAndClosesIt) {
  std::ofstream("marivolt.txt") << "an earlier run's report, longer than this run's\n";
  seen = {};
  const std::string out = run("1 next", writingscan);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_TRUE(seen.reportopen);
  EXPECT_TRUE(seen.reportempty);
  EXPECT_EQ(out, "scanning\nReportFile=marivolt.txt in MARIVOLT directory. Enter 1 for new run:");
  EXPECT_EQ(report(),
            "MARIVOLT Stellar Distance Scanner\n"
            "Starname=Sun, models=20, Range: +-5.00 percent.\n\n");
  EXPECT_EQ(left_, " next");  // one answer taken at "Enter 1 for new run:", whatever it is
}

TEST_F(RunScan, AReportThatCannotBeOpenedRunsNoScan) {
  fs::create_directory("marivolt.txt");
  seen = {};
  const std::string out = run("1", writingscan);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(out, std::string("Error: cannot open marivolt.txt for writing: ") +
                     std::strerror(EISDIR) + ".\n");
  EXPECT_EQ(left_, "1");  // no "Enter 1 for new run:": straight back to the menu
}

TEST_F(RunScan, AFailedWriteIsReportedInsteadOfTheReportFile) {
  fs::create_symlink("/dev/full", "marivolt.txt");
  seen = {};
  const std::string out = run("1", writingscan);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(out, std::string("scanning\nError: writing marivolt.txt failed: ") +
                     std::strerror(ENOSPC) + ". Enter 1 for new run:");
}

TEST_F(RunScan, TheLuminosityLimitLeavesWhatWasWrittenInTheClosedReport) {
  try {
    run("1", limitscan);
    FAIL() << "the scan's ProgramExit did not come through";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(report(), "L/Lsun = 1.0e+08\n");
}

TEST_F(RunScan, EndOfInputDuringTheScanEndsTheProgramAsAFailure) {
  std::istringstream in("");
  std::ostringstream out;
  Console console(in, out);
  try {
    runscan(console, s_, askingscan);
    FAIL() << "end of input during the scan did not end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(out.str(), "Enter 1 to proceed :\nEnd of input.\nExit MARIVOLT.\n");
  EXPECT_EQ(report(), "first step\n");
}

TEST_F(RunScan, EndOfInputAtTheNewRunQuestionIsLeftToTheMenu) {
  std::istringstream in("");
  std::ostringstream out;
  Console console(in, out);
  seen = {};
  EXPECT_THROW(runscan(console, s_, writingscan), EndOfInput);
  EXPECT_TRUE(
      out.str().ends_with("ReportFile=marivolt.txt in MARIVOLT directory. Enter 1 for new run:"
                          "\nEnd of input.\nExit MARIVOLT.\n"));
}

// The dialogue from its first question to the scan, with the state the scan starts from.
TEST_F(RunScan, TheDialogueHandsTheScanACompleteStar) {
  struct Start {
    double lightyears, scanscale, percent, visualmag, surfacetemp;
    int starform;
    Spectral sp;
    double chemx, chemy, chemz, chemmu, real_xcno;
  };
  static Start start;
  const ScanFunction capture = [](EntryState& s, Console&, Report& report) {
    start = {s.lightyears, s.scanscale, s.percent, s.visualmag, s.surfacetemp, s.starform,
             s.sp,         s.chemx,     s.chemy,   s.chemz,     s.chemmu,      s.real_xcno};
    report.print("scanned\n");
  };
  std::istringstream in("1 8.7 Sirius_CMa 0 -1.42 2 A 1 8 1 1");
  std::ostringstream out;
  Console console(in, out);
  modeldialogue(console, s_, capture);
  EXPECT_EQ(start.lightyears, 8.7);
  EXPECT_EQ(start.scanscale, 1.0);
  EXPECT_EQ(start.percent, 5.0);
  EXPECT_EQ(start.sp.starname, "Sirius_CMa");
  EXPECT_EQ(start.starform, 0);
  EXPECT_EQ(start.visualmag, -1.42);
  EXPECT_EQ(start.sp.spectcode, 'A');
  EXPECT_EQ(start.sp.spectnumber, 1.0);
  EXPECT_EQ(start.sp.classification, kDwarf);
  EXPECT_EQ(start.sp.equiv, 0);
  EXPECT_EQ(start.sp.surftemp, 10265.0);
  EXPECT_EQ(start.surfacetemp, 10265.0);
  EXPECT_EQ(start.chemx, 0.75);
  EXPECT_EQ(start.chemy, 0.23);
  EXPECT_EQ(start.chemz, 0.02);
  EXPECT_EQ(format("%f", start.chemmu), "0.594354");
  EXPECT_EQ(start.real_xcno, 0.01121036);
  EXPECT_EQ(report(), "scanned\n");
  EXPECT_TRUE(
      out.str().ends_with("\nStellar model entered.\n"
                          "ReportFile=marivolt.txt in MARIVOLT directory. "
                          "Enter 1 for new run:"));
}

// The scan's result names the chemistry answered, not the default preset.
TEST_F(RunScan, TheScanResultNamesTheChemistryAnswered) {
  struct Case {
    const char* answers;
    ChemistryPreset preset;
    double x;
  };
  const Case cases[] = {
      {"1", ChemistryPreset::schwarzschild, 0.75},
      {"2", ChemistryPreset::brask, chemistry_preset(ChemistryPreset::brask)->x},
      {"3 0.7 0.28 0.01", ChemistryPreset::custom, 0.7},
      {"4", ChemistryPreset::experimental, chemistry_preset(ChemistryPreset::experimental)->x},
      {"5", ChemistryPreset::clayton, 0.5976},
  };
  static Chemistry named;
  const ScanFunction scanned = [](EntryState& s, Console&, Report&) {
    named = scan(starof(s)).star.chemistry;
  };
  for (const Case& c : cases) {
    std::istringstream in(std::string("1 8.7 Sirius_CMa 0 -1.42 2 A 1 8 ") + c.answers + " 1");
    std::ostringstream out;
    Console console(in, out);
    named = {};
    // Another preset than the one answered, so that the answer must set it.
    named.preset =
        c.preset == ChemistryPreset::clayton ? ChemistryPreset::brask : ChemistryPreset::clayton;
    modeldialogue(console, s_, scanned);
    EXPECT_EQ(named.preset, c.preset) << c.answers;
    EXPECT_EQ(chemistry_name(named.preset), chemistry_name(c.preset)) << c.answers;
    EXPECT_EQ(named.x, c.x) << c.answers;
  }
}

TEST_F(RunScan, EndOfInputInsideTheDialogueEndsTheProgramAsAFailure) {
  for (const char* input :
       {"", "1 8.7", "1 8.7 Sun 0 -26.74 2 G 2 8", "1 8.7 Sun 0 -26.74 1 5770 3",
        "1 8.7 Sun 0 -26.74 1 5770 3 0.7 0.28"}) {
    std::istringstream in(input);
    std::ostringstream out;
    Console console(in, out);
    seen = {};
    try {
      modeldialogue(console, s_, writingscan);
      ADD_FAILURE() << "no end for " << input;
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 1) << input;
    }
    EXPECT_EQ(seen.calls, 0) << input;
    EXPECT_FALSE(fs::exists("marivolt.txt")) << input;
    EXPECT_TRUE(out.str().ends_with("\nEnd of input.\nExit MARIVOLT.\n")) << input;
  }
}

}  // namespace
}  // namespace marivolt
