#include "nuclear/shells.hpp"

#include <cmath>

#include "marivolt/constants.hpp"

namespace marivolt {

double lumshell(double r0, double r1, double epsilonmks0, double epsilonmks1, double ro, double ro1,
                double tluminosity) {
  const double rm = (r0 + r1) / 2;
  const double dv = 4 * constants::pi * rm * rm * (r1 - r0);
  const double dl0 = zeroproduct(epsilonmks0, ro, dv);
  const double dl1 = zeroproduct(epsilonmks1, ro1, dv);
  return tluminosity + (dl0 + dl1) / 2;
}

}  // namespace marivolt
