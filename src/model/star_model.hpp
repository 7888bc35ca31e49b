// The polytropic model of the star placed at one trial distance: luminosity with and without
// bolometric correction, mass, radius, densities, central pressure and temperature, Eddington's
// beta and the binding energy, each written to the report as soon as it is computed.
#pragma once

#include "io/console.hpp"
#include "io/report.hpp"
#include "state/model_state.hpp"

namespace marivolt {

// Every value of one step, for the scan and for tests.
struct StarStep {
  double r = 0.0;  // distance, light-years
  double m = 0.0, tsurface = 0.0, xt = 0.0, bc = 0.0;
  double rpc = 0.0, absmagnbc = 0.0, absmag = 0.0;
  double lratio = 0.0, lrationbc = 0.0;
  double mratio = 0.0, mrationbc = 0.0, mratiolow = 0.0, mratiolownbc = 0.0;
  double mratiobest = 0.0, mratiobestnbc = 0.0;
  double rratio = 0.0, rrationbc = 0.0;
  double ageschw = 0.0;
  double rstar = 0.0, mstar = 0.0, avgdensity = 0.0, densitycentral = 0.0;
  double pressurecentral = 0.0, fbeta = 0.0, beta = 0.0;
  double pgas = 0.0, pradiation = 0.0, pratio = 0.0;
  double tc = 0.0, centradpress = 0.0, omega = 0.0;
};

// Luminosity above which the model is not a stable star (solar units).
inline constexpr double kLuminosityLimit = 10000000.0;

// Builds the model at r light-years, writes its report lines and leaves xrstar, xmstar,
// xavgdensity, xdensitycentral, xtc, bclratio and bcmratiobest in `s`. Above the luminosity
// limit it prints the error lines to the console, flushes the report and throws
// ProgramExit{1}.
StarStep modelstar(ModelState& s, Console& console, Report& report, double r);

// The luminosity check of one step, on its own so that the exact thresholds can be tried:
// returns when lratio is at most kLuminosityLimit; otherwise prints the error lines for the
// star at r light-years with visual magnitude m, flushes the report and throws ProgramExit{1}.
// The mass-dependent report lines: the carbon-cycle line (or the bare newline) and the
// pre-supernova verdict, for M/Msun = mratiobest. On their own because exp() never returns the
// exact thresholds 2 and 6.23 from the model's luminosity formula.
const char* carboncycleline(double mratiobest);
const char* presupernovaline(double mratiobest);

void luminositylimit(const ModelState& s, Console& console, Report& report, double r, double m,
                     double lratio);

}  // namespace marivolt
