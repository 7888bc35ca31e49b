// The second stage of the model dialogue: the star's name, its polytrope structure, its visual
// magnitude, and its surface temperature or spectral type and luminosity class.
#pragma once

#include <string>

#include "io/console.hpp"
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

// The display rule of a spectral subtype: a number equal to one of the whole numbers 0 to 10 is
// printed with %d, any other with %2.1f. Gives that whole number, or -1 for the %2.1f form.
int wholesubtype(double spectnumber);
// The type as the display rule prints it: "A3", "M10", "A3.5".
std::string spectraltypename(char letter, double spectnumber);

}  // namespace marivolt
