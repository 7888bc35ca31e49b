// The program shell: introduction, sample-star table and main menu, looping until the user
// exits; returns the program's exit status.
#pragma once

#include "console/console.hpp"
#include "state/model_state.hpp"

namespace marivolt {

int runmarivolt(Console& console, ModelState& s);

}  // namespace marivolt
