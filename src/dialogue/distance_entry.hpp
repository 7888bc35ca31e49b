// The model dialogue (main-menu choice 2) and its first stage, the nominal distance and the
// width of the depth scan. The later stages are in star_entry and chemistry_entry.
#pragma once

#include "console/console.hpp"
#include "dialogue/chemistry_entry.hpp"
#include "dialogue/entry_state.hpp"

namespace marivolt {

// Collects one star, runs the depth scan into "marivolt.txt" and returns to the menu. End of
// input inside the dialogue throws ProgramExit{1}; the luminosity limit throws ProgramExit{1}.
void mainseq(Console& console, EntryState& s);

// mainseq with the scan given: the whole dialogue, then runscan(console, s, scan).
void modeldialogue(Console& console, EntryState& s, ScanFunction scan);

// Prints the dialogue's introduction.
void startdialogue(Console& console);

// The distance menu and the option chosen: sets lightyears, scanscale and percent.
void distanceentry(Console& console, EntryState& s);

}  // namespace marivolt
