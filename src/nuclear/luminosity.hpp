// Nuclear luminosity of a step's model: the three rates integrated over the central sphere and
// the shells of the polytrope, in solar luminosities.
#pragma once

#include "marivolt/scan.hpp"
#include "reference/polytrope.hpp"

namespace marivolt {

// From the model's central density, central temperature and radius and the composition.
Nuclear nuclearluminosity(const Polytrope& polytrope, const StarModel& model,
                          const Chemistry& chemistry);

}  // namespace marivolt
