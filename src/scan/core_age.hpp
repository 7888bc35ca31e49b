// The hydrogen-burning core (hotter than 10^7 K) of the step's model, the hydrogen it must have
// burnt for the nuclear luminosity to match the observed one, the star's age and the maximum
// core lifetime. Computes only; render/step_text writes the lines.
#pragma once

#include "marivolt/scan.hpp"
#include "reference/polytrope.hpp"

namespace marivolt {

// The core of `model` and the age it gives for the step's ratio Lnuc/Lobserved. Where the
// ratio is not positive there is no X to bring Lnuc down to Lobserved, and the core's X stays
// `previous_normalised_x`, the step before's (0 for the first).
CoreAge coreage(const Polytrope& polytrope, const StarModel& model, const Chemistry& chemistry,
                double nuclear_ratio, double previous_normalised_x = 0.0);

}  // namespace marivolt
