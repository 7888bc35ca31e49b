// The polytropic model of the star placed at one trial distance: luminosity with and without
// bolometric correction, mass, radius, densities, central pressure and temperature, Eddington's
// beta and the binding energy. Computes only; render/step_text writes the report lines.
#pragma once

#include "marivolt/scan.hpp"
#include "state/model_state.hpp"

namespace marivolt {

// Builds the model at r light-years. Leaves bclratio in `s` and, when L/Lsun is within
// kLuminosityLimit, xrstar, xmstar, xavgdensity, xdensitycentral, xtc and bcmratiobest too.
// Above the limit the model stops after the two luminosities (overlimit() is then true).
StarStep computestar(ModelState& s, double r, const BolometricProbe& probe);
bool overlimit(const StarStep& step);

// The mass-dependent report lines: the carbon-cycle line (or the bare newline) and the
// pre-supernova verdict, for M/Msun = mratiobest. On their own because exp() never returns the
// exact thresholds 2 and 6.23 from the model's luminosity formula.
const char* carboncycleline(double mratiobest);
const char* presupernovaline(double mratiobest);

}  // namespace marivolt
