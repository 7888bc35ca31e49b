// Whole model dialogues through the built executable, each in a temporary directory of its own:
// the console lines that matter, the report file and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace marivolt {
namespace {

using testing::ProgramRun;
using testing::runprogram;

// One answer per line, as a user would type them.
std::string answers(std::initializer_list<const char*> tokens) {
  // Each token gets its own newline, including the last, so results can be joined with + without
  // two answers running together.
  std::string text;
  for (const char* token : tokens) text += std::string(token) + "\n";
  return text;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Starts with a newline because a prompt leaves the output in the middle of a line.
constexpr const char* kEndOfInput = "\nEnd of input.\nExit MARIVOLT.\n";
// Follows the report message on the same line and has no newline after it, so the tests append it
// directly to that message.
constexpr const char* kNewRun = "Enter 1 for new run:";

// The typical run: Sirius at 8.7 light-years, structure 0, m -1.42, A1 dwarf, chemistry 1.
const std::string kSirius =
    answers({"2", "1", "8.7", "Sirius_CMa", "0", "-1.42", "2", "A", "1", "8", "1"});

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Whole runs, one for every distance option, chemistry and structure, by type and by
// temperature. The step distances are lightyears x (1 + (10 - j) x scanscale / 200).
TEST(DialogueRun, WholeRunsFromTheMenuToTheReport) {
  // One run and what it must leave behind. The console fields are checked against standard output
  // and the rest mostly against the report; the distances appear in both.
  struct Case {
    const char* what;
    std::string input;
    // Order matters: each line is searched for from the position of the one before it, so a new
    // entry must go where the program prints it.
    std::vector<std::string> console;  // dialogue and scan lines, in this order
    std::string starname;
    const char* range;  // percent, as the scan prints it
    // The structure answer picks the index: 0 gives n=3, 1 gives n=1.5 and 2 gives n=3.5.
    const char* polytrope;
    const char* type;   // step header: type and temperature
    // For Sirius, step 0 is 8.7 x 1.05 = 9.135 and step 19 is 8.7 x (1 - 9/200) = 8.3085. Step 10
    // is the nominal distance, so the near side stops one step short of the full 5 percent.
    const char* first;  // distance of step 0 and of step 19, %e
    const char* last;
    // mu follows 1 / (2X + 0.75Y + 0.5Z). For X 0.75, Y 0.23 and Z 0.02 that is 1 / 1.6825 =
    // 0.594354.
    const char* mantle;  // the composition the scan used
  };
  // Answers run: 2 for the model dialogue, distance option, distance, name, structure, magnitude,
  // then 1 for a temperature or 2 for a type, and chemistry last. A type takes three answers
  // (letter, number, class), a temperature just one. In the custom chemistry row the final 0.01 is
  // the CNO abundance; Z stays 1 - 0.7 - 0.28 = 0.02.
  const Case cases[] = {
      {"Sirius, by type, light-years",
       kSirius,
       {"\nEntered 8.700000e+00 light-years,\n", "Entered starname = Sirius_CMa.\n",
        "Surface_temp[spectype] of star = 1.026500e+04 Kelvin.\n",
        "\n\nINPUT VARIABLES - model=0, starname = Sirius_CMa.\n"
        "Distance = 8.700000e+00 LY, visual magnitude = -1.420000\n"
        "Spectral type A1 V [dwarf, regular].\n"
        "Surface temperature = 1.026500e+04 degrees Kelvin.\n"
        "Model=0 chemistry: Schwarzschild abundances for population I:\n"
        "X = 0.750000, Y = 0.230000, Z = 0.020000, mu = 0.594354.\n"
        "\nStellar model entered.\n",
        "\nSTELLAR DEPTH SCAN: StarName = Sirius_CMa, Range  = +- 5.00 percent\n"
        "Nominal distance = 8.700000e+00 LY = 2.668712 pc = ",
        "Each Step = 0.043500 LY = 0.013344 parsec.  Sec of Error from Nominal d.\n"},
       "Sirius_CMa",
       "5.00",
       "n=3",
       "A1.0. Surface temp = 1.026500e+04",
       "9.135000e+00",
       "8.308500e+00",
       "X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354"},
      {"Altair, by temperature, +-10 percent",
       answers({"2", "5", "16", "Altair_Aql", "1", "0.77", "1", "8190", "2"}),
       {"\nEntered 1.600000e+01 light-years nominal distance,\n",
        "Entered 8.190000e+03 degrees Kelvin for model=0.\n"
        "Equivilant to temp of spectral type A7 V.\n\n",
        "Temp same as for Spectral type A7 V [dwarf, regular].\n",
        "Model=0 chemistry: Brask's helium-rich abundances for population I:\n"
        "X = 0.630000, Y = 0.350000, Z = 0.020000, mu = 0.652529.\n",
        "Range  = +- 10.00 percent\n"},
       "Altair_Aql",
       "10.00",
       "n=1.5",
       "A7.0. Surface temp = 8.190000e+03",
       "1.760000e+01",
       "1.456000e+01",
       "X=0.630000, Y=0.350000, Z=0.020000, mu=0.652529"},
      {"Bellatrix, a giant with no giant temperature, +-20 percent",
       answers({"2", "6", "470", "Bellatrix_Ori", "2", "1.64", "2", "B", "2", "3", "4"}),
       {"\nNow spectral type = B2 III, giant.\n"
        "This temp undefined for giants [III]. Use default [2 for V].\n"
        "Surface_temp[spectype] of star = 2.210000e+04 Kelvin.\n",
        "Spectral type B2 III [giant].\n", "Model=0 chemistry: Mu-varied initial abundances:\n",
        "Range  = +- 20.00 percent\n"},
       "Bellatrix_Ori",
       "20.00",
       "n=3.5",
       "B2.0. Surface temp = 2.210000e+04",
       "5.640000e+02",
       "3.854000e+02",
       "X=0.610000, Y=0.370000, Z=0.020000, mu=0.663350"},
      {"the Sun, calibration type, AU",
       answers({"2", "4", "1", "Sun", "0", "-26.74", "2", "V", "0", "5", "5"}),
       {"        1.581395e-05 light-years,\n", "        2.062650e+05 arc-seconds of parallax.\n",
        "Spectral type V0 ZAMS V [zero-age main sequence.\n",
        "Model=0 chemistry:X = 0.597600, Y = 0.382500, Z = 0.019900, mu = 0.670230.\n",
        "Nominal distance = 1.581395e-05 LY = 0.000005 pc = 1.000000 AU.\n"},
       "Sun",
       "5.00",
       "n=3",
       "V0.0. Sun. Surface temp = 5.770000e+03",
       "1.660465e-05",
       "1.510233e-05",
       "X=0.597600, Y=0.382500, Z=0.019900, mu=0.670230"},
      {"Sirius by parallax, custom chemistry",
       answers({"2", "3", "0.379", "Sirius_A", "0", "-1.42", "2", "A", "1", "8", "3", "0.7", "0.28",
                "0.01"}),
       {"        8.606503e+00 light-years,\n",
        "Model=0 chemistry: User-specified abundances:\n"
        "X = 0.700000, Y = 0.280000, Z = 0.020000, mu = "
        "0.617284.\n"},
       "Sirius_A",
       "5.00",
       "n=3",
       "A1.0. Surface temp = 1.026500e+04",
       "9.036829e+00",
       "8.219211e+00",
       "X=0.700000, Y=0.280000, Z=0.020000, mu=0.617284"},
      {"Regulus, parsecs",
       answers({"2", "2", "26.07362", "Regulus_Leo", "0", "1.36", "2", "B", "7", "8", "1"}),
       {"\nEntered 2.607362e+01 parsecs.\n", "        8.500000e+01 light-years,\n"},
       "Regulus_Leo",
       "5.00",
       "n=3",
       "B7.0. Surface temp = 1.450000e+04",
       "8.925000e+01",
       "8.117500e+01",
       "X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354"},
      {"Regulus, +-40 percent",
       answers({"2", "7", "85", "Regulus_Leo", "0", "1.36", "2", "B", "7", "8", "1"}),
       {"Range  = +- 40.00 percent\n"},
       "Regulus_Leo",
       "40.00",
       "n=3",
       "B7.0. Surface temp = 1.450000e+04",
       "1.190000e+02",
       "5.440000e+01",
       "X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354"},
      {"Denebola, +-1 percent",
       answers({"2", "8", "43", "Denebola_Leo", "0", "2.14", "2", "A", "3", "8", "1"}),
       {"Range  = +- 1.00 percent\n"},
       "Denebola_Leo",
       "1.00",
       "n=3",
       "A3.0. Surface temp = 9.360000e+03",
       "4.343000e+01",
       "4.261300e+01",
       "X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354"},
      {"Altair, +-0.1 percent",
       answers({"2", "9", "16", "Altair_Aql", "0", "0.77", "2", "A", "7", "8", "1"}),
       {"Range  = +- 0.10 percent\n"},
       "Altair_Aql",
       "0.10",
       "n=3",
       "A7.0. Surface temp = 8.190000e+03",
       "1.601600e+01",
       "1.598560e+01",
       "X=0.750000, Y=0.230000, Z=0.020000, mu=0.594354"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The added 1 answers the new-run question and returns to the menu, where 3 exits. Without
    // them the run would end in the end-of-input lines.
    const ProgramRun run = runprogram(c.input + answers({"1", "3"}));
    EXPECT_EQ(run.status, 0);
    std::size_t at = 0;
    for (const std::string& line : c.console) {
      const std::size_t next = run.output.find(line, at);
      EXPECT_NE(next, std::string::npos) << line;
      // The position moves on a hit alone. Storing npos would make the lines after one failed
      // search fail too and hide which one was wrong.
      if (next != std::string::npos) at = next;
    }
    // Console step lines have two spaces after the bracket and a comma after LY; the summary in
    // the report has one space and no comma.
    EXPECT_TRUE(has(run.output, std::string("0)  ") + c.first + " LY, Lnuc/Lstar = "));
    EXPECT_TRUE(has(run.output, std::string("19)  ") + c.last + " LY, Lnuc/Lstar = "));
    EXPECT_FALSE(has(run.output, "20)  "));
    EXPECT_TRUE(
        has(run.output, std::string("ReportFile=marivolt.txt in MARIVOLT directory. ") + kNewRun))
        << run.output;
    EXPECT_TRUE(run.output.ends_with("Entered 3\nExit MARIVOLT.\n"));

    // Stops this test if there is no report, since the checks below read its text.
    ASSERT_TRUE(run.hasreport);
    const std::string& report = run.report;
    EXPECT_TRUE(report.starts_with("MARIVOLT Stellar Distance Scanner\nStarname=" + c.starname +
                                   ", models=20, Range: +-" + c.range + " percent.\n\n"))
        << report.substr(0, 200);
    // Twenty models are numbered 0 to 19. The newline and the word Model keep the report's title
    // line out of the count.
    EXPECT_EQ(count(report, "\nMARIVOLT Model="), 20);
    // The star, its type and its composition are repeated in each model's section, so each count
    // must equal the number of models.
    EXPECT_EQ(count(report, ": Starname=" + c.starname + ". Polytrope: " + c.polytrope + ".\n"),
              20);
    EXPECT_EQ(count(report, std::string("Spectral type = ") + c.type + " deg Kelvin.\n"), 20);
    EXPECT_EQ(count(report, std::string("    Mantle: ") + c.mantle + ".\n"), 20);
    EXPECT_EQ(count(report, "\n DEPTH SCAN SUMMARY\n\n"), 1);
    // Cuts the report at the summary, so that the step checks below cannot be satisfied by text
    // from the model sections.
    const std::string summary = report.substr(report.find("\n DEPTH SCAN SUMMARY\n\n"));
    EXPECT_TRUE(summary.starts_with(std::string("\n DEPTH SCAN SUMMARY\n\n 0) ") + c.first +
                                    " LY Lnuc/Lstar = "));
    EXPECT_TRUE(has(summary, std::string("\n 19) ") + c.last + " LY Lnuc/Lstar = "));
    EXPECT_FALSE(has(summary, " 20) "));
    // The closing line has two accepted forms, and the table does not record which star produces
    // which.
    EXPECT_TRUE(report.ends_with(" Possible.\n") || report.ends_with(" LY.\n"))
        << report.substr(report.size() - 200);
  }
}

TEST(DialogueRun, EveryRunRewritesTheReportAndEndOfInputAfterItEndsWithStatusZero) {
  // The 1 after the first run asks for a new one, and the second set of answers starts again at
  // the menu. Nothing follows it, so input ends at the new-run question.
  const ProgramRun run =
      runprogram(kSirius + answers({"1"}) +
                 answers({"2", "1", "16", "Altair_Aql", "0", "0.77", "2", "A", "7", "8", "1"}));
  // Running out of input here gives status 0 because a scan has completed; inside the dialogue the
  // same event gives 1.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(count(run.output, "\nMAIN SEQUENCE BATCH MODELING VARIABLE INPUT for 1 star.\n"), 2);
  EXPECT_TRUE(run.output.ends_with(std::string("ReportFile=marivolt.txt in MARIVOLT directory. ") +
                                   kNewRun + kEndOfInput));
  ASSERT_TRUE(run.hasreport);
  // The first star must be gone: the second run replaces the file rather than adding to it.
  // Appending would also give 40 models and two summaries below.
  EXPECT_FALSE(has(run.report, "Sirius_CMa"));
  EXPECT_TRUE(run.report.starts_with("MARIVOLT Stellar Distance Scanner\nStarname=Altair_Aql,"));
  EXPECT_EQ(count(run.report, "\nMARIVOLT Model="), 20);
  EXPECT_EQ(count(run.report, "\n DEPTH SCAN SUMMARY\n\n"), 1);
}

TEST(DialogueRun, AFullDiskIsSaidInsteadOfTheReportFile) {
  // The callback receives the run's directory and prepares it. Opening /dev/full succeeds but
  // writes to it fail with no space left, so the error arises while writing, not on opening.
  const ProgramRun run = runprogram(kSirius + answers({"1", "3"}), [](const std::string& dir) {
    std::filesystem::create_symlink("/dev/full", dir + "/marivolt.txt");
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(has(run.output, "19)  8.308500e+00 LY, "));  // the scan ran as usual
  // The error takes the place of the ReportFile message and the new-run question follows on the
  // same line, so the program carries on and exits with status 0.
  EXPECT_TRUE(has(run.output,
                  "Error: writing marivolt.txt failed: No space left on device. Enter 1 for new "
                  "run:"))
      << run.output;
  EXPECT_FALSE(has(run.output, "ReportFile="));
  EXPECT_TRUE(run.output.ends_with("Entered 3\nExit MARIVOLT.\n"));
}

// Magnitude -30 at 1000 light-years (about 307 parsecs) means an absolute magnitude near -37.4.
// The Sun is near +4.8, so the star is some 42 magnitudes, or about 1e17 times, brighter.
TEST(DialogueRun, TheLuminosityLimitEndsTheProgramWithTheReportWrittenSoFar) {
  const ProgramRun run =
      runprogram(answers({"2", "1", "1000", "Beacon", "0", "-30", "2", "B", "0", "8", "1", "1"}));
  // The program ends inside the scan, so the last 1, meant for the new-run question, is not used.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has(run.output, "!Error!\nL/Lsun = ")) << run.output;
  EXPECT_TRUE(run.output.ends_with("May cause numeric exception! -> EXIT MARIVOLT.\n"))
      << run.output.substr(run.output.size() - 300);
  EXPECT_FALSE(has(run.output, "ReportFile="));
  ASSERT_TRUE(run.hasreport);
  EXPECT_TRUE(run.report.starts_with("MARIVOLT Stellar Distance Scanner\nStarname=Beacon,"));
  // The heading of model 0 is on disk, but model 1 and the summary are not: the limit strikes in
  // the first step, and what was written before it is kept.
  EXPECT_TRUE(has(run.report, "\nMARIVOLT Model=0: Starname=Beacon. "));
  EXPECT_FALSE(has(run.report, "MARIVOLT Model=1:"));
  EXPECT_FALSE(has(run.report, "DEPTH SCAN SUMMARY"));
}

TEST(DialogueRun, EndOfInputAtAnyQuestionOfTheDialogueEndsWithStatusOne) {
  struct Case {
    // Answers up to, but not including, the question under test.
    std::string input;
    const char* lastprompt;
  };
  // Shared beginnings: name stops at the star name question, and star goes on through the
  // magnitude to the choice between temperature and type.
  const std::string name = answers({"2", "1", "8.7"});
  const std::string star = name + answers({"Sun", "0", "-26.74"});
  // One row stops at a question asked again after a refused 0. The chemistry rows enter 5770 as a
  // temperature, which skips the letter, number and class questions. Their prompts show limits
  // worked from earlier answers: with X = 0.7, Y must stay below 0.3.
  const Case cases[] = {
      {answers({"2"}), "        +- 0.1% around this nominal distance for focus in 20 steps: "},
      {answers({"2", "1"}), "Enter floating-point distance in light-years: "},
      {answers({"2", "2"}), "Enter floating-point distance in parsecs: "},
      {answers({"2", "3"}), "Enter floating-point parallax in arc-seconds: "},
      {answers({"2", "4"}), "Enter floating-point distance in AU: "},
      {answers({"2", "6"}), "Enter nominal floating-point distance in light-years: "},
      {answers({"2", "1", "0"}), "Enter floating-point distance in light-years: "},
      {name, "Enter star name < 50 chars: "},
      {name + answers({"Sun"}), "        [Central density = 5.99071 x avg_density.]: "},
      {name + answers({"Sun", "0"}), "Enter floating-point visual magnitude m : "},
      {star, "      2 to enter the spectral type specifying T_surface: "},
      {star + answers({"1"}), "Enter floating-point surface temp in degrees K: "},
      {star + answers({"2"}), "Enter single-char code value for spectral type O,B,A,F,G,K or M:"},
      {star + answers({"2", "G"}), "Enter floating-point value for the type [3.0 for A3, ect.]: "},
      {star + answers({"2", "G", "2"}),
       "      8 for regular [dwarf V] class or if class is unknown: "},
      {star + answers({"2", "G", "2", "8"}),
       "       5 Clayton Sun chemistry X=0.5976, Y=.3825, Z=.0199 : "},
      {star + answers({"1", "5770", "3"}),
       "Enter 0 < X < 1.0 abundance by weight of hydrogen, X: "},
      {star + answers({"1", "5770", "3", "0.7"}),
       "Enter 0.0 < Y < 0.300000 abundance by weight of helium, Y: "},
      {star + answers({"1", "5770", "3", "0.7", "0.28"}),
       "Enter CNO abundance, typically 0.0089087 < Z = 0.020000 : "},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runprogram(c.input);
    EXPECT_EQ(run.status, 1) << c.input;
    // The prompt must be directly followed by the end-of-input lines, which proves that the
    // program stopped at this question and not at an earlier or later one.
    EXPECT_TRUE(run.output.ends_with(std::string(c.lastprompt) + kEndOfInput))
        << c.input << "\n"
        << run.output.substr(run.output.size() > 300 ? run.output.size() - 300 : 0);
    EXPECT_FALSE(run.hasreport) << c.input;  // no report before the star is complete
  }
}

TEST(DialogueRun, AReportThatCannotBeOpenedIsSaidAndTheMenuComesBack) {
  // A directory with the report's name makes the open itself fail. The new-run question is then
  // not asked, so a single 3 is enough: it goes straight to the menu.
  const ProgramRun run = runprogram(kSirius + answers({"3"}), [](const std::string& dir) {
    std::filesystem::create_directory(dir + "/marivolt.txt");
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(has(run.output,
                  "\nStellar model entered.\n"
                  "Error: cannot open marivolt.txt for writing: Is a directory.\n"))
      << run.output;
  // The report is opened before the scan starts, so a failed open means no step is computed or
  // printed.
  EXPECT_FALSE(has(run.output, "STELLAR DEPTH SCAN"));
  EXPECT_FALSE(has(run.output, kNewRun));
  // The menu's introduction follows at once, and takes the next answer.
  const std::size_t error = run.output.find("Error: cannot open");
  // The same introduction is printed when the program starts, so the search begins at the error to
  // find the second showing.
  EXPECT_TRUE(has(run.output.substr(error),
                  "Basic results for the model you define are written to marivolt.txt.\n"));
  EXPECT_TRUE(run.output.ends_with("Entered 3\nExit MARIVOLT.\n"));
}

}  // namespace
}  // namespace marivolt
