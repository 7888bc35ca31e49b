// The second stage of the model dialogue: the star's name, its polytrope structure, its visual
// magnitude, and its surface temperature or spectral type and luminosity class.
#pragma once

#include <string>

#include "console/console.hpp"
#include "marivolt/star.hpp"
#include "state/model_state.hpp"

namespace marivolt {

// The whole stage, question by question in its fixed order.
void starentry(Console& console, ModelState& s);

void starnameentry(Console& console, ModelState& s);
void structureentry(Console& console, ModelState& s);
void magnitudeentry(Console& console, ModelState& s);
// Asks whether the temperature or the type follows, then runs that entry.
void temperatureortypeentry(Console& console, ModelState& s);
void temperatureentry(Console& console, ModelState& s);
void spectraltypeentry(Console& console, ModelState& s);

}  // namespace marivolt
