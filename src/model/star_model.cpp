#include "model/star_model.hpp"

#include <cmath>

#include "reference/bolometric.hpp"
#include "reference/constants.hpp"

namespace marivolt {

namespace {

// M/Msun from L/Lsun for the mass-luminosity exponent x.
double massfromluminosity(double l, double x) {
  return std::exp(std::log10(l) * (2.302585 / x));
}

}  // namespace

const char* carboncycleline(double mratiobest) {
  return mratiobest > 2 ? "Carbon Cycle ON: M > 2*M_sun\n" : "\n";
}

const char* presupernovaline(double mratiobest) {
  return mratiobest > 6.23 ? "Pre-Supernova M/Msun > 6.23.\n"
                           : "Not Pre-Supernova: M/Msun < 6.23.\n";
}

bool overlimit(const StarStep& step) {
  return step.lratio > kLuminosityLimit;
}

StarStep starmodel(const Polytrope& structure, const Star& star, double r,
                   const BolometricProbe& probe, BetaSolver findbeta) {
  using constants::a;
  using constants::k;
  using constants::mh;
  const bool eddington = structure.eddington;

  StarStep st;
  st.r = r;
  st.m = star.vmag;
  st.tsurface = star.surftemp;
  st.xt = std::log10(st.tsurface);
  st.bc = bolometric(st.xt, probe);

  st.rpc = r / constants::lightyearsperparsec;
  st.absmagnbc = st.m + 5 - 5 * std::log10(st.rpc);
  st.absmag = st.absmagnbc + st.bc;

  st.lratio = std::exp(2.302585 * (4.761176 - st.absmag) / 2.5);
  st.lrationbc = std::exp(2.302585 * (4.761176 - st.absmagnbc) / 2.5);

  if (overlimit(st)) return st;

  st.mratio = massfromluminosity(st.lratio, 3.0);
  st.mrationbc = massfromluminosity(st.lrationbc, 3.0);
  st.mratiolow = massfromluminosity(st.lratio, 4.0);
  st.mratiolownbc = massfromluminosity(st.lrationbc, 4.0);
  st.mratiobest = massfromluminosity(st.lratio, 3.409);
  st.mratiobestnbc = massfromluminosity(st.lrationbc, 3.409);

  const double tratio = 5770 / st.tsurface;
  st.rratio = std::sqrt(st.lratio) * (tratio * tratio);
  st.rrationbc = std::sqrt(st.lrationbc) * (tratio * tratio);

  st.ageschw = std::exp(std::log(1 / st.mratiobest) * 2.409) * 12880000000;

  st.rstar = st.rratio * constants::rsun;
  st.mstar = st.mratiobest * constants::msun;

  const double rstar = st.rstar;
  const double mstar = st.mstar;
  st.avgdensity = mstar / (rstar * rstar * rstar * 4.188786666666666);
  st.densitycentral = st.avgdensity * structure.densityratio;

  st.pressurecentral =
      (mstar * mstar * 6.67e-11 / (rstar * rstar * rstar * rstar)) * (1 / structure.pressurefactor);

  const double mu = star.chemistry.mu;
  const double q = mu * mh / k;
  const double p = st.pressurecentral;
  const double rho = st.densitycentral;
  st.fbeta = (a / 3) * (q * q * q * q) * (p * p * p) / (rho * rho * rho * rho);

  if (eddington) {
    st.beta = findbeta(st.fbeta);
  } else {
    st.beta = 1;
  }

  st.pgas = st.beta * p;
  st.pradiation = (1 - st.beta) * p;
  st.pratio = st.pradiation / st.pgas;
  if (eddington) {
    st.tc = (mu * mh / (k * rho)) * st.beta * p;
  } else {
    st.tc = p * mu * mh / (k * rho);
  }

  if (!eddington) {
    const double tc = st.tc;
    st.centradpress = 0.3333333333333333 * a * (tc * tc * tc * tc);
  }

  st.omega = structure.bindingcoef * (mstar * mstar) / rstar;

  return st;
}

}  // namespace marivolt
