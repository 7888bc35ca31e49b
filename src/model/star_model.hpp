// The polytropic model of the star placed at one trial distance: luminosity with and without
// bolometric correction, mass, radius, densities, central pressure and temperature, Eddington's
// beta and the binding energy. Computes only; render/step_text writes the report lines.
#pragma once

#include "marivolt/scan.hpp"
#include "model/numeric.hpp"
#include "reference/polytrope.hpp"

namespace marivolt {

using detail::BolometricProbe;

// Eddington's beta for (1 - beta)/beta^4 = fbeta: findbeta, or its literal form.
using BetaSolver = double (*)(double fbeta);

// The model of `star` with structure `polytrope` placed at r light-years. Above the luminosity
// limit the model stops after the two luminosities (overlimit() is then true).
StarModel starmodel(const Polytrope& polytrope, const Star& star, double r,
                    const BolometricProbe& probe = {}, BetaSolver beta = findbeta);
bool overlimit(const StarModel& step);

}  // namespace marivolt
