// The star as the dialogue enters it, answer by answer: the scan's range, the distance, the
// spectral description, the structure and the chemistry, in the dialogue's own terms. When it
// is complete, starof() gives the engine's Star.
#pragma once

#include <string>

#include "marivolt/star.hpp"

namespace marivolt {

// A star's spectral description.
struct Spectral {
  char spectcode = '\0';     // O B A F G K M, or V for the solar calibration type
  double spectnumber = 0.0;  // subtype, 0.0 to 10.0
  int classification = 0;    // the class menu's code: kGiant ... kBrightGiant
  double surftemp = 0.0;     // K
  int equiv = 0;             // 1 when entered as a temperature, 0 when entered as a type
  std::string starname;      // one token, at most 49 characters
};

// The dialogue's answers as its menus number them: the luminosity classes and the chemistries.
inline constexpr int kGiant = 1, kDwarf = 2, kSupergiant = 3, kSubgiant = 4, kZams = 5,
                     kSubdwarf = 6, kWhiteDwarf = 7, kBrightGiant = 8;
inline constexpr int kSchwarzschild = 1, kBraskHeliumRich = 2, kCustomChemistry = 3,
                     kExperimental = 4, kClaytonSun = 5;

// The luminosity class a class code names (a code outside 1 to 8: the default, a dwarf), and
// the code of a class.
LuminosityClass classofcode(int code);
int codeofclass(LuminosityClass luminosity_class);
// The chemistry a chemistry menu answer names (an answer outside 1 to 5: the default, the
// Clayton Sun's).
ChemistryPreset presetofcode(int code);

struct EntryState {
  double percent = 0.0;
  double scanscale = 1.0;

  Spectral sp;
  double lightyears = 0.0;   // nominal distance, light-years
  double visualmag = 0.0;    // apparent visual magnitude
  double surfacetemp = 0.0;  // K, equal to sp.surftemp
  int starform = 0;          // 0: n = 3, 1: n = 1.5, 2: n = 3.5
  double chemx = 0.0;
  double chemy = 0.0;
  double chemz = 0.0;
  double chemmu = 0.0;
  double real_xcno = 0.0;
  int chemistry = kClaytonSun;  // the chemistry menu's answer
};

// The star entered, its chemistry named by the menu's answer.
Star starof(const EntryState& s);

}  // namespace marivolt
