// Surface temperatures by spectral letter and subtype, for dwarfs and giants, with the lookups
// the star dialogue uses and the reverse mapping from a temperature to its dwarf type.
#pragma once

#include "state/model_state.hpp"

namespace marivolt {

// The letters of the table and V, the calibration sun: O B A F G K M V.
bool isspectralletter(char c);
// Those letters typed in lower case raised to upper case; any other character stays as typed.
char raiseletter(char c);

void initspectable(ModelState& s);
// Temperature of a whole subtype; the giant plane for class code 1 (0.0 where no giant value
// exists), the dwarf plane otherwise; letter V is the Sun, 5770 K. Letters outside
// O B A F G K M V and numbers outside 0..10 give 0.0.
double templookup(const ModelState& s, char spect, int spectnum, int spectclass);
// Same for a fractional subtype, interpolated linearly between the whole subtypes around it.
double templookup2(const ModelState& s, char spect, double dspectnum, int spectclass);
// Sets sp (model i) to the hottest dwarf type not hotter than tempsurf, class code 2.
void setspectype(ModelState& s, double tempsurf, int i);

}  // namespace marivolt
