#include "scan/core_age.hpp"

#include <cmath>

#include "reference/constants.hpp"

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

CoreAge coreage(const Polytrope& polytrope, const StarStep& model, const Chemistry& chemistry,
                double nucstarratio, double claynormx) {
  CoreAge out;
  const std::span<const double> theta = polytrope.theta;
  const std::span<const double> xi = polytrope.xi;
  const int length = polytrope.length();
  const double xi1 = polytrope.corexi;
  const double xtc = model.tc;
  const double xrstar = model.rstar;

  out.rhcore = 0;
  for (int i = 0; i < length; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double tt = theta[k] * xtc;
    const double rr = (xi[k] / xi1) * (xrstar / rsun);
    if (tt > kCoreTemperature) out.rhcore = rr;
  }

  // The central sphere out to table point 1 always counts; the shells only where their inner
  // point is hotter than the threshold.
  const double rhoc = model.densitycentral;
  const double rprime = xrstar / rsun;
  const double d = (xi[1] / xi1) * rprime;
  out.masscorekg = 4.32212 * ((d * rsun) * (d * rsun) * (d * rsun)) * rhoc;
  for (int i = 1; i <= length - 2; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double ro0 = pointdensity(polytrope, rhoc, theta[k]);
    const double ro1 = pointdensity(polytrope, rhoc, theta[k + 1]);
    const double romid = (ro0 + ro1) / 2;
    const double tt = theta[k] * xtc;
    const double delrr = (xi[k + 1] / xi1) * rprime - (xi[k] / xi1) * rprime;
    const double rr = ((xi[k] / xi1) * rprime + (xi[k + 1] / xi1) * rprime) / 2;
    if (tt > kCoreTemperature)
      out.masscorekg =
          out.masscorekg + 12.96636 * ((rr * rsun) * (rr * rsun)) * (delrr * rsun) * romid;
  }

  // The pp rate goes with X squared: X / sqrt(ratio) brings the nuclear luminosity down to the
  // observed one.
  const double ratio = nucstarratio;
  const double chemx = chemistry.x;
  out.claynormx = ratio > 0 ? chemx / std::sqrt(ratio) : claynormx;
  out.delh = ratio > 1 ? chemx - out.claynormx : 0;

  const double bclratio = model.lratio;
  out.starage = burningyears(out.delh, out.masscorekg, bclratio);
  out.chemmucore =
      1 / (2 * (chemx - out.delh) + 0.75 * (chemistry.y + out.delh) + 0.5 * chemistry.z);
  out.corelifetime = burningyears(chemx, out.masscorekg, bclratio);
  return out;
}

}  // namespace marivolt
