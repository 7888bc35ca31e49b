// Bolometric correction BC(log10 Teff) from the Zombeck table: linear between nodes, held at the
// end values outside. Every value computed inside the table can be handed to a plausibility
// probe (the dialogue's stops at the console if BC came out positive).
#pragma once

#include <functional>

namespace marivolt {

// Called with the correction of every segment that contains the temperature, hottest segment
// first; the segments are numbered from 1, the hottest.
using CorrectionProbe = std::function<void(double correction, int segment)>;

// The correction at log10 Teff `log_teff`, each segment's handed to `probe` (none when `probe`
// is empty), so the segments evaluated at a node can be observed.
double bolometric(double log_teff, const CorrectionProbe& probe);

// The table's coolest and hottest nodes, log10 Teff: outside them the correction is held.
struct BolometricSpan {
  double coolest_log_teff;
  double hottest_log_teff;
};
BolometricSpan bolometric_span();

}  // namespace marivolt
