// The model dialogue (main-menu choice 2) and its first stage, the nominal distance and the
// width of the depth scan.
#pragma once

#include "io/console.hpp"
#include "state/model_state.hpp"

namespace marivolt {

// Collects one star, runs the depth scan into "marivolt.txt" and returns to the menu. End of
// input inside the dialogue throws ProgramExit{1}; the luminosity limit throws ProgramExit{1}.
void mainseq(Console& console, ModelState& s);

}  // namespace marivolt
