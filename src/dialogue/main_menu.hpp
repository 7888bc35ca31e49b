// The program shell: introduction, sample-star table and main menu, looping until the user
// exits; returns the program's exit status.
#pragma once

#include "console/console.hpp"
#include "dialogue/entry_state.hpp"

namespace marivolt {

int runmarivolt(Console& console, EntryState& s);

}  // namespace marivolt
