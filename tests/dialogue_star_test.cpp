// The star description stage of the model dialogue, driven in-process through a console on
// string streams, with the spectral table filled as the dialogue fills it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/program_exit.hpp"
#include "dialogue/star_entry.hpp"
#include "reference/type_temperatures.hpp"

namespace marivolt {
namespace {

using Stage = void (*)(Console&, EntryState&);

// Runs one stage on `input` with freshly filled tables and returns what it printed.
std::string run(Stage stage, const std::string& input, EntryState& s) {
  std::istringstream in(input);
  std::ostringstream out;
  Console console(in, out);
  stage(console, s);
  return out.str();
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(WholeSubtype, PrintsOnlyTheWholeNumbersZeroToTenAsIntegers) {
  struct Case {
    double number;
    int whole;
  };
  const Case cases[] = {{0.0, 0},   {3.0, 3},  {10.0, 10}, {3.5, -1}, {9.99, -1},
                        {0.05, -1}, {-0.0, 0}, {11.0, -1}, {-1.0, -1}};
  for (const Case& c : cases) EXPECT_EQ(whole_subtype(c.number), c.whole) << c.number;
}

TEST(StarName, KeepsOneTokenOfAtMostFortyNineCharacters) {
  EntryState s;
  const std::string out = run(starnameentry, "Sirius_CMa rest", s);
  EXPECT_EQ(out,
            "\nSTAR NAME ENTRY - Including notes, ray & declination, ect.\n"
            "NO SPACES. Use underscores instead, as in Sirius_CMa.\n"
            "Enter star name < 50 chars: Entered starname = Sirius_CMa.\n");
  EXPECT_EQ(s.sp.starname, "Sirius_CMa");

  const std::string longname(60, 'n');
  run(starnameentry, longname, s);
  EXPECT_EQ(s.sp.starname, std::string(49, 'n'));
}

TEST(Structure, AcceptsZeroToTwoAndShowsAllTwentyFourLinesOnRefusal) {
  const std::string first = "\nSTRUCTURAL ASSUMPTIONS - POLYTROPIC STARS.\n";
  const std::string last = "        [Central density = 5.99071 x avg_density.]: ";
  EntryState s;
  const std::string out = run(structureentry, "3 -1 2", s);
  EXPECT_EQ(s.starform, 2);
  EXPECT_EQ(count(out, first), 3);
  EXPECT_EQ(count(out, last), 3);
  EXPECT_EQ(count(out, "\n"), 3 * 24 + 3 * 2 + 2);  // 24 line ends per showing, echoes, errors
  EXPECT_TRUE(
      has(out, last + "\nEntered 3.\nError: Re-enter the structural assumptions, 0-2.\n" + first));
  EXPECT_TRUE(has(out, last + "\nEntered -1.\nError: Re-enter the structural assumptions, 0-2.\n"));
  EXPECT_TRUE(out.ends_with(last + "\nEntered 2.\n"));

  struct Case {
    const char* input;
    int starform;
  };
  for (const Case& c : {Case{"0", 0}, Case{"1", 1}, Case{"1.9", 1}, Case{"abc", 0}}) {
    s.starform = 7;
    run(structureentry, c.input, s);
    EXPECT_EQ(s.starform, c.starform) << c.input;
  }
}

TEST(Magnitude, AcceptsEveryFiniteValueAndRefusesInfinityAtItsPrompt) {
  const std::string prompt = "Enter floating-point visual magnitude m : ";
  EntryState s;
  const std::string out = run(magnitudeentry, "1e999 -1e999 -26.74", s);
  EXPECT_EQ(s.visualmag, -26.74);
  EXPECT_EQ(out,
            "\nVISUAL MAGNITUDE ENTRY - model=0. -26.74 is Sun at 1 AU, T=5770 K.\n"
            "                                  -1.42 is Sirius_A at 8.7 LY, Type=A1.\n"
            "                                  8.65 is Sirius_B at 8.7 LY, Type=A5.\n" +
                prompt + "m = 1e999 is an illegal value. Try again.\n" + prompt +
                "m = -1e999 is an illegal value. Try again.\n" + prompt +
                "Entered visual magnitude = -2.674000e+01.\n\n");
  for (const char* m : {"0", "abc", "30", "-1e300"}) {
    run(magnitudeentry, m, s);
    EXPECT_EQ(s.visualmag, parsenumber(m)) << m;
  }
}

TEST(TemperatureEntry, DerivesTheEquivalentDwarfType) {
  struct Case {
    const char* input;
    double kelvin;
    const char* type;
  };
  const Case cases[] = {
      {"5780", 5780, "G2"},   {"5779", 5779, "G3"},   {"100000", 100000, "O0"},
      {"37999", 37999, "O8"}, {"5389", 5389, "K0"},   {"2353.34", 2353.34, "M10"},
      {"2000", 2000, "M10"},  {"10265", 10265, "A1"}, {"1e-300", 1e-300, "M10"},
  };
  for (const Case& c : cases) {
    EntryState s;
    s.sp.classification = kGiant;
    const std::string out = run(temperatureentry, c.input, s);
    EXPECT_EQ(s.surfacetemp, c.kelvin) << c.input;
    EXPECT_EQ(s.sp.surftemp, c.kelvin) << c.input;
    EXPECT_EQ(s.sp.equiv, 1) << c.input;
    EXPECT_EQ(s.sp.classification, kDwarf) << c.input;
    EXPECT_TRUE(
        out.ends_with(std::string("Equivilant to temp of spectral type ") + c.type + " V.\n\n"))
        << out;
  }
  EntryState s;
  const std::string out = run(temperatureentry, "5770", s);
  EXPECT_EQ(out,
            "Enter floating-point surface temp in degrees K: "
            "Entered 5.770000e+03 degrees Kelvin for model=0.\n"
            "Equivilant to temp of spectral type G3 V.\n\n");
}

TEST(TemperatureEntry, RefusesWhatIsNotAPositiveFiniteTemperature) {
  const std::string prompt = "Enter floating-point surface temp in degrees K: ";
  EntryState s;
  const std::string out = run(temperatureentry, "0 -5770 abc 1e999 5770", s);
  std::string expected;
  for (const char* bad : {"0", "-5770", "abc", "1e999"})
    expected += prompt + "T = " + bad + " is an illegal value. Try again.\n";
  expected += prompt + "Entered 5.770000e+03 degrees Kelvin for model=0.\n";
  EXPECT_TRUE(out.starts_with(expected)) << out;
  EXPECT_EQ(s.surfacetemp, 5770.0);
}

TEST(SpectralTypeEntry, LooksTheTemperatureUpByTypeAndClass) {
  struct Case {
    const char* input;  // letter, number, class answer
    char letter;
    double number;
    int code;
    double kelvin;
    const char* shown;  // the type as the class answer shows it, with the class text
    bool fallback;
  };
  const Case cases[] = {
      {"a 3 8", 'A', 3, kDwarf, 9360, "A3 V, dwarf or regular.\n", false},
      {"A 1 8", 'A', 1, kDwarf, 10265, "A1 V, dwarf or regular.\n", false},
      {"K 5 3", 'K', 5, kGiant, 3780, "K5 III, giant.\n", false},
      {"k 0.5 3", 'K', 0.5, kGiant, 4650, "K0.5 III, giant.\n", false},
      {"G 2 3", 'G', 2, kGiant, 5780, "G2 III, giant.\n", true},
      {"F 5 3", 'F', 5, kGiant, 6540, "F5 III, giant.\n", true},
      {"G 4.5 3", 'G', 4.5, kGiant, 2505, "G4.5 III, giant.\n", false},
      {"v 7 1", 'V', 7, kSupergiant, 5770, "V7 I, supergiant.\n", false},
      {"V 2.5 3", 'V', 2.5, kGiant, 5770, "V2.5 III, giant.\n", false},
      {"m 10 7", 'M', 10, kWhiteDwarf, 2353.34, "M10 VII, whitedwarf\n", false},
      {"A 3.5 5", 'A', 3.5, kZams, 9175, "A3.5 ZAMS V, zero-age main seq.\n", false},
      {"b 4.5 2", 'B', 4.5, kBrightGiant, 17000, "B4.5 II, bright giant.\n", false},
      {"o 7.5 6", 'O', 7.5, kSubdwarf, 36500, "O7.5 VI, subdwarf.\n", false},
      {"g 2.5 4", 'G', 2.5, kSubgiant, 5751.665, "G2.5 IV subgiant.\n", false},
      {"Alpha 0 8", 'A', 0, kDwarf, 10800, "A0 V, dwarf or regular.\n", false},
  };
  for (const Case& c : cases) {
    EntryState s;
    s.sp.equiv = 1;
    const std::string out = run(spectraltypeentry, c.input, s);
    EXPECT_EQ(s.sp.spectcode, c.letter) << c.input;
    EXPECT_EQ(s.sp.spectnumber, c.number) << c.input;
    EXPECT_EQ(s.sp.classification, c.code) << c.input;
    EXPECT_EQ(s.sp.equiv, 0) << c.input;
    EXPECT_NEAR(s.sp.surftemp, c.kelvin, 1e-9) << c.input;
    EXPECT_EQ(s.surfacetemp, s.sp.surftemp) << c.input;
    EXPECT_TRUE(has(out, std::string("\nInitial spectral type = ") + c.letter + ".\n")) << c.input;
    EXPECT_TRUE(has(out, std::string("\nNow spectral type = ") + c.shown)) << c.input << out;
    EXPECT_EQ(has(out, "This temp undefined for giants [III]. Use default [2 for V].\n"),
              c.fallback)
        << c.input;
  }
}

// The engine's classes and presets are no menu codes: the dialogue's codes name them (the
// summary's texts: 1 III, 2 V, 3 I, 4 IV, 5 ZAMS, 6 VI, 7 VII, 8 II; the chemistry menu's 1 to 5)
// and the star it enters carries them.
TEST(MenuCodes, NameTheClassesAndPresetsTheMenusShow) {
  const char* classes[] = {"III", "V", "I", "IV", "ZAMS", "VI", "VII", "II"};
  for (int code = 1; code <= 8; ++code) {
    EXPECT_EQ(luminosity_class_name(classofcode(code)), classes[code - 1]) << code;
    EXPECT_EQ(codeofclass(classofcode(code)), code);
    EntryState s;
    s.sp.classification = code;
    EXPECT_EQ(starof(s).luminosity_class, classofcode(code)) << code;
  }
  const char* presets[] = {"schwarzschild", "brask", "custom", "experimental", "clayton"};
  for (int code = 1; code <= 5; ++code) {
    EXPECT_EQ(chemistry_name(presetofcode(code)), presets[code - 1]) << code;
    EntryState s;
    s.chemistry = code;
    EXPECT_EQ(starof(s).chemistry.preset, presetofcode(code)) << code;
  }
}

TEST(SpectralTypeEntry, PrintsTheTypeByTheDisplayRule) {
  EntryState s;
  std::string out = run(spectraltypeentry, "M 10 8", s);
  EXPECT_TRUE(has(out,
                  "Enter floating-point value for the type [3.0 for A3, ect.]: "
                  "\nEntered 10.0.\n\nNow spectral type = M10.\n\nCLASSIFICATION - model=0."))
      << out;
  EXPECT_TRUE(
      out.ends_with("\nNow spectral type = M10 V, dwarf or regular.\n"
                    "Surface_temp[spectype] of star = 2.353340e+03 Kelvin.\n"))
      << out;

  out = run(spectraltypeentry, "A 3.5 8", s);
  EXPECT_TRUE(has(out, "\nEntered 3.5.\n\nNow spectral type A3.5.\n")) << out;
  EXPECT_TRUE(has(out, "\nNow spectral type = A3.5 V, dwarf or regular.\n")) << out;

  out = run(spectraltypeentry, "G 2 3", s);
  EXPECT_TRUE(
      out.ends_with("\nNow spectral type = G2 III, giant.\n"
                    "This temp undefined for giants [III]. Use default [2 for V].\n"
                    "Surface_temp[spectype] of star = 5.780000e+03 Kelvin.\n"))
      << out;
}

TEST(SpectralTypeEntry, RefusesUnknownLettersWithTheFourLinesAndTheSixAgain) {
  const std::string prompt =
      "OBAFGKM Spectral types like O3 V [regular] or O3 III [giant] accepted.\n"
      "Exotic types: W parallels O, R parallels K, N parallels M\n"
      "              S parallels M.\n"
      "For calibration only, type V specifies the Sun at 5770 deg K.\n"
      "V-type calibration entries ignore the following digit.\n"
      "Enter single-char code value for spectral type O,B,A,F,G,K or M:";
  const std::string refusal =
      "Spectral type not defined in MARIVOLT. Use OBAFGKM.\n"
      "Exotic types: W parallels O, R parallels K, N parallels M\n"
      "S parallels M.\n"
      "V used for the Sun in calibration checks only.\n";
  EntryState s;
  const std::string out = run(spectraltypeentry, "W r N s 7 x g 2 8", s);
  std::string expected;
  for (const char* letter : {"W", "r", "N", "s", "7", "x"})
    expected += prompt + "\nInitial spectral type = " + letter + ".\n" + refusal;
  expected += prompt + "\nInitial spectral type = G.\n";
  EXPECT_TRUE(out.starts_with(expected)) << out;
  EXPECT_EQ(s.sp.spectcode, 'G');
}

TEST(SpectralTypeEntry, RefusesNumbersOutsideZeroToTenAndClassesOutsideOneToEight) {
  const std::string numberprompt = "Enter floating-point value for the type [3.0 for A3, ect.]: ";
  const std::string classend = "      8 for regular [dwarf V] class or if class is unknown: ";
  EntryState s;
  const std::string out = run(spectraltypeentry, "A -0.1 10.5 1e999 0 0 9 abc -1 3", s);
  EXPECT_TRUE(has(out, numberprompt +
                           "\nEntered -0.1.\nNumber must be in the range 0.0 through "
                           "10.0.\n" +
                           numberprompt +
                           "\nEntered 10.5.\nNumber must be in the range 0.0 "
                           "through 10.0.\n" +
                           numberprompt +
                           "\nEntered inf.\nNumber must be in the range 0.0 "
                           "through 10.0.\n" +
                           numberprompt + "\nEntered 0.0.\n\nNow spectral type = A0.\n"))
      << out;
  EXPECT_EQ(count(out, "\nCLASSIFICATION - model=0. These are just used as tags\n"), 5);
  EXPECT_EQ(count(out, classend + "\n Domain Error: Spectral class must be 1-8 above.\n"
                                  "\nCLASSIFICATION - model=0. These are just used as tags\n"
                                  "by MARIVOLT, except that giants [III] cause surface temp\n"),
            4);
  EXPECT_TRUE(has(out, classend + "\nNow spectral type = A0 III, giant.\n"));
  // A0 has no giant value: the dwarf one stands in, the giant tag stays.
  EXPECT_EQ(s.sp.classification, kGiant);
  EXPECT_EQ(s.sp.surftemp, 10800.0);
  EXPECT_EQ(s.sp.spectnumber, 0.0);
}

TEST(TemperatureOrType, OnlyTheAnswerOneAsksForATemperature) {
  struct Case {
    const char* input;
    int equiv;
  };
  const Case cases[] = {{"1 6000", 1},  {"1.7 6000", 1}, {"2 G 2 8", 0},
                        {"0 G 2 8", 0}, {"7 G 2 8", 0},  {"abc G 2 8", 0}};
  for (const Case& c : cases) {
    EntryState s;
    s.sp.equiv = 1 - c.equiv;
    const std::string out = run(temperatureortypeentry, c.input, s);
    EXPECT_TRUE(
        out.starts_with("SURFACE TEMPERATURE OR SPECTRAL TYPE ENTRY - model=0.\n"
                        "Enter 1 to enter the surface temp T_surface in degrees K, or\n"
                        "      2 to enter the spectral type specifying T_surface: "
                        "Entered "))
        << c.input;
    EXPECT_EQ(s.sp.equiv, c.equiv) << c.input;
    EXPECT_EQ(count(out, "SURFACE TEMPERATURE OR SPECTRAL TYPE ENTRY"), 1) << c.input;
  }
}

TEST(StarEntry, AsksTheQuestionsInTheirOrderAndLeavesACompleteRecord) {
  EntryState s;
  const std::string out = run(starentry, "Sirius_CMa 0 -1.42 2 A 1 8", s);
  const char* order[] = {"Enter star name < 50 chars: ",
                         "\nSTRUCTURAL ASSUMPTIONS",
                         "\nVISUAL MAGNITUDE ENTRY",
                         "SURFACE TEMPERATURE OR SPECTRAL TYPE",
                         "Initial spectral type = A.",
                         "\nCLASSIFICATION",
                         "Surface_temp[spectype] of star = 1.026500e+04 Kelvin.\n"};
  std::size_t at = 0;
  for (const char* part : order) {
    const std::size_t next = out.find(part, at);
    ASSERT_NE(next, std::string::npos) << part;
    at = next;
  }
  EXPECT_EQ(s.sp.starname, "Sirius_CMa");
  EXPECT_EQ(s.starform, 0);
  EXPECT_EQ(s.visualmag, -1.42);
  EXPECT_EQ(s.sp.spectcode, 'A');
  EXPECT_EQ(s.sp.spectnumber, 1.0);
  EXPECT_EQ(s.sp.classification, kDwarf);
  EXPECT_EQ(s.sp.surftemp, 10265.0);
  EXPECT_EQ(s.surfacetemp, 10265.0);
  EXPECT_EQ(s.sp.equiv, 0);
}

TEST(StarEntry, EndOfInputAtEveryQuestionLeavesTheStage) {
  for (const char* input : {"", "Sun", "Sun 0", "Sun 0 -26.74", "Sun 0 -26.74 1", "Sun 0 -26.74 2",
                            "Sun 0 -26.74 2 G", "Sun 0 -26.74 2 G 2", "Sun 0 -26.74 2 G 2 9"}) {
    EntryState s;
    EXPECT_THROW(run(starentry, input, s), EndOfInput) << input;
  }
}

}  // namespace
}  // namespace marivolt
