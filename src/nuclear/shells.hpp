// The central sphere and the shells between consecutive polytrope table points, scaled to the
// step's central density, central temperature and radius, and the luminosity of one shell.
#pragma once

#include "state/model_state.hpp"

namespace marivolt {

// Density (kg/m^3) at a table point with value theta: rho_c theta^n for the structure.
double pointdensity(int starform, double rhoc, double theta);

// ro, tc at the centre; ro1, tc1 at table point 1.
void limset0(ModelState& s);
// ro, t at table point i; ro1, t1 at point i + 1.
void limset1(ModelState& s, int j, int i);
// r: radius of table point 1, the central sphere.
void limset2(ModelState& s, int j);
// r0, r1: radii of table points i and i + 1.
void limsetr(ModelState& s, int j, int i);
// tluminosity plus the luminosity (W) of the shell r0..r1.
double lumshell(double r0, double r1, double epsilonmks0, double epsilonmks1, double ro, double ro1,
                double tluminosity);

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

}  // namespace marivolt
