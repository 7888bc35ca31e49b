// The numbers of a depth scan without its text, for the benchmarks: each step's model, flags,
// nuclear luminosity, ratio and core age formed with the arithmetic of computestar(),
// computestep() and computecoreage(), once with the fast forms and once with the reference forms
// of findbeta and the nuclear luminosity. agreeswithscan() holds this copy to the engine's own
// scan before anything is timed.
#pragma once

#include <array>
#include <cmath>

#include "model/numeric.hpp"
#include "model/numeric_reference.hpp"
#include "nuclear/luminosity.hpp"
#include "nuclear/luminosity_reference.hpp"
#include "nuclear/shells.hpp"
#include "reference/bolometric.hpp"
#include "reference/polytrope_tables.hpp"
#include "scan/depth_scan.hpp"
#include "state/model_state.hpp"

namespace marivolt::bench {

struct Forms {
  double (*findbeta)(double);
  void (*nuclearluminosity)(ModelState&, int);
};
inline constexpr Forms kFast{findbeta, nuclearluminosity};
inline constexpr Forms kReference{findbetareference, nuclearluminosityreference};

struct ScanNumbers {
  std::array<double, kScanSteps> distance{};
  std::array<double, kScanSteps> ratio{};
  std::array<double, kScanSteps> starage{};
  std::array<double, kScanSteps> corelifetime{};
};

struct StepValues {
  double lratio = 0.0;
  double ratio = 0.0;
  double starage = 0.0;
  double corelifetime = 0.0;
  double spare = 0.0;  // the printed-only values, summed so that none is optimised away
};

// A sun-like G2 star at 7.0 mag and 100 ly, X = 0.75, Y = 0.23, Z = 0.02, scanned +- 5 %.
inline ModelState sunlike(int starform) {
  ModelState s;
  initpolytrope(s);
  s.sp.starname = "Sol_like";
  s.sp.spectcode = 'G';
  s.sp.spectnumber = 2.0;
  s.sp.classification = kDwarf;
  s.sp.surftemp = 5770.0;
  s.surfacetemp = 5770.0;
  s.visualmag = 7.0;
  s.lightyears = 100.0;
  s.percent = 5.0;
  s.scanscale = 1.0;
  s.starform = starform;
  s.chemx = 0.75;
  s.chemy = 0.23;
  s.chemz = 0.02;
  s.chemmu = 1 / (2 * 0.75 + 0.75 * 0.23 + 0.5 * 0.02);
  s.real_xcno = constants::xcno;
  s.msmodels = 1;
  return s;
}

// computestar()'s arithmetic at r light-years, leaving the same fields in `s`.
inline StepValues modelvalues(ModelState& s, double r, const Forms& forms) {
  using constants::a;
  using constants::k;
  using constants::mh;
  const bool eddington = s.starform != 1 && s.starform != 2;
  const double densityratio = s.starform == 1 ? 5.99071 : s.starform == 2 ? 152.884 : 54.1825;
  const double pressurefactor = s.starform == 1   ? 1.3042742122545077
                                : s.starform == 2 ? 0.024444017391446072
                                                  : 0.089981978726384;
  const double bindingcoef = s.starform == 1   ? 5.717142857142857e-11
                             : s.starform == 2 ? 1.334e-10
                                               : 1.0005e-10;
  auto massfromluminosity = [](double l, double x) {
    return std::exp(std::log10(l) * (2.302585 / x));
  };
  StepValues v;
  const double m = s.visualmag;
  const double tsurface = s.surfacetemp;
  const double xt = std::log10(tsurface);
  const double bc = bolometric(xt, BcProbe{});
  const double rpc = r / constants::lightyearsperparsec;
  const double absmagnbc = m + 5 - 5 * std::log10(rpc);
  const double absmag = absmagnbc + bc;
  v.lratio = std::exp(2.302585 * (4.761176 - absmag) / 2.5);
  const double lrationbc = std::exp(2.302585 * (4.761176 - absmagnbc) / 2.5);
  s.bclratio = v.lratio;
  const double mratiobest = massfromluminosity(v.lratio, 3.409);
  s.bcmratiobest = mratiobest;
  v.spare = massfromluminosity(v.lratio, 3.0) + massfromluminosity(lrationbc, 3.0) +
            massfromluminosity(v.lratio, 4.0) + massfromluminosity(lrationbc, 4.0) +
            massfromluminosity(lrationbc, 3.409);
  const double tratio = 5770 / tsurface;
  const double rratio = std::sqrt(v.lratio) * (tratio * tratio);
  const Classification flags = classify(v.lratio, mratiobest, rratio, tsurface);
  v.spare += flags.wdwarfflag + flags.reddwarf + flags.redgiant;
  v.spare += std::sqrt(lrationbc) * (tratio * tratio);
  v.spare += std::exp(std::log(1 / mratiobest) * 2.409) * 12880000000;
  const double rstar = rratio * constants::rsun;
  const double mstar = mratiobest * constants::msun;
  s.xrstar = rstar;
  s.xmstar = mstar;
  s.xavgdensity = mstar / (rstar * rstar * rstar * 4.188786666666666);
  s.xdensitycentral = s.xavgdensity * densityratio;
  const double p =
      (mstar * mstar * 6.67e-11 / (rstar * rstar * rstar * rstar)) * (1 / pressurefactor);
  const double mu = s.chemmu;
  const double q = mu * mh / k;
  const double rho = s.xdensitycentral;
  const double fbeta = (a / 3) * (q * q * q * q) * (p * p * p) / (rho * rho * rho * rho);
  const double beta = eddington ? forms.findbeta(fbeta) : 1;
  v.spare += (1 - beta) * p / (beta * p);
  s.xtc = eddington ? (mu * mh / (k * rho)) * beta * p : p * mu * mh / (k * rho);
  if (!eddington) v.spare += 0.3333333333333333 * a * (s.xtc * s.xtc * s.xtc * s.xtc);
  v.spare += bindingcoef * (mstar * mstar) / rstar;
  return v;
}

// computecoreage()'s arithmetic for the step in `s` with ratio Lnuc/Lobserved.
inline void corevalues(ModelState& s, StepValues& v) {
  using constants::mh;
  using constants::rsun;
  const PolytropeTable table = polytropetable(s);
  const int length = looplimset2(s, 0);
  const double xi1 = s.starform == 1 ? 3.65375 : s.starform == 2 ? 9.53581 : 6.9011;
  s.rhcore = 0;
  for (int k = 0; k < length; ++k) {
    const double tt = table.theta[k] * s.xtc;
    const double rr = (table.xi[k] / xi1) * (s.xrstar / rsun);
    if (tt > 10000000.0) s.rhcore = rr;
  }
  const double rhoc = s.xdensitycentral;
  const double rprime = s.xrstar / rsun;
  const double d = (table.xi[1] / xi1) * rprime;
  double masscorekg = 4.32212 * ((d * rsun) * (d * rsun) * (d * rsun)) * rhoc;
  for (int k = 1; k <= length - 2; ++k) {
    const double ro0 = pointdensity(s.starform, rhoc, table.theta[k]);
    const double ro1 = pointdensity(s.starform, rhoc, table.theta[k + 1]);
    const double romid = (ro0 + ro1) / 2;
    const double tt = table.theta[k] * s.xtc;
    const double delrr = (table.xi[k + 1] / xi1) * rprime - (table.xi[k] / xi1) * rprime;
    const double rr = ((table.xi[k] / xi1) * rprime + (table.xi[k + 1] / xi1) * rprime) / 2;
    if (tt > 10000000.0)
      masscorekg = masscorekg + 12.96636 * ((rr * rsun) * (rr * rsun)) * (delrr * rsun) * romid;
  }
  if (v.ratio > 0) s.claynormx = s.chemx / std::sqrt(v.ratio);
  s.delh = v.ratio > 1 ? s.chemx - s.claynormx : 0;
  auto burningyears = [&](double burnt) {
    return (burnt * masscorekg / (4 * mh)) * 4.19737e-12 / (constants::lsun * s.bclratio) /
           31560000;
  };
  v.starage = burningyears(s.delh);
  v.corelifetime = burningyears(s.chemx);
}

// One step: the model, its nuclear luminosity, the ratio and the core age.
inline StepValues stepvalues(ModelState& s, double r, const Forms& forms) {
  StepValues v = modelvalues(s, r, forms);
  forms.nuclearluminosity(s, 0);
  v.ratio = s.totalluminosity / v.lratio;
  corevalues(s, v);
  return v;
}

// The twenty steps of the scan, farthest first, as scanstate() places them.
inline void scanvalues(ModelState& s, ScanNumbers& record, const Forms& forms) {
  s.msmodels = kScanSteps;
  const double deltad = s.lightyears / 200;
  for (int j = 0; j < kScanSteps; ++j) {
    const auto i = static_cast<std::size_t>(j);
    const double r =
        s.lightyears + (s.msmodels * deltad * s.scanscale) / 2 - j * deltad * s.scanscale;
    record.distance[i] = r;
    const StepValues v = stepvalues(s, r, forms);
    record.ratio[i] = v.ratio;
    record.starage[i] = v.starage;
    record.corelifetime[i] = v.corelifetime;
  }
}

// True when both forms give the engine's own scan of `star`: the ratio, age and core lifetime
// of every step to the last bit.
inline bool agreeswithscan(const ModelState& star) {
  ModelState engine = star;
  const ScanResult expected = scanstate(engine, {});
  if (expected.steps.size() != kScanSteps) return false;
  for (const Forms& forms : {kFast, kReference}) {
    ModelState s = star;
    ScanNumbers got;
    scanvalues(s, got, forms);
    for (std::size_t i = 0; i < kScanSteps; ++i) {
      const Step& step = expected.steps[i];
      if (got.distance[i] != step.distance || got.ratio[i] != step.ratio ||
          got.starage[i] != step.core.starage || got.corelifetime[i] != step.core.corelifetime)
        return false;
    }
  }
  return true;
}

}  // namespace marivolt::bench
