// Whole model dialogues through the built executable, each in a temporary directory of its own:
// the console lines that matter, the report file and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/run_program.hpp"

namespace marivolt {
namespace {

using testing::ProgramRun;
using testing::runprogram;

// One answer per line, as a user would type them.
std::string answers(std::initializer_list<const char*> tokens) {
  std::string text;
  for (const char* token : tokens) text += std::string(token) + "\n";
  return text;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr const char* kEndOfInput = "\nEnd of input.\nExit MARIVOLT.\n";
constexpr const char* kNewRun = "Enter 1 for new run:";

// The typical run: Sirius at 8.7 light-years, structure 0, m -1.42, A1 dwarf, chemistry 1.
const std::string kSirius =
    answers({"2", "1", "8.7", "Sirius_CMa", "0", "-1.42", "2", "A", "1", "8", "1"});

TEST(DialogueRun, EndOfInputAtAnyQuestionOfTheDialogueEndsWithStatusOne) {
  struct Case {
    std::string input;
    const char* lastprompt;
  };
  const std::string name = answers({"2", "1", "8.7"});
  const std::string star = name + answers({"Sun", "0", "-26.74"});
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
    EXPECT_TRUE(run.output.ends_with(std::string(c.lastprompt) + kEndOfInput))
        << c.input << "\n"
        << run.output.substr(run.output.size() > 300 ? run.output.size() - 300 : 0);
    EXPECT_FALSE(run.hasreport) << c.input;  // no report before the star is complete
  }
}

TEST(DialogueRun, AReportThatCannotBeOpenedIsSaidAndTheMenuComesBack) {
  const ProgramRun run = runprogram(kSirius + answers({"3"}), [](const std::string& dir) {
    std::filesystem::create_directory(dir + "/marivolt.txt");
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(has(run.output,
                  "\nStellar model entered.\n"
                  "Error: cannot open marivolt.txt for writing: Is a directory.\n"))
      << run.output;
  EXPECT_FALSE(has(run.output, "STELLAR DEPTH SCAN"));
  EXPECT_FALSE(has(run.output, kNewRun));
  // The menu's introduction follows at once, and takes the next answer.
  const std::size_t error = run.output.find("Error: cannot open");
  EXPECT_TRUE(has(run.output.substr(error),
                  "Basic results for the model you define are written to marivolt.txt.\n"));
  EXPECT_TRUE(run.output.ends_with("Entered 3\nExit MARIVOLT.\n"));
}

}  // namespace
}  // namespace marivolt
