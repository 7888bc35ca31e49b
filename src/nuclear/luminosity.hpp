// Nuclear luminosity of a step's model: the three rates integrated over the central sphere and
// the shells of the polytrope, in solar luminosities.
#pragma once

#include <span>

#include "marivolt/scan.hpp"
#include "reference/polytrope.hpp"

namespace marivolt {

// From the model's central density, central temperature and radius and the composition.
Nuclear nuclearluminosity(const Polytrope& polytrope, const StarModel& model,
                          const Chemistry& chemistry);
// out[i] = nuclearluminosity(polytrope, models[i], chemistry) for every i (out as long as
// models): the same doubles, the points of several models formed together.
void nuclearluminosities(const Polytrope& polytrope, std::span<const StarModel> models,
                         const Chemistry& chemistry, std::span<Nuclear> out);

}  // namespace marivolt
