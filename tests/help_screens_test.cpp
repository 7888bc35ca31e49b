// The reference screens end to end: their text, the way their choices chain them together and
// unwind to the main menu, and the end of input while one of them waits for an answer.
#include "dialogue/help/help_screens.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "dialogue/entry_state.hpp"
#include "dialogue/main_menu.hpp"
#include "support/run_program.hpp"
#include "support/transcript.hpp"

namespace marivolt::testing {
namespace {

constexpr Screen T = Screen::tsurf;
constexpr Screen S = Screen::spectraldata;
constexpr Screen L = Screen::listmainseq;
constexpr Screen B = Screen::brighteststars;
constexpr Screen C = Screen::morebrighteststars;
constexpr Screen N = Screen::neareststars;
constexpr Screen R = Screen::morehelp;
constexpr Screen W = Screen::whitedwarfs;

std::string describe(const std::vector<Screen>& chain) {
  std::string names;
  for (Screen screen : chain)
    names += std::string(names.empty() ? "" : " -> ") + screenname(screen);
  return names;
}

// One trip from the main menu into the screens and back: the menu choice, the answers given
// at the screens, and the screens that must appear, in order.
struct Trip {
  int menuchoice;
  const char* answers;
  std::vector<Screen> chain;
};

void expecttrips(const std::vector<Trip>& trips) {
  for (const Trip& trip : trips) {
    const std::string input = std::to_string(trip.menuchoice) + "\n" + trip.answers + "\n3\n";
    int status = -1;
    const std::string output = runinprocess(input, &status);
    EXPECT_TRUE(matches(
        output, menu() + entered(trip.menuchoice) + screens(trip.chain) + menu() + text(kExit)))
        << "answers \"" << trip.menuchoice << " " << trip.answers << "\", screens "
        << describe(trip.chain);
    EXPECT_EQ(status, 0);
  }
}

TEST(HelpScreens, ChoicesOpenTheListedScreensAndEveryOtherChoiceReturnsToTheMenu) {
  expecttrips({
      // Spectral types and temperatures: 5 only.
      {4, "5 0", {T, S}},
      {4, "3", {T}},
      {4, "1", {T}},
      {4, "4", {T}},
      {4, "6", {T}},
      // Spectral data: nothing.
      {5, "3", {S}},
      {5, "1", {S}},
      {5, "5", {S}},
      // Sample stars: 1, 2, 4 and the unoffered 5.
      {1, "1 3", {L, B}},
      {1, "2 3", {L, N}},
      {1, "4 3", {L, R}},
      {1, "5 3", {L, S}},
      {1, "3", {L}},
      {1, "6", {L}},
      {1, "0", {L}},
      {1, "-1", {L}},
      // Brightest stars: 1 (continuation), 2 and the unoffered 4 and 5.
      {1, "1 2 3", {L, B, N}},
      {1, "1 4 3", {L, B, R}},
      {1, "1 5 3", {L, B, S}},
      {1, "1 6", {L, B}},
      {1, "1 -1", {L, B}},
      // Nearest stars: 1, 2, 4 and the unoffered 5.
      {1, "2 1 3", {L, N, B}},
      {1, "2 2 3", {L, N, L}},
      {1, "2 4 3", {L, N, R}},
      {1, "2 5 3", {L, N, S}},
      {1, "2 3", {L, N}},
      {1, "2 6", {L, N}},
      // References: 1, 2, 4, 5 and 6.
      {1, "4 1 3", {L, R, B}},
      {1, "4 2 3", {L, R, N}},
      {1, "4 4 3", {L, R, T}},
      {1, "4 5 3", {L, R, S}},
      {1, "4 6 3", {L, R, W}},
      {1, "4 3", {L, R}},
      {1, "4 7", {L, R}},
      // White dwarfs: 1, 2, 4, 5 and 6, in an order of their own.
      {1, "4 6 1 3", {L, R, W, B}},
      {1, "4 6 2 3", {L, R, W, L}},
      {1, "4 6 4 3", {L, R, W, R}},
      {1, "4 6 5 3", {L, R, W, N}},
      {1, "4 6 6 3", {L, R, W, S}},
      {1, "4 6 3", {L, R, W}},
      {1, "4 6 7", {L, R, W}},
      {1, "4 6 0", {L, R, W}},
  });
}

TEST(HelpScreens, ChainsRunThroughSeveralScreensAndRevisitThem) {
  expecttrips({
      // References -> spectral types -> spectral data -> back to the menu.
      {1, "4 4 5 9", {L, R, T, S}},
      {1, "2 2 2 2 1 2 4 6 4 4 5 0", {L, N, L, N, L, B, N, R, W, R, T, S}},
      {1, "4 6 1 2 2 4 1 1 5", {L, R, W, B, N, L, R, B, C}},
  });
}

TEST(HelpScreens, BrightestStarsContinuationReadsOneAnswerThatIsNotUsed) {
  expecttrips({
      {1, "1 1 3", {L, B, C}},
      {1, "1 1 x", {L, B, C}},
      // Answers that would open a screen anywhere else open nothing here; the menu gets the 3.
      {1, "1 1 1", {L, B, C}},
      {1, "1 1 4", {L, B, C}},
      {1, "1 1 5", {L, B, C}},
      {1, "2 1 1 2", {L, N, B, C}},
  });
}

TEST(HelpScreens, AnswersAreNumbersTruncatedTowardZero) {
  expecttrips({
      {1, "1.9 3", {L, B}},
      {1, "2abc 3", {L, N}},
      {1, "+2 3", {L, N}},
      {1, "4.99 3", {L, R}},
      {1, "0.5e1 3", {L, S}},
      {1, "-0.5", {L}},
      {1, "-1.9", {L}},
      // Outside the 16-bit range: no wrap-around to 2 or 5.
      {1, "65538", {L}},
      {1, "65541", {L}},
      {1, "1e999", {L}},
      {1, "inf", {L}},
      {4, "0x5", {T}},
      {4, "5e 0", {T, S}},
  });
}

TEST(HelpScreens, NonNumericAnswerReturnsToTheMenuFromEveryScreen) {
  expecttrips({
      {4, "x", {T}},
      {5, "x", {S}},
      {1, "x", {L}},
      {1, "1 x", {L, B}},
      {1, "1 1 x", {L, B, C}},
      {1, "2 x", {L, N}},
      {1, "4 x", {L, R}},
      {1, "4 6 x", {L, R, W}},
  });
}

TEST(HelpScreens, EachEntryPointStartsItsOwnChain) {
  struct Case {
    void (*entry)(Console&);
    Screen screen;
  };
  const Case cases[] = {
      {tsurf, T},        {spectraldata, S}, {listmainseq, L}, {brighteststars, B},
      {neareststars, N}, {morehelp, R},     {whitedwarfs, W},
  };
  for (const Case& c : cases) {
    std::istringstream in("x 3");
    std::ostringstream out;
    Console console(in, out);
    c.entry(console);
    EXPECT_TRUE(matches(out.str(), screentext(c.screen))) << screenname(c.screen);
    EXPECT_EQ(console.readtoken(), "3") << "the screen read exactly one answer";
  }
}

TEST(HelpScreens, EndOfInputInAScreenEndsTheProgramWithStatusZero) {
  struct Case {
    int menuchoice;
    const char* answers;
    std::vector<Screen> chain;
  };
  const Case cases[] = {
      {4, "", {T}},
      {5, "", {S}},
      {1, "", {L}},
      {1, "1", {L, B}},
      {1, "1 1\n\n", {L, B, C}},
      {1, "2", {L, N}},
      {1, "4", {L, R}},
      {1, "4 6 \r\n", {L, R, W}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runprogram(std::to_string(c.menuchoice) + " " + c.answers);
    EXPECT_EQ(run.status, 0) << describe(c.chain);
    EXPECT_TRUE(
        matches(run.output, menu() + entered(c.menuchoice) + screens(c.chain) + text(kEndOfInput)))
        << describe(c.chain);
  }
}

// Counts what is written and keeps the last few kilobytes.
class TailBuffer : public std::streambuf {
 public:
  std::size_t count = 0;
  std::string tail;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    count += static_cast<std::size_t>(n);
    tail.append(s, static_cast<std::size_t>(n));
    if (tail.size() > 16384) tail.erase(0, tail.size() - 4096);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      xsputn(&ch, 1);
    }
    return traits_type::not_eof(c);
  }
};

TEST(HelpScreens, LongWalksBetweenScreensDoNotGrowTheStack) {
  // Screens opening screens as nested calls would need one frame per screen shown here.
  constexpr int kVisits = 300000;
  std::string input = "1";
  for (int i = 0; i < kVisits; ++i) input += " 2";
  input += " x 3\n";
  std::istringstream in(input);
  TailBuffer buffer;
  std::ostream out(&buffer);
  Console console(in, out);
  EntryState state;
  EXPECT_EQ(runmarivolt(console, state), 0);
  // An even number of 2s leaves the walk on the sample stars, whose x returns to the menu.
  EXPECT_TRUE(buffer.tail.ends_with(kMenuText + kExit));
  EXPECT_NE(buffer.tail.rfind(kListMainSeqText + "MARIVOLT"), std::string::npos);
  EXPECT_GT(buffer.count, kVisits / 2 * (kListMainSeqText.size() + kNearestStarsText.size()));
}

std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

std::string screenoutput(void (*entry)(Console&)) {
  std::istringstream in("x");
  std::ostringstream out;
  Console console(in, out);
  entry(console);
  return out.str();
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(HelpScreens, ReferenceListNumbersElevenReferencesOnSixteenLines) {
  const std::vector<std::string> lines = linesof(screenoutput(morehelp));
  ASSERT_EQ(lines.size(), 1u + 16u + 4u + 2u + 2u);
  std::vector<std::string> references;
  for (std::size_t i = 1; i <= 16; ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("[")) {
      const std::string number = "[" + std::to_string(references.size() + 1) + "] ";
      EXPECT_TRUE(line.starts_with(number)) << "line " << i << ": " << line;
      references.push_back(line);
    } else {
      // A reference that runs on to a second line is indented under its first.
      EXPECT_TRUE(line.starts_with("    ")) << "line " << i << ": " << line;
      ASSERT_FALSE(references.empty());
      references.back() += " " + line;
    }
  }
  ASSERT_EQ(references.size(), 11u);
  const auto hasyear = [](const std::string& reference) {
    for (std::size_t i = 0; i + 4 <= reference.size(); ++i)
      if (std::all_of(reference.begin() + i, reference.begin() + i + 4,
                      [](unsigned char c) { return std::isdigit(c); }))
        return true;
    return false;
  };
  // Seven published books, each with its year.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_TRUE(hasyear(references[i])) << references[i];
  for (std::size_t i = 7; i < 9; ++i)
    EXPECT_NE(references[i].find("MARIVOLT team"), std::string::npos) << references[i];
  for (std::size_t i = 9; i < 11; ++i)
    EXPECT_NE(references[i].find("https://"), std::string::npos) << references[i];
  for (std::size_t i = 17; i <= 20; ++i) EXPECT_FALSE(lines[i].empty()) << "line " << i;
  EXPECT_TRUE(lines[21].empty() && lines[22].empty());
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

TEST(HelpScreens, HeadingsNameTheirScreensAndSources) {
  const std::string spectral = linesof(screenoutput(spectraldata)).front();
  EXPECT_NE(lower(spectral).find("spectral data"), std::string::npos) << spectral;
  EXPECT_NE(spectral.find("Harvard classification"), std::string::npos) << spectral;
  const std::string dwarfs = linesof(screenoutput(whitedwarfs)).front();
  EXPECT_NE(lower(dwarfs).find("white dwarf"), std::string::npos) << dwarfs;
  EXPECT_NE(lower(dwarfs).find("handbook"), std::string::npos) << dwarfs;
  for (void (*entry)(Console&) : {spectraldata, whitedwarfs})
    for (const std::string& line : linesof(screenoutput(entry))) EXPECT_LE(line.size(), 79u);
}

}  // namespace
}  // namespace marivolt::testing
