// Nuclear luminosity of the step's model: the three rates integrated over the central sphere
// and the shells of the polytrope, in solar luminosities.
#pragma once

#include "state/model_state.hpp"

namespace marivolt {

// Sets cnoluminosity, heliumluminosity, scclaytonluminosity, totalhluminosity and
// totalluminosity from xdensitycentral, xtc, xrstar, starform and the composition.
void nuclearluminosity(ModelState& s, int j);

}  // namespace marivolt
