// The second stage of the model dialogue: the star's name, its polytrope structure, its visual
// magnitude, and its surface temperature or spectral type and luminosity class.
#pragma once

#include <string>

#include "console/console.hpp"
#include "dialogue/entry_state.hpp"
#include "marivolt/star.hpp"

namespace marivolt {

// The whole stage, question by question in its fixed order.
void starentry(Console& console, EntryState& s);

void starnameentry(Console& console, EntryState& s);
void structureentry(Console& console, EntryState& s);
void magnitudeentry(Console& console, EntryState& s);
// Asks whether the temperature or the type follows, then runs that entry.
void temperatureortypeentry(Console& console, EntryState& s);
void temperatureentry(Console& console, EntryState& s);
void spectraltypeentry(Console& console, EntryState& s);

}  // namespace marivolt
