// Input that must not hurt: whatever arrives on the console, the program ends by itself with
// status 0 or 1, and a run that reaches the scan leaves a complete report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace marivolt {
namespace {

using testing::ProgramRun;
using testing::runprogram;

// The length check must come first: for a text shorter than the tail the unsigned subtraction
// would wrap to a huge position and compare would throw.
bool endswith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The separator follows every token, the last one too: the first two Sirius answers with "\n" give
// "2\n1\n", and a count of 0 gives an empty input. The count must not exceed the number of tokens.
std::string joined(const std::vector<std::string>& tokens, std::size_t count, const char* sep) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += tokens[i] + sep;
  return text;
}

// The complete report ends with the twentieth summary entry.
bool completereport(const ProgramRun& run) {
  // The search for nan covers the whole report, so a star name containing those letters would make
  // a good report count as incomplete.
  return run.hasreport && run.report.find("\n DEPTH SCAN SUMMARY\n\n") != std::string::npos &&
         run.report.find(" 19) ") != std::string::npos &&
         run.report.find("nan") == std::string::npos;
}

// Thirteen answers in the order the program asks for them: 2 at the main menu opens the star
// dialogue, and the final 3 leaves the program. The test below relies on these positions, so an
// added or removed answer shifts its limits.
const std::vector<std::string> kSirius = {"2", "1", "8.7", "Sirius_CMa", "0", "-1.42", "2",
                                          "A", "1", "8",   "1",          "1", "3"};

TEST(HostileInput, EveryQuestionCutOffByEndOfInputEndsWithItsStatus) {
  // Tokens answered before the input ends: the question that finds nothing decides the status.
  for (std::size_t answered = 0; answered <= kSirius.size(); ++answered) {
    const ProgramRun run = runprogram(joined(kSirius, answered, "\n"));
    // With no answers the input ends at the main menu, status 0. After 1 to 10 answers it ends
    // inside the dialogue, status 1. The eleventh completes the dialogue, so from there on the
    // status is 0 again.
    const bool indialogue = answered >= 1 && answered <= 10;
    EXPECT_EQ(run.status, indialogue ? 1 : 0) << answered << " answers";
    const bool cutoff = answered < kSirius.size();
    EXPECT_TRUE(
        endswith(run.output, cutoff ? "\nEnd of input.\nExit MARIVOLT.\n" : "\nExit MARIVOLT.\n"))
        << answered;
    if (answered >= 11) {
      EXPECT_TRUE(completereport(run)) << answered;
    }
  }
}

TEST(HostileInput, NoiseHugeTokensAndOddNumbersEndNormally) {
  struct Case {
    const char* what;
    std::string input;
    int status;
  };
  std::string noise;
  // 73 is odd, so the sequence 11, 84, 157 and so on passes through all 256 byte values before
  // repeating. The 4096 bytes are sixteen such rounds, the same on every run.
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 73 + 11) % 256));
  // The length is given because a string built from the bare literal would stop at its first NUL
  // and be empty.
  const std::string nuls("\0\0\0 3\0 \0", 8);
  // Refused numbers are followed by a usable one for the same question, so the run can go on.
  // Among the menu choices, 65538 would become 2 if it wrapped to 16 bits, and 1e999 is beyond the
  // range of a double.
  const std::vector<Case> cases = {
      {"empty input", "", 0},
      {"binary noise", noise, 0},
      {"NUL bytes", nuls, 0},
      {"1 MB token at the menu", std::string(1 << 20, '7') + "\n3\n", 0},
      {"1 MB token as the star name",
       "2\n1\n8.7\n" + std::string(1 << 20, 'n') + "\n0\n-1.42\n2\nA\n1\n8\n1\n1\n3\n", 0},
      {"menu choices that do not fit", "65538\n-32769\n1e999\n-1e999\nnan\ninf\n3\n", 0},
      {"infinite distance and magnitude refused",
       "2\n1\n1e999\n-1e999\n8.7\nS\n0\n1e999\n-1e999\n-1.42\n2\nA\n1\n8\n1\n1\n3\n", 0},
      {"numbers with many digits",
       "2\n1\n8.70000000000000000000000000000000000000000000000000000001\nS\n0\n"
       "-1.4200000000000000000000000000000000000000000000000000000\n2\nA\n"
       "1.00000000000000000000000000000000000000000000000000000000\n8\n1\n1\n3\n",
       0},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runprogram(c.input);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_TRUE(endswith(run.output, "Exit MARIVOLT.\n")) << c.what;
  }
}

TEST(HostileInput, CrlfLineEndsGiveTheSameReportAsPlainOnes) {
  const ProgramRun plain = runprogram(joined(kSirius, kSirius.size(), "\n"));
  const ProgramRun crlf = runprogram(joined(kSirius, kSirius.size(), "\r\n"));
  EXPECT_EQ(crlf.status, 0);
  // Without this check two runs that both failed to write a report could compare equal and pass.
  ASSERT_TRUE(completereport(plain));
  EXPECT_EQ(crlf.report, plain.report);
}

TEST(HostileInput, AbsurdStarsAndEdgeCompositionsEndNormally) {
  struct Case {
    const char* what;
    std::string input;
    bool complete;  // otherwise the luminosity limit ends the run
  };
  // Star by temperature (5770 K) at 10 ly, structure given, chemistry answers last.
  const auto star = [](const char* magnitude, const char* structure, const char* chemistry) {
    return std::string("2\n1\n10\nAbsurd\n") + structure + "\n" + magnitude + "\n1\n5770\n" +
           chemistry + "\n1\n3\n";
  };
  // Magnitudes run backwards: 5 less means 100 times brighter. At the same distance -30 is 34.8
  // below the 4.8 used further down, about 8e13 times brighter, and that is the one case expected
  // to stop. Chemistry 3 is followed by three numbers, which is why those strings span several
  // lines.
  const std::vector<Case> cases = {
      {"magnitude +30", star("30", "0", "1"), true},
      {"magnitude +30, n = 3.5", star("30", "2", "1"), true},
      {"magnitude -30", star("-30", "0", "1"), false},
      {"X = 0", star("4.8", "0", "3\n0\n0.9\n0.05"), true},
      {"X = 1", star("4.8", "0", "3\n1\n0\n0"), true},
      {"Y = 0", star("4.8", "1", "3\n0.9\n0\n0.05"), true},
      {"X = 0, Y = 0", star("4.8", "2", "3\n0\n0\n1"), true},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runprogram(c.input);
    if (c.complete) {
      EXPECT_EQ(run.status, 0) << c.what;
      EXPECT_TRUE(completereport(run)) << c.what;
    } else {
      EXPECT_EQ(run.status, 1) << c.what;
      // A run stopped by the limit still leaves a report, but it ends with the notice checked
      // next.
      ASSERT_TRUE(run.hasreport) << c.what;
      EXPECT_TRUE(endswith(run.report, "without bolometric correction.\n")) << c.what;
      EXPECT_TRUE(endswith(run.output, "May cause numeric exception! -> EXIT MARIVOLT.\n"))
          << c.what;
    }
  }
}

}  // namespace
}  // namespace marivolt
