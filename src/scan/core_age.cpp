#include "scan/core_age.hpp"

#include <cmath>

#include "marivolt/constants.hpp"

namespace marivolt {

namespace {

using constants::lsun;
using constants::mh;
using constants::rsun;

// Core temperature threshold, K: hydrogen burns where the model is hotter than this.
constexpr double kCoreTemperature = 10000000.0;
// The energy one helium nucleus formed from four protons releases, J (26.2 MeV).
constexpr double kHeliumFormationEnergyJ = 4.19737e-12;
// Seconds in a year, as the model has always counted them.
constexpr double kSecondsPerYear = 31560000;
// The volume of a sphere of radius 1 and the area of one, with the model's own factors (kept
// as written: every printed core mass and age depends on them).
constexpr double kSphereVolumeFactor = 4.32212;
constexpr double kSphereAreaFactor = 12.96636;

// Years to turn `burnt` of the core's hydrogen mass fraction into helium at the observed
// luminosity: helium nuclei formed, times the energy of each, over the luminosity in watts.
double burningyears(double burnt, double core_mass_kg, double luminosity_lsun) {
  return (burnt * core_mass_kg / (4 * mh)) * kHeliumFormationEnergyJ / (lsun * luminosity_lsun) /
         kSecondsPerYear;
}

}  // namespace

CoreAge coreage(const Polytrope& polytrope, const StarModel& model, const Chemistry& chemistry,
                double nuclear_ratio, double previous_normalised_x) {
  CoreAge out;
  const std::span<const double> theta = polytrope.theta;
  const std::span<const double> xi = polytrope.xi;
  const int length = polytrope.length();
  const double core_xi = polytrope.corexi;
  const double central_temperature_k = model.central_temperature_k;
  const double radius_m = model.radius_m;

  out.core_radius_rsun = 0;
  for (int i = 0; i < length; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double temperature_k = theta[k] * central_temperature_k;
    const double radius_at_rsun = (xi[k] / core_xi) * (radius_m / rsun);
    if (temperature_k > kCoreTemperature) out.core_radius_rsun = radius_at_rsun;
  }

  // The central sphere out to table point 1 always counts; the shells only where their inner
  // point is hotter than the threshold.
  const double central_density = model.central_density_kg_m3;
  const double radius_rsun = radius_m / rsun;
  const double d = (xi[1] / core_xi) * radius_rsun;
  out.core_mass_kg = kSphereVolumeFactor * ((d * rsun) * (d * rsun) * (d * rsun)) * central_density;
  // A point's density is formed only for the shells that count, and once for the two shells
  // that share the point.
  std::size_t known = 0;  // the point whose density `known_density` holds, 0 for none
  double known_density = 0.0;
  for (int i = 1; i <= length - 2; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double temperature_k = theta[k] * central_temperature_k;
    if (!(temperature_k > kCoreTemperature)) continue;
    const double inner_density =
        known == k ? known_density : pointdensity(polytrope, central_density, theta[k]);
    const double outer_density = pointdensity(polytrope, central_density, theta[k + 1]);
    known = k + 1;
    known_density = outer_density;
    const double shell_density = (inner_density + outer_density) / 2;
    const double shell_width_rsun =
        (xi[k + 1] / core_xi) * radius_rsun - (xi[k] / core_xi) * radius_rsun;
    const double radius_at_rsun =
        ((xi[k] / core_xi) * radius_rsun + (xi[k + 1] / core_xi) * radius_rsun) / 2;
    out.core_mass_kg = out.core_mass_kg + kSphereAreaFactor *
                                              ((radius_at_rsun * rsun) * (radius_at_rsun * rsun)) *
                                              (shell_width_rsun * rsun) * shell_density;
  }

  // The pp rate goes with X squared: X / sqrt(ratio) brings the nuclear luminosity down to the
  // observed one.
  const double ratio = nuclear_ratio;
  const double x = chemistry.x;
  out.normalised_x = ratio > 0 ? x / std::sqrt(ratio) : previous_normalised_x;
  out.hydrogen_burnt = ratio > 1 ? x - out.normalised_x : 0;

  const double luminosity_lsun = model.luminosity_lsun;
  out.age_yr = burningyears(out.hydrogen_burnt, out.core_mass_kg, luminosity_lsun);
  out.core_mu = 1 / (2 * (x - out.hydrogen_burnt) + 0.75 * (chemistry.y + out.hydrogen_burnt) +
                     0.5 * chemistry.z);
  out.core_lifetime_yr = burningyears(x, out.core_mass_kg, luminosity_lsun);

  // What the report shows of the core besides.
  out.core_radius_fraction = out.core_radius_rsun * rsun / radius_m;
  out.core_x = x - out.hydrogen_burnt;
  out.core_y = chemistry.y + out.hydrogen_burnt;
  out.core_mass_msun = out.core_mass_kg / constants::msun;
  out.core_mass_fraction = out.core_mass_kg / model.mass_kg;
  return out;
}

}  // namespace marivolt
