// The luminosity of one shell between consecutive polytrope table points, and the product that
// keeps a physical zero against an overflowed factor.
#pragma once

#include <cmath>

#include "marivolt/constants.hpp"

namespace marivolt {

// The product of the factors, left to right, except that an exact zero - a factor or a partial
// product that underflowed - makes it zero even against a factor that overflowed to infinity.
// A rate of zero, no mass or no volume is physics; the infinity is only the range of a double.
inline double carefulzeroproduct(double a) {
  return a;
}
template <typename... Rest>
double carefulzeroproduct(double a, double b, Rest... rest) {
  return carefulzeroproduct(a == 0 || b == 0 ? 0.0 : a * b, rest...);
}
// The same double, asked once: the plain product left to right is the careful one unless a
// partial product was 0, and then it is 0 or NaN (0 times infinity or NaN), so a plain product
// that is neither is the answer. A plain +0 is the careful +0 (from a zero partial product or
// the last product's underflow alike); only a -0 (the last product underflowing below 0) or a
// NaN (a factor NaN, or infinity met by a zero) takes the careful way.
template <typename... Rest>
[[gnu::always_inline]] inline double zeroproduct(double a, double b, Rest... rest) {
  const double plain = ((a * b) * ... * rest);
  if (plain != 0 && plain == plain) return plain;
  if (plain == 0 && !std::signbit(plain)) return 0.0;
  return carefulzeroproduct(a, b, rest...);
}

// luminosity plus the luminosity (W) of the shell r0..r1 (m), from the rates (W/kg) and
// densities (kg/m^3) at its two ends. Inline, so that the three
// integrations' calls for one shell form its volume once.
inline double lumshell(double r0, double r1, double rate0, double rate1, double density0,
                       double density1, double luminosity) {
  const double middle = (r0 + r1) / 2;
  const double volume = 4 * constants::pi * middle * middle * (r1 - r0);
  const double inner = zeroproduct(rate0, density0, volume);
  const double outer = zeroproduct(rate1, density1, volume);
  return luminosity + (inner + outer) / 2;
}

}  // namespace marivolt
