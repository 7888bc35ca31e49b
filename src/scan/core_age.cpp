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

// Years to turn `burnt` of the core's hydrogen mass fraction into helium at the observed
// luminosity: helium nuclei formed, times the energy of each, over the luminosity in watts.
double burningyears(double burnt, double masscorekg, double bclratio) {
  return (burnt * masscorekg / (4 * mh)) * 4.19737e-12 / (lsun * bclratio) / 31560000;
}

}  // namespace

CoreAge coreage(const Polytrope& polytrope, const StarModel& model, const Chemistry& chemistry,
                double nucstarratio, double claynormx) {
  CoreAge out;
  const std::span<const double> theta = polytrope.theta;
  const std::span<const double> xi = polytrope.xi;
  const int length = polytrope.length();
  const double xi1 = polytrope.corexi;
  const double xtc = model.central_temperature_k;
  const double xrstar = model.radius_m;

  out.core_radius_rsun = 0;
  for (int i = 0; i < length; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double tt = theta[k] * xtc;
    const double rr = (xi[k] / xi1) * (xrstar / rsun);
    if (tt > kCoreTemperature) out.core_radius_rsun = rr;
  }

  // The central sphere out to table point 1 always counts; the shells only where their inner
  // point is hotter than the threshold.
  const double rhoc = model.central_density_kg_m3;
  const double rprime = xrstar / rsun;
  const double d = (xi[1] / xi1) * rprime;
  out.core_mass_kg = 4.32212 * ((d * rsun) * (d * rsun) * (d * rsun)) * rhoc;
  for (int i = 1; i <= length - 2; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double ro0 = pointdensity(polytrope, rhoc, theta[k]);
    const double ro1 = pointdensity(polytrope, rhoc, theta[k + 1]);
    const double romid = (ro0 + ro1) / 2;
    const double tt = theta[k] * xtc;
    const double delrr = (xi[k + 1] / xi1) * rprime - (xi[k] / xi1) * rprime;
    const double rr = ((xi[k] / xi1) * rprime + (xi[k + 1] / xi1) * rprime) / 2;
    if (tt > kCoreTemperature)
      out.core_mass_kg =
          out.core_mass_kg + 12.96636 * ((rr * rsun) * (rr * rsun)) * (delrr * rsun) * romid;
  }

  // The pp rate goes with X squared: X / sqrt(ratio) brings the nuclear luminosity down to the
  // observed one.
  const double ratio = nucstarratio;
  const double chemx = chemistry.x;
  out.normalised_x = ratio > 0 ? chemx / std::sqrt(ratio) : claynormx;
  out.hydrogen_burnt = ratio > 1 ? chemx - out.normalised_x : 0;

  const double bclratio = model.luminosity_lsun;
  out.age_yr = burningyears(out.hydrogen_burnt, out.core_mass_kg, bclratio);
  out.core_mu = 1 / (2 * (chemx - out.hydrogen_burnt) + 0.75 * (chemistry.y + out.hydrogen_burnt) +
                     0.5 * chemistry.z);
  out.core_lifetime_yr = burningyears(chemx, out.core_mass_kg, bclratio);

  // What the report shows of the core besides.
  out.core_radius_fraction = out.core_radius_rsun * rsun / xrstar;
  out.core_x = chemx - out.hydrogen_burnt;
  out.core_y = chemistry.y + out.hydrogen_burnt;
  out.core_mass_msun = out.core_mass_kg / constants::msun;
  out.core_mass_fraction = out.core_mass_kg / model.mass_kg;
  return out;
}

}  // namespace marivolt
