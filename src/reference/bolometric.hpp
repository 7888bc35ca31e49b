// Bolometric correction BC(log10 T) from the Zombeck table: linear between nodes, held at the
// end values outside. Every value computed inside the table can be handed to a plausibility
// probe (the dialogue's stops at the console if BC came out positive).
#pragma once

#include <functional>

namespace marivolt {

// Called with the correction of every segment that contains xt, hottest segment first.
using BcProbe = std::function<void(double bc, int segment)>;

// The same correction with a probe of the caller's own in place of bcprobe (or none, when
// `probe` is empty), so the segments evaluated at a node can be observed.
double bolometric(double xt, const BcProbe& probe);

// The table's coolest and hottest nodes, log10 T: outside them the correction is held.
struct BolometricSpan {
  double coolest_logt;
  double hottest_logt;
};
BolometricSpan bolometricspan();

}  // namespace marivolt
