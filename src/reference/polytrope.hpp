// The three polytropic structures the engine models (n = 3, 1.5, 3.5): each one record with its
// Lane-Emden table (carried as data, never integrated), the point counts that bound the loops
// over it, the xi scales of the radius and the constants of its model. Every place that
// depends on the structure reads it from here.
#pragma once

#include <cmath>
#include <span>

namespace marivolt {

struct Polytrope {
  double index;                   // n: 3, 1.5 or 3.5
  std::span<const double> xi;     // table points
  std::span<const double> theta;  // theta_n(xi) at those points
  int shells;                     // points 1 to shells of the integration: length - 2
  double radiusxi;                // xi at the stellar radius for the luminosity shells
  double corexi;                  // the first zero as the core analysis scales the radius
  double densityratio;            // central over mean density
  double pressurefactor;          // G M^2 / R^4 over the central pressure
  double bindingcoef;             // 3G / (5 - n) with G = 6.67e-11
  bool eddington;                 // beta from Eddington's quartic (n = 3); 1 otherwise
  int length() const { return static_cast<int>(xi.size()); }
};

// The structure of a code 0 (n = 3), 1 (n = 1.5), 2 (n = 3.5); any other code is n = 3.
const Polytrope& polytropeofcode(int structure);
// The structure of an index 3, 1.5 or 3.5; any other index is n = 3.
const Polytrope& polytropeof(double index);

// Density (kg/m^3) at a table point with value theta: rho_c theta^n. Inline: the model forms
// it at every table point of every model.
inline double pointdensity(const Polytrope& p, double rhoc, double theta) {
  if (p.index == 1.5) {
    const double phi = std::sqrt(theta);
    return rhoc * (phi * phi * phi);
  }
  if (p.index == 3.5) {
    const double phi = std::sqrt(theta);
    return rhoc * (phi * phi * phi * phi * phi * phi * phi);
  }
  return rhoc * theta * theta * theta;
}

}  // namespace marivolt
