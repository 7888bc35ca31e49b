// The luminosity of one shell between consecutive polytrope table points, and the product that
// keeps a physical zero against an overflowed factor.
#pragma once

#include "marivolt/constants.hpp"

namespace marivolt {

// The product of the factors, left to right, except that an exact zero - a factor or a partial
// product that underflowed - makes it zero even against a factor that overflowed to infinity.
// A rate of zero, no mass or no volume is physics; the infinity is only the range of a double.
inline double zeroproduct(double a) {
  return a;
}
template <typename... Rest>
double zeroproduct(double a, double b, Rest... rest) {
  return zeroproduct(a == 0 || b == 0 ? 0.0 : a * b, rest...);
}

// tluminosity plus the luminosity (W) of the shell r0..r1. Inline, so that the three
// integrations' calls for one shell form its volume once.
inline double lumshell(double r0, double r1, double epsilonmks0, double epsilonmks1, double ro,
                       double ro1, double tluminosity) {
  const double rm = (r0 + r1) / 2;
  const double dv = 4 * constants::pi * rm * rm * (r1 - r0);
  const double dl0 = zeroproduct(epsilonmks0, ro, dv);
  const double dl1 = zeroproduct(epsilonmks1, ro1, dv);
  return tluminosity + (dl0 + dl1) / 2;
}

}  // namespace marivolt
