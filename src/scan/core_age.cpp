#include "scan/core_age.hpp"

#include <cmath>

#include "nuclear/shells.hpp"
#include "reference/polytrope_tables.hpp"

namespace marivolt {

namespace {

using constants::lsun;
using constants::mh;
using constants::rsun;

// Core temperature threshold, K: hydrogen burns where the model is hotter than this.
constexpr double kCoreTemperature = 10000000.0;

// First zero of theta as this analysis scales the radius column (6.9011 for n = 3 is not the
// 6.9001 of the luminosity shells).
double firstzero(int starform) {
  switch (starform) {
    case 1:
      return 3.65375;
    case 2:
      return 9.53581;
    default:
      return 6.9011;
  }
}

// Years to turn `burnt` of the core's hydrogen mass fraction into helium at the observed
// luminosity: helium nuclei formed, times the energy of each, over the luminosity in watts.
double burningyears(double burnt, double masscorekg, double bclratio) {
  return (burnt * masscorekg / (4 * mh)) * 4.19737e-12 / (lsun * bclratio) / 31560000;
}

}  // namespace

CoreAge computecoreage(ModelState& s, double nucstarratio) {
  CoreAge out;
  const PolytropeTable table = polytropetable(s);
  const int length = looplimset2(s, 0);
  const double xi1 = firstzero(s.starform);

  s.rhcore = 0;
  for (int k = 0; k < length; ++k) {
    const double tt = table.theta[k] * s.xtc;
    const double rr = (table.xi[k] / xi1) * (s.xrstar / rsun);
    if (tt > kCoreTemperature) s.rhcore = rr;
  }

  // The central sphere out to table point 1 always counts; the shells only where their inner
  // point is hotter than the threshold.
  const double rhoc = s.xdensitycentral;
  const double rprime = s.xrstar / rsun;
  const double d = (table.xi[1] / xi1) * rprime;
  out.masscorekg = 4.32212 * ((d * rsun) * (d * rsun) * (d * rsun)) * rhoc;
  for (int k = 1; k <= length - 2; ++k) {
    const double ro0 = pointdensity(s.starform, rhoc, table.theta[k]);
    const double ro1 = pointdensity(s.starform, rhoc, table.theta[k + 1]);
    const double romid = (ro0 + ro1) / 2;
    const double tt = table.theta[k] * s.xtc;
    const double delrr = (table.xi[k + 1] / xi1) * rprime - (table.xi[k] / xi1) * rprime;
    const double rr = ((table.xi[k] / xi1) * rprime + (table.xi[k + 1] / xi1) * rprime) / 2;
    if (tt > kCoreTemperature)
      out.masscorekg =
          out.masscorekg + 12.96636 * ((rr * rsun) * (rr * rsun)) * (delrr * rsun) * romid;
  }

  // The pp rate goes with X squared: X / sqrt(ratio) brings the nuclear luminosity down to the
  // observed one. With no nuclear luminosity claynormx keeps its last value.
  const double ratio = nucstarratio;
  const double chemx = s.chemx;
  if (ratio > 0) s.claynormx = chemx / std::sqrt(ratio);
  if (ratio > 1)
    s.delh = chemx - s.claynormx;
  else
    s.delh = 0;

  out.starage = burningyears(s.delh, out.masscorekg, s.bclratio);

  out.chemmucore = 1 / (2 * (chemx - s.delh) + 0.75 * (s.chemy + s.delh) + 0.5 * s.chemz);
  out.corelifetime = burningyears(chemx, out.masscorekg, s.bclratio);
  out.rhcore = s.rhcore;
  out.delh = s.delh;
  out.claynormx = s.claynormx;
  return out;
}

}  // namespace marivolt
