// Bolometric correction BC(log10 T) from the Zombeck table: linear between nodes, held at the
// end values outside. Every value computed inside the table goes through a plausibility probe
// that stops at the console if BC came out positive.
#pragma once

#include "io/console.hpp"

namespace marivolt {

double bolometric(Console& console, double xt);
// Reports a positive correction `bc` from segment `i` and waits for any answer.
void bcprobe(Console& console, double bc, int i);

}  // namespace marivolt
