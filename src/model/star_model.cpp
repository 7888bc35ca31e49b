#include "model/star_model.hpp"

#include <cmath>

#include "io/program_exit.hpp"
#include "model/numeric.hpp"
#include "reference/bolometric.hpp"

namespace marivolt {

namespace {

// The constants of one polytropic structure.
struct Structure {
  double densityratio;    // central over mean density
  double pressurefactor;  // G M^2 / R^4 over the central pressure
  double bindingcoef;     // 3G / (5 - n) with G = 6.67e-11
};

const Structure& structureof(int starform) {
  static constexpr Structure kStructures[] = {
      {54.1825, 0.089981978726384, 1.0005e-10},              // n = 3
      {5.99071, 1.3042742122545077, 5.717142857142857e-11},  // n = 1.5
      {152.884, 0.024444017391446072, 1.334e-10},            // n = 3.5
  };
  return kStructures[starform == 1 || starform == 2 ? starform : 0];
}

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

void luminositylimit(const ModelState& s, Console& console, Report& report, double r, double m,
                     double lratio) {
  if (!(lratio > kLuminosityLimit)) return;
  console.printf("!Error!\nL/Lsun = %e >> Max = 10**6 for stable physical stars.\n", lratio);
  console.print("Probable cause: parameter entry invalid.\n");
  console.printf("  Distance = %e LY\n", r);
  console.printf("  Visual magnitude = %f \n", m);
  console.printf("  Spectral type = %c%2.1f. \n", s.sp.spectcode, s.sp.spectnumber);
  if (lratio < 3e9) {
    console.print("The object is brighter than a nova, dimmer than a supernova.\n");
  } else if (lratio > 3e9 && lratio < 5e10) {
    console.print("The object is in the supernova luminosity range.\n");
  } else if (lratio > 5e10) {
    console.print("The object is brighter than a typical supernova.\n");
  }
  console.print("May cause numeric exception! -> EXIT MARIVOLT.\n");
  report.flush();
  throw ProgramExit{1};
}

StarStep modelstar(ModelState& s, Console& console, Report& report, double r) {
  using constants::a;
  using constants::k;
  using constants::mh;
  const bool eddington = s.starform != 1 && s.starform != 2;  // n = 3
  const Structure& structure = structureof(s.starform);

  StarStep st;
  st.r = r;
  st.m = s.visualmag;
  st.tsurface = s.surfacetemp;
  st.xt = std::log10(st.tsurface);
  st.bc = bolometric(console, st.xt);

  st.rpc = r / constants::lightyearsperparsec;
  st.absmagnbc = st.m + 5 - 5 * std::log10(st.rpc);
  st.absmag = st.absmagnbc + st.bc;

  st.lratio = std::exp(2.302585 * (4.761176 - st.absmag) / 2.5);
  st.lrationbc = std::exp(2.302585 * (4.761176 - st.absmagnbc) / 2.5);
  s.bclratio = st.lratio;
  report.printf("L/Lsun = %e, with bolometric correction BC = %f\n", st.lratio, st.bc);
  report.printf("L/Lsun = %e, without bolometric correction.\n", st.lrationbc);

  luminositylimit(s, console, report, r, st.m, st.lratio);

  st.mratio = massfromluminosity(st.lratio, 3.0);
  st.mrationbc = massfromluminosity(st.lrationbc, 3.0);
  st.mratiolow = massfromluminosity(st.lratio, 4.0);
  st.mratiolownbc = massfromluminosity(st.lrationbc, 4.0);
  report.printf("%f < M/Msun < %f,  3 < x < 4., with B.C.\n", st.mratiolow, st.mratio);
  report.printf("%f < M/Msun < %f,  3 < x < 4., without B.C.\n", st.mratiolownbc, st.mrationbc);
  st.mratiobest = massfromluminosity(st.lratio, 3.409);
  st.mratiobestnbc = massfromluminosity(st.lrationbc, 3.409);
  s.bcmratiobest = st.mratiobest;
  report.printf("M/Msun = %f , x = %f  best mass-lum fit with B.C..\n", st.mratiobest, 3.409);
  report.printf("M/Msun = %f , x = %f  best mass-lum fit without B.C..\n", st.mratiobestnbc, 3.409);

  const double tratio = 5770 / st.tsurface;
  st.rratio = std::sqrt(st.lratio) * (tratio * tratio);
  report.printf("R/Rsun = %e with bolometric corrections.\n", st.rratio);
  st.rrationbc = std::sqrt(st.lrationbc) * (tratio * tratio);
  report.printf("R/Rsun = %e without bolometric corrections.\n", st.rrationbc);

  report.printf("Visual magnitude   m = %f,", st.m);
  st.ageschw = std::exp(std::log(1 / st.mratiobest) * 2.409) * 12880000000;
  report.printf("  Schw. Lifetime = %e years.\n", st.ageschw);

  report.printf("Absolute magnitude with bolometric cor. M + B.C. = %f\n", st.absmag);
  report.printf("Absolute magnitude without bolometric cor. M = %f\n", st.absmagnbc);
  report.printf("r = %e light-years = %e parsecs.\n", r, st.rpc);

  st.rstar = st.rratio * constants::rsun;
  s.xrstar = st.rstar;
  st.mstar = st.mratiobest * constants::msun;
  s.xmstar = st.mstar;
  report.printf("Radius = %e meters. ", st.rstar);
  report.printf("Mass = %e kg.\n", st.mstar);

  const double rstar = st.rstar;
  const double mstar = st.mstar;
  st.avgdensity = mstar / (rstar * rstar * rstar * 4.188786666666666);
  s.xavgdensity = st.avgdensity;
  st.densitycentral = st.avgdensity * structure.densityratio;
  s.xdensitycentral = st.densitycentral;

  st.pressurecentral =
      (mstar * mstar * 6.67e-11 / (rstar * rstar * rstar * rstar)) * (1 / structure.pressurefactor);
  report.printf("Average density=%e kg/m**3. ", st.avgdensity);
  report.printf("Central density=%e kg/m**3.\n", st.densitycentral);
  report.printf("Central total pressure = %e Newtons/m**2.\n", st.pressurecentral);

  const double mu = s.chemmu;
  const double q = mu * mh / k;
  const double p = st.pressurecentral;
  const double rho = st.densitycentral;
  st.fbeta = (a / 3) * (q * q * q * q) * (p * p * p) / (rho * rho * rho * rho);
  if (eddington) report.printf("[1 - beta]/beta**4 = %e. ", st.fbeta);

  report.print(carboncycleline(st.mratiobest));

  if (eddington) {
    st.beta = findbeta(st.fbeta);
    report.printf("Beta = %e. Pgas = beta*Ptotal, Pradiation = (1-beta)*Ptotal.\n", st.beta);
  } else {
    st.beta = 1;
  }

  st.pgas = st.beta * p;
  st.pradiation = (1 - st.beta) * p;
  st.pratio = st.pradiation / st.pgas;
  if (eddington) {
    report.printf("Pradiation/Ptotal = %e. ", 1 - st.beta);
    report.printf("Pgas/Ptotal = %e.\n", st.beta);
    report.printf("Pradiation/Pgas = %e. ", st.pratio);
  }

  if (eddington) {
    st.tc = (mu * mh / (k * rho)) * st.beta * p;
  } else {
    st.tc = p * mu * mh / (k * rho);
  }
  s.xtc = st.tc;
  report.printf("Tcentral = %e deg Kelvin.\n", st.tc);

  if (!eddington) {
    const double tc = st.tc;
    st.centradpress = 0.3333333333333333 * a * (tc * tc * tc * tc);
    report.printf("Central Radiation pressure = %e Newtons/m**2.\n", st.centradpress);
  }

  st.omega = structure.bindingcoef * (mstar * mstar) / rstar;
  report.printf("Grav binding energy = %e J. ", st.omega);

  report.print(presupernovaline(st.mratiobest));
  return st;
}

}  // namespace marivolt
