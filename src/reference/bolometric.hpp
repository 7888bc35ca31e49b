// Bolometric correction BC(log10 T) from the Zombeck table: linear between nodes, held at the
// end values outside. Every value computed inside the table goes through a plausibility probe
// that stops at the console if BC came out positive.
#pragma once

#include <functional>

#include "io/console.hpp"

namespace marivolt {

// Called with the correction of every segment that contains xt, hottest segment first.
using BcProbe = std::function<void(double bc, int segment)>;

double bolometric(Console& console, double xt);
// The same correction with a probe of the caller's own in place of bcprobe, so the segments
// evaluated at a node can be observed.
double bolometric(double xt, const BcProbe& probe);
// Reports a positive correction `bc` from segment `i` and waits for any answer.
void bcprobe(Console& console, double bc, int i);

}  // namespace marivolt
