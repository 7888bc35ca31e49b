// The dialogue's plausibility probe of the bolometric correction: a positive correction is
// reported at the console, which waits for any answer. The table as it stands never gives one.
#pragma once

#include "console/console.hpp"

namespace marivolt {

// Reports a positive correction `bc` from segment `i` and waits for any answer.
void bcprobe(Console& console, double bc, int i);

}  // namespace marivolt
