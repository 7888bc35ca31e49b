#include "literal/luminosity.hpp"

#include <cmath>
#include <limits>

#include "literal/numeric.hpp"
#include "nuclear/rates.hpp"
#include "nuclear/shells.hpp"
#include "marivolt/constants.hpp"

namespace marivolt::literal {

Chemistry chemistryof(const ModelState& s) {
  Chemistry c;
  c.x = s.chemx;
  c.y = s.chemy;
  c.z = s.chemz;
  c.cno = s.real_xcno;
  c.distribution = s.x;
  return c;
}

StarModel modelof(const ModelState& s) {
  StarModel model;
  model.central_density_kg_m3 = s.xdensitycentral;
  model.central_temperature_k = s.xtc;
  model.radius_m = s.xrstar;
  return model;
}

namespace {

// The rates as literally written: every call forms its own roots and exponentials with the
// literal bisections.

// The branching factor is the engine's own, given the literal root of 1e6 / t.
double psireference(const ModelState& s, double alpha, double ro, double t, int /*j*/) {
  return branching(chemistryof(s), alpha, ro, cuberootreference(1e6 / t), std::sqrt(1e6 / t));
}

double clayreference(const ModelState& s, double t, double ro, int j) {
  const double vt = cuberootreference(1e6 / t);
  const double decay = std::exp(-100 * vt);
  // At cool points the exponential underflows: alpha is 0 there, even where Y / X overflows.
  const double alpha =
      decay == 0 ? 0.0 : decay * (s.chemy / s.chemx * 1.2e17) * (s.chemy / s.chemx);
  const double p = psireference(s, alpha, ro, t, j);
  const double t6 = t / 1e6;
  const double c = cuberootreference(t6);
  const double cpp = 1 + 0.0123 * c + 0.0109 * (c * c) + 0.00095 * t6;
  return cpp * p;
}

double ppunscreenedreference(const ModelState& s, double ro, double t) {
  const double x = s.chemx;
  if (x == 0) return 0;
  const double vo = cuberootreference(1e6 / t);
  const double tunnel = std::exp(-33.81 * vo);
  // Below about 100 K the tunnelling factor underflows (and vo^2 may overflow).
  if (tunnel == 0) return 0;
  return zeroproduct(clayreference(s, t, ro, 0), tunnel, 0.236, x * x, ro, vo * vo);
}

}  // namespace

double ppscreenedreference(const ModelState& s, double ro, double t, double zeta) {
  const double unscreened = ppunscreenedreference(s, ro, t);
  if (unscreened == 0) return 0;
  const double q = std::sqrt(1e6 / t);
  const double e = 0.188 * std::sqrt(ro) * std::sqrt(zeta) * q * q * q;
  return unscreened * std::exp(e);
}

double cnoratereference(const ModelState& s, double ro, double t6) {
  const double lead = s.real_xcno * 8.24e-31 * s.chemx * ro;
  // No hydrogen or no CNO (or a product below the range): 0, not 0 times an overflowed T6^19.9.
  if (lead == 0) return 0;
  return lead * nthpowerreference(nthrootreference(t6, 10), 199);
}

// No root in it: the engine's rate is the literal one.
double triplealpharatereference(const ModelState& s, double ro, double t8) {
  return triplealpharate(chemistryof(s), ro, t8);
}

namespace {

// One rate integrated over the central sphere and the shells of the polytrope, in solar
// luminosities. rate(ro, t) takes the density in kg/m^3 and the temperature in K.
template <typename Rate>
double integrate(ModelState& s, int j, Rate rate) {
  limset0(s);
  double epsilonmks0 = rate(s.ro, s.tc);
  double epsilonmks1 = rate(s.ro1, s.tc1);
  limset2(s, j);
  // The sphere takes the mean rate times the mean density; the shells average rate x density.
  double tluminosity = zeroproduct((epsilonmks0 + epsilonmks1) / 2, (s.ro + s.ro1) / 2,
                                   1.3333333333333333, constants::pi, s.r, s.r, s.r);
  const int n = looplimset(s);
  for (int i = 1; i <= n - 1; ++i) {
    limset1(s, j, i);
    epsilonmks0 = rate(s.ro, s.t);
    epsilonmks1 = rate(s.ro1, s.t1);
    limsetr(s, j, i);
    tluminosity = lumshell(s.r0, s.r1, epsilonmks0, epsilonmks1, s.ro, s.ro1, tluminosity);
  }
  return tluminosity / constants::lsun;
}

}  // namespace

void nuclearluminosityreference(ModelState& s, int j) {
  s.cnoluminosity =
      integrate(s, j, [&s](double ro, double t) { return cnoratereference(s, ro, t / 1e6); });
  s.heliumluminosity = integrate(
      s, j, [&s](double ro, double t) { return triplealpharatereference(s, ro, t / 1e8); });
  const double zeta = zetacal(chemistryof(s));
  s.scclaytonluminosity = integrate(
      s, j, [&s, zeta](double ro, double t) { return ppscreenedreference(s, ro, t, zeta); });
  s.totalhluminosity = s.scclaytonluminosity + s.cnoluminosity;
  s.totalluminosity = s.totalhluminosity + s.heliumluminosity;
}

ModelState modelstate(int starform, const StarModel& model, const Chemistry& chemistry) {
  ModelState s;
  s.starform = starform;
  s.xdensitycentral = model.central_density_kg_m3;
  s.xtc = model.central_temperature_k;
  s.xrstar = model.radius_m;
  s.chemx = chemistry.x;
  s.chemy = chemistry.y;
  s.chemz = chemistry.z;
  s.real_xcno = chemistry.cno;
  s.x = chemistry.distribution;
  return s;
}

int looplimset(const ModelState& s) {
  return looplimset2(s, 0) - 2;
}

int looplimset2(const ModelState& s, int /*i*/) {
  return polytropeofcode(s.starform).length();
}

void limset0(ModelState& s) {
  const Polytrope& p = polytropeofcode(s.starform);
  s.ro = s.xdensitycentral;
  s.tc = s.xtc;
  s.tc1 = s.xtc * p.theta[1];
  s.ro1 = pointdensity(p, s.xdensitycentral, p.theta[1]);
}

void limset1(ModelState& s, int /*j*/, int i) {
  const Polytrope& p = polytropeofcode(s.starform);
  const auto k = static_cast<std::size_t>(i);
  s.ro = pointdensity(p, s.xdensitycentral, p.theta[k]);
  s.t = s.xtc * p.theta[k];
  s.ro1 = pointdensity(p, s.xdensitycentral, p.theta[k + 1]);
  s.t1 = s.xtc * p.theta[k + 1];
}

void limset2(ModelState& s, int /*j*/) {
  const Polytrope& p = polytropeofcode(s.starform);
  s.r = s.xrstar * p.xi[1] / p.radiusxi;
}

void limsetr(ModelState& s, int /*j*/, int i) {
  const Polytrope& p = polytropeofcode(s.starform);
  const auto k = static_cast<std::size_t>(i);
  const double xis = p.radiusxi;
  s.r0 = s.xrstar * p.xi[k] / xis;
  s.r1 = s.xrstar * p.xi[k + 1] / xis;
}

Nuclear nuclearluminosity(const Polytrope& polytrope, const StarModel& model,
                          const Chemistry& chemistry) {
  const int starform = polytrope.index == 1.5 ? 1 : polytrope.index == 3.5 ? 2 : 0;
  ModelState s = modelstate(starform, model, chemistry);
  nuclearluminosityreference(s, 0);
  Nuclear out;
  out.pp_lsun = s.scclaytonluminosity;
  out.cno_lsun = s.cnoluminosity;
  out.triple_alpha_lsun = s.heliumluminosity;
  out.hydrogen_lsun = s.totalhluminosity;
  out.nuclear_lsun = s.totalluminosity;
  return out;
}

}  // namespace marivolt::literal
