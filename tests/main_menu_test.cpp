// The program shell end to end: introduction, sample-star table and menu, choice handling,
// end of input, and inputs that must neither hang nor crash the program.
#include "dialogue/main_menu.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <regex>
#include <string>

#include "support/run_program.hpp"
#include "support/transcript.hpp"

namespace marivolt::testing {
namespace {

Transcript invalid(int choice) {
  return entered(choice) + text(kInvalidChoice);
}

std::string firstline(const std::string& output, std::size_t skip = 0) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < skip && start != std::string::npos; ++i) {
    start = output.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  const std::size_t end = output.find('\n', start);
  return end == std::string::npos ? output.substr(start) : output.substr(start, end - start);
}

TEST(MainMenu, PrintsIntroductionTableAndMenuThenExits) {
  const ProgramRun run = runprogram("3\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(matches(run.output, menu() + text(kExit)));
  EXPECT_FALSE(run.hasreport);
}

TEST(MainMenu, BannerCarriesBuildDateAndTimeAndContactLineFollows) {
  const std::string output = runinprocess("3\n");
  const std::string banner = firstline(output);
  // __DATE__ and __TIME__ as the compiler writes them: "Mmm dd yyyy hh:mm:ss".
  const std::regex shape(
      "MARIVOLT .*[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}.*");
  EXPECT_TRUE(std::regex_match(banner, shape)) << banner;
  EXPECT_FALSE(firstline(output, 1).empty()) << "the contact line";
}

TEST(MainMenu, AnswersThatChooseExit) {
  for (const char* answer : {"3", "3.7", "3xyz", "+3", "3e0", "30e-1"}) {
    int status = -1;
    const std::string output = runinprocess(std::string(answer) + "\n", &status);
    EXPECT_TRUE(matches(output, menu() + text(kExit))) << answer;
    EXPECT_EQ(status, 0) << answer;
  }
}

TEST(MainMenu, InvalidChoicesEchoAndShowTheMenuAgainOnTheSameLine) {
  struct Case {
    const char* answer;
    int echoed;
  };
  const Case cases[] = {
      {"0", 0},
      {"6", 6},
      {"-1", -1},
      {"-0.5", 0},
      {"abc", 0},
      {"-3", -3},
      {"32767", 32767},
      {"-32768", -32768},
      // Outside the 16-bit range: no wrap-around to 2 or 5.
      {"65538", 0},
      {"65541", 0},
      {"1e999", 0},
      {"inf", 0},
      {"nan", 0},
      {"0x4", 0},
  };
  for (const Case& c : cases) {
    const std::string output = runinprocess(std::string(c.answer) + "\n3\n");
    EXPECT_TRUE(matches(output, menu() + invalid(c.echoed) + menu() + text(kExit))) << c.answer;
    // The message ends without a newline, so the banner follows on the same line.
    EXPECT_NE(output.find(kInvalidChoice + firstline(output) + "\n"), std::string::npos)
        << c.answer;
  }
}

TEST(MainMenu, ChoiceFiveOpensSpectralDataAlthoughTheMenuDoesNotOfferIt) {
  const std::string output = runinprocess("5\nx\n3\n");
  EXPECT_TRUE(matches(
      output, menu() + entered(5) + screens({Screen::spectraldata}) + menu() + text(kExit)));
}

TEST(MainMenu, AnswersTypedAheadOnOneLineServeTheFollowingQuestions) {
  // The pending 3 answers the spectral type screen, not the menu.
  const std::string output = runinprocess("4 3\n3\n");
  EXPECT_TRUE(
      matches(output, menu() + entered(4) + screens({Screen::tsurf}) + menu() + text(kExit)));
  // Empty lines and blanks are no answers.
  EXPECT_TRUE(matches(runinprocess("\n\n   \t\n4\n\n\n3   3\n"),
                      menu() + entered(4) + screens({Screen::tsurf}) + menu() + text(kExit)));
}

TEST(MainMenu, ChoiceTwoReturnsOrEndsCleanly) {
  // Only that the model dialogue is entered and the run ends in an orderly way: its own
  // questions belong to its own tests.
  const ProgramRun run = runprogram("2\n");
  EXPECT_TRUE(matches(run.output, menu() + entered(2), false));
  EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
  EXPECT_TRUE(run.output.ends_with(kEndOfInput)) << run.output.substr(run.output.size() - 80);
}

TEST(MainMenu, EndOfInputAtTheMenuEndsWithStatusZero) {
  for (const char* input : {"", "\n", "   \n\t\n", "0\n", "7 -2 abc"}) {
    const ProgramRun run = runprogram(input);
    EXPECT_EQ(run.status, 0) << '"' << input << '"';
    EXPECT_TRUE(run.output.ends_with("temp.: " + kEndOfInput)) << '"' << input << '"';
  }
  EXPECT_TRUE(matches(runprogram("").output, menu() + text(kEndOfInput)));
  EXPECT_TRUE(matches(runprogram("0").output, menu() + invalid(0) + menu() + text(kEndOfInput)));
}

TEST(MainMenu, CarriageReturnLineEndsAreWhiteSpace) {
  const ProgramRun run = runprogram("1\r\n2\r\n3\r\n3\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(matches(run.output, menu() + entered(1) +
                                      screens({Screen::listmainseq, Screen::neareststars}) +
                                      menu() + text(kExit)));
}

TEST(MainMenu, SurvivesHugeTokensNulBytesAndBinaryNoise) {
  {
    const ProgramRun run = runprogram(std::string(1 << 20, 'x') + " 3\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(matches(run.output, menu() + invalid(0) + menu() + text(kExit)));
  }
  {
    // Only the first 49 characters count: "1xxx..." chooses the sample stars.
    const ProgramRun run =
        runprogram("1" + std::string(1 << 20, 'x') + "\n" + std::string(1 << 20, '7') + "\n3\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(matches(
        run.output, menu() + entered(1) + screens({Screen::listmainseq}) + menu() + text(kExit)));
  }
  {
    // A NUL byte is part of a token, not white space, and not part of a number.
    const ProgramRun run = runprogram(std::string("\0\0 4\0 \0003\n3", 10));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(matches(run.output, menu() + invalid(0) + menu() + entered(4) +
                                        screens({Screen::tsurf}) + menu() + text(kExit)));
  }
  {
    // Random bytes, NUL included, read through to their end. The digits 2 and 3 are left out
    // so that no token starts the model dialogue or exits (every number from 2 up to 4 is
    // written with a leading significant digit 2 or 3).
    std::mt19937 random(20240601u);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string noise;
    while (noise.size() < 256 * 1024) {
      const char c = static_cast<char>(byte(random));
      if (c != '2' && c != '3') noise.push_back(c);
    }
    ASSERT_NE(noise.find('\0'), std::string::npos);
    const ProgramRun run = runprogram(noise);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(matches(run.output, menu(), false));
    EXPECT_TRUE(run.output.ends_with(kEndOfInput));
  }
}

// Reads from `fd` until the text read so far ends with `tail`, for at most ten seconds.
bool readuntil(int fd, std::string& seen, const std::string& tail) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!seen.ends_with(tail)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

TEST(MainMenu, EveryPromptIsVisibleThroughAPipeBeforeTheAnswerIsTyped) {
  // A program that dies early must fail the test, not kill it with SIGPIPE.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  int toprogram[2];
  int fromprogram[2];
  ASSERT_EQ(pipe(toprogram), 0);
  ASSERT_EQ(pipe(fromprogram), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(toprogram[0], 0);
    dup2(fromprogram[1], 1);
    close(toprogram[0]);
    close(toprogram[1]);
    close(fromprogram[0]);
    close(fromprogram[1]);
    execl(MARIVOLT_EXE, MARIVOLT_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toprogram[0]);
  close(fromprogram[1]);
  const int in = toprogram[1];
  const int out = fromprogram[0];
  const std::string menuprompt = "4 to view spectral-type vs. temp.: ";
  // Each prompt must arrive while the program waits for the answer that follows it.
  const std::pair<std::string, const char*> steps[] = {
      {menuprompt, "4\n"},
      {"ENTER 3 -> main menu, 5 -> more spectral data:", "3\n"},
      {menuprompt, "3\n"},
  };
  std::string seen;
  bool answered = true;
  for (const auto& [prompt, answer] : steps) {
    answered = readuntil(out, seen, prompt) &&
               write(in, answer, std::char_traits<char>::length(answer)) > 0;
    if (!answered) break;
  }
  EXPECT_TRUE(answered) << "waited in vain for a prompt after: \""
                        << seen.substr(seen.size() < 120 ? 0 : seen.size() - 120) << "\"";
  close(in);
  if (answered) {
    EXPECT_TRUE(readuntil(out, seen, "Exit MARIVOLT.\n"));
  }
  close(out);
  if (!answered) kill(child, SIGKILL);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  if (answered) {
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace marivolt::testing
