// Surface temperatures by spectral letter and subtype, for dwarfs and giants, with the lookups
// the star dialogue uses and the reverse mapping from a temperature to its dwarf type.
#pragma once

#include "marivolt/star.hpp"

namespace marivolt {

// The letters of the table and V, the calibration sun: O B A F G K M V.
bool isspectralletter(char c);
// Those letters typed in lower case raised to upper case; any other character stays as typed.
char raiseletter(char c);

// Temperature of a whole subtype; the giant plane for a giant (0.0 where no giant value
// exists), the dwarf plane for every other class; letter V is the Sun, 5770 K. Letters outside
// O B A F G K M V and numbers outside 0..10 give 0.0.
double templookup(char spect, int spectnum, LuminosityClass spectclass);
// Same for a fractional subtype, interpolated linearly between the whole subtypes around it.
double templookup2(char spect, double dspectnum, LuminosityClass spectclass);
// The hottest dwarf type not hotter than teff_k (M10 below the table's coolest entry).
struct DwarfType {
  char letter;
  double subtype;
};
DwarfType setspectype(double teff_k);

// The coolest and hottest temperatures the table holds, dwarf and giant planes together (K).
struct TemperatureSpan {
  double coolest_k;
  double hottest_k;
};
TemperatureSpan typetablespan();

}  // namespace marivolt
