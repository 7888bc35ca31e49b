// The start of the model dialogue and the distance menu, driven in-process through a console on
// string streams. Expected figures are worked by hand from the unit relations (3.26 ly per pc,
// 9.46e15 m per ly, 1.496e11 m per AU, pi taken as 3.14159).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/program_exit.hpp"
#include "dialogue/distance_entry.hpp"

namespace marivolt {
namespace {

// Runs the distance stage on `input` and returns what it printed.
std::string enterdistance(const std::string& input, EntryState& s) {
  // EntryState comes in by reference, so a caller can preset fields and inspect them afterwards.
  // An exception from the stage would skip the return and lose the text, so inputs here must end
  // in an accepted distance.
  std::istringstream in(input);
  std::ostringstream out;
  Console console(in, out);
  distanceentry(console, s);
  return out.str();
}

// Counts the places where the part starts. The search resumes one character after each hit, so
// overlapping matches count separately.
int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

constexpr const char* kMenuTitle =
    "\nDEPTH SCAN DISTANCE ENTRY -  1 AU to SUN, 8.7 LY to Sirius.\n";
// The menu ends in a colon and a space with no newline, so whatever answers the choice follows
// directly on this line.
constexpr const char* kMenuEnd =
    "        +- 0.1% around this nominal distance for focus in 20 steps: ";

// Input is empty and the comparison covers the whole output, so one extra character or an
// end-of-input message would fail it.
TEST(StartDialogue, Introduces) {
  EntryState s;
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  startdialogue(console);
  EXPECT_EQ(out.str(),
            "\nMAIN SEQUENCE BATCH MODELING VARIABLE INPUT for 1 star.\n"
            "The output report file marivolt.txt is in same directory as MARIVOLT.\n"
            "Model=0. MARIVOLT computes distance-displaced models.\n"
            "This section enters The distance [or parallax], The name\n"
            "of the star as one word, The ZAMS polytropic structure n=3.0,\n"
            "The visual magnitude m, The spectral type,[or surface temperature],\n"
            "The Clayton-Aller-1961 Pop.I chemistry or alternative.\n");
}

TEST(DistanceEntry, ShowsTheWholeMenuAndEchoesTheTokenAsTyped) {
  EntryState s;
  // The leading digit of 7abc selects option 7, while the echo keeps the letters. The second
  // token, 10, answers the distance prompt.
  const std::string out = enterdistance("7abc 10", s);
  EXPECT_EQ(out.find(kMenuTitle), 0u);
  EXPECT_NE(out.find("Fine scanning options -> +- 1 percent, \n"), std::string::npos);
  EXPECT_NE(
      out.find(std::string(kMenuEnd) + "\nEntered 7abc.\n"
                                       "Enter nominal floating-point distance in light-years: "),
      std::string::npos);
  // Exact comparison works because light-years are stored as entered, without conversion.
  EXPECT_EQ(s.lightyears, 10.0);
  EXPECT_EQ(s.scanscale, 8.0);
  EXPECT_EQ(s.percent, 40.0);
}

TEST(DistanceEntry, ConvertsEveryOptionWithTheTruncatedConstants) {
  struct Case {
    const char* input;
    double lightyears, scanscale, percent;
    const char* lines;  // everything after the light-years, parsec, parallax or AU prompt
  };
  // In these rows percent is five times scanscale, for example 8.0 with 40. The last row shows
  // that the fraction of a choice is dropped: 9.9 behaves as option 9.
  const Case cases[] = {
      {"1 8.7", 8.7, 1, 5,
       "\nEntered 8.700000e+00 light-years,\n"
       "          2.668712e+00 parsecs,\n"
       "          8.230200e+16 meters,\n"
       "          3.749270e-01 arc-seconds of parallax for model=0.\n"},
      {"2 1", 3.26, 1, 5,
       "\nEntered 1.000000e+00 parsecs.\n"
       "        3.260000e+00 light-years,\n"
       "        3.083960e+16 meters,\n"
       "        1.000572e+00 arc-seconds of parallax for model=0.\n"},
      {"3 1", 3.26186481, 1, 5,
       "\nEntered 1.000000e+00 arc-seconds.\n"
       "        3.085724e+16 meters,\n"
       "        3.261865e+00 light-years,\n"
       "        1.000572e+00 parsecs for model=0.\n"},
      {"4 1", 1.581395349e-05, 1, 5,
       "\nEntered 1.000000e+00 AU.\n"
       "        1.496000e+11 meters,\n"
       "        1.581395e-05 light-years,\n"
       "        4.850906e-06 parsecs for model=0.\n"
       "        2.062650e+05 arc-seconds of parallax.\n"},
      {"5 100", 100, 2.0, 10.0,
       "\nEntered 1.000000e+02 light-years nominal distance,\n"
       "          3.067485e+01 parsecs,\n"
       "          9.460000e+17 meters,\n"
       "          3.261865e-02 arc-seconds of parallax for model=0.\n"},
      {"6 100", 100, 4.0, 20.0, "\nEntered 1.000000e+02 light-years nominal distance,\n"},
      {"7 100", 100, 8.0, 40.0, "\nEntered 1.000000e+02 light-years nominal distance,\n"},
      {"8 100", 100, 0.2, 1, "\nEntered 1.000000e+02 light-years nominal distance,\n"},
      {"9 100", 100, 0.02, 0.1, "\nEntered 1.000000e+02 light-years nominal distance,\n"},
      {"9.9 8.7", 8.7, 0.02, 0.1, "\nEntered 8.700000e+00 light-years nominal distance,\n"},
  };
  for (const Case& c : cases) {
    EntryState s;
    const std::string out = enterdistance(c.input, s);
    // The leading colon and space tie the expected block to the end of a prompt, so nothing may be
    // printed between the question and its result.
    EXPECT_NE(out.find(std::string(": ") + c.lines), std::string::npos) << c.input << "\n" << out;
    // Converted distances carry rounding, hence the tolerance. For the AU row 1e-8 is about 0.06
    // percent of the value, and the printed lines check it more closely.
    EXPECT_NEAR(s.lightyears, c.lightyears, 1e-8) << c.input;
    EXPECT_EQ(s.scanscale, c.scanscale) << c.input;
    EXPECT_EQ(s.percent, c.percent) << c.input;
    EXPECT_EQ(count(out, kMenuTitle), 1) << c.input;
  }
}

TEST(DistanceEntry, RefusesAChoiceOutsideOneToNineWithTheWholeMenu) {
  EntryState s;
  s.scanscale = 8.0;  // left by an earlier dialogue: every showing of the menu resets it
  s.percent = 40.0;
  const std::string out = enterdistance("0 10 abc -1 0.5 1 8.7", s);
  EXPECT_EQ(count(out, kMenuTitle), 6);
  EXPECT_EQ(count(out, kMenuEnd), 6);
  EXPECT_EQ(count(out, "Entry out of range. Try again.\n"), 5);
  for (const char* token : {"0", "10", "abc", "-1", "0.5"})
    EXPECT_NE(out.find(std::string("\nEntered ") + token + ".\nEntry out of range. Try again.\n" +
                       kMenuTitle),
              std::string::npos)
        << token;
  EXPECT_EQ(s.lightyears, 8.7);
  EXPECT_EQ(s.scanscale, 1.0);
  EXPECT_EQ(s.percent, 5.0);
}

TEST(DistanceEntry, RefusesUnusableDistancesAndAsksOnlyItsOwnPromptAgain) {
  struct Case {
    const char* choice;
    const char* bad;
    const char* prompt;
    // Label at the start of the refusal. The nominal-distance options use ly as well, although
    // their prompt differs.
    const char* name;
  };
  const char* ly = "Enter floating-point distance in light-years: ";
  const char* nominal = "Enter nominal floating-point distance in light-years: ";
  const char* pc = "Enter floating-point distance in parsecs: ";
  const char* parallax = "Enter floating-point parallax in arc-seconds: ";
  const char* au = "Enter floating-point distance in AU: ";
  // The bad values fail at different points. 1e999 is beyond a double as typed, and 1e308 fits
  // until 3.26 multiplies it past about 1.8e308. 1e-320 is a valid subnormal, but 1e-320 AU is
  // about 1.6e-325 light-years, which rounds to 0.
  const Case cases[] = {
      {"1", "0", ly, "ly"},
      {"1", "-8.7", ly, "ly"},
      {"1", "abc", ly, "ly"},
      {"1", "1e999", ly, "ly"},
      {"5", "-1", nominal, "ly"},
      {"7", "0", nominal, "ly"},
      {"9", "1e999", nominal, "ly"},
      {"2", "0", pc, "pc"},
      {"2", "-3", pc, "pc"},
      {"2", "1e999", pc, "pc"},
      {"2", "1e308", pc, "pc"},  // 3.26 x 1e308 light-years is not a distance
      {"3", "0", parallax, "parallax"},
      {"3", "-0.1", parallax, "parallax"},
      {"3", "1e999", parallax, "parallax"},
      {"3", "1e-320", parallax, "parallax"},  // too small a parallax: an infinite distance
      {"4", "0", au, "AU"},
      {"4", "-1", au, "AU"},
      {"4", "1e999", au, "AU"},
      {"4", "1e-320", au, "AU"},  // so few AU that the light-years are 0
  };
  for (const Case& c : cases) {
    EntryState s;
    // The trailing 2 is a good answer in each unit, so the stage can finish after one refusal.
    const std::string out = enterdistance(std::string(c.choice) + " " + c.bad + " 2", s);
    const std::string refusal =
        std::string(c.name) + " = " + c.bad + " is an illegal value. Try again.\n";
    // One unbroken string proves the order: prompt, refusal, same prompt, then the echo of the
    // good value. A refused value gets no echo of its own.
    EXPECT_NE(out.find(std::string(c.prompt) + refusal + c.prompt + "\nEntered "),
              std::string::npos)
        << c.choice << " " << c.bad << "\n"
        << out;
    EXPECT_EQ(count(out, "\nEntered "), 2) << c.choice << " " << c.bad;  // the menu's and one
    EXPECT_EQ(count(out, kMenuTitle), 1) << c.choice << " " << c.bad;
    EXPECT_GT(s.lightyears, 0.0) << c.choice << " " << c.bad;
  }
}

TEST(DistanceEntry, EndOfInputLeavesTheStageWithTheConsoleLines) {
  // Input runs out at three points: at the menu, at the distance prompt, and at the prompt
  // repeated after a refused 0.
  for (const char* input : {"", "1", "4 0"}) {
    EntryState s;
    std::istringstream in(input);
    std::ostringstream out;
    // The console is built here because the output must still be readable after the exception has
    // left the stage.
    Console console(in, out);
    EXPECT_THROW(distanceentry(console, s), EndOfInput) << input;
    EXPECT_TRUE(out.str().ends_with("\nEnd of input.\nExit MARIVOLT.\n")) << input;
  }
}

}  // namespace
}  // namespace marivolt
