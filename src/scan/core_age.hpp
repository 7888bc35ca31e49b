// The hydrogen-burning core (hotter than 10^7 K) of the step's model, the hydrogen it must have
// burnt for the nuclear luminosity to match the observed one, the star's age and the maximum
// core lifetime. Computes only; render/step_text writes the lines.
#pragma once

#include "marivolt/scan.hpp"
#include "state/model_state.hpp"

namespace marivolt {

// Reads the step's results in `s` and the step's ratio Lnuc/Lobserved; sets rhcore, claynormx
// and delh in `s` and returns them with the core's mass, the age and the core lifetime.
CoreAge computecoreage(ModelState& s, double nucstarratio);

}  // namespace marivolt
