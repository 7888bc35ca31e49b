#include "nuclear/luminosity_reference.hpp"

#include <cmath>
#include <limits>

#include "model/numeric_reference.hpp"
#include "nuclear/rates.hpp"
#include "nuclear/shells.hpp"
#include "reference/polytrope_tables.hpp"

namespace marivolt {

namespace {

// The rates as literally written: every call forms its own roots and exponentials with the
// literal bisections.
constexpr double kF3a = 1.0;

struct Lifetimes {
  double taue;  // 7Be against electron capture, s
  double taup;  // 7Be against proton capture, s
};

Lifetimes lifetimesreference(const ModelState& s, double ro, double t) {
  using constants::mh;
  const double np = ro * s.chemx / mh;
  const double ne =
      (ro * s.chemy / (40 * mh)) * 2 + (ro * s.chemx / mh) * 1 + ro * s.chemz / (2 * mh);
  Lifetimes life;
  // A capture rate that underflows to 0 gives an infinite lifetime, also where another factor
  // of the rate overflowed.
  life.taue = 1 / zeroproduct(7.05e-33, ne, std::sqrt(1e6 / t));
  const double sv = cuberootreference(1e6 / t);
  life.taup = 1 / zeroproduct(std::exp(-102.65 * sv), 6.3e-17, np, sv, sv);
  return life;
}

double psireference(const ModelState& s, double alpha, double ro, double t, int j);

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

double psireference(const ModelState& s, double alpha, double ro, double t, int /*j*/) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // alpha -> 0 (no helium, a cool point, or 2 / alpha beyond the range of a double): fppi -> 1
  // and phi -> 1.
  if (alpha == 0 || std::isinf(2 / alpha)) return 0.981;
  double phi = 2;  // alpha -> infinity: w -> 1 and phi -> 2
  double fppi = 0;
  if (!std::isinf(alpha)) {
    phi = 1 - alpha + alpha * std::sqrt(2 / alpha + 1);
    const double w = std::sqrt(2 / alpha + 1);
    fppi = (w - 1) / (w + 3);
  }
  Lifetimes life = lifetimesreference(s, ro, t);
  const double sum = life.taup + life.taue;
  // Both lifetimes vanish where the densities overflow, and their sum overflows where both are
  // near the top of the range; the density cancels from their ratio.
  if (!std::isinf(life.taup) && !(sum > 0 && sum < infinity)) life = lifetimesreference(s, 1.0, t);
  // No proton capture on 7Be: the whole non-PPI share goes through PPII.
  const double fppii =
      std::isinf(life.taup) ? 1 - fppi : (1 - fppi) * life.taup / (life.taup + life.taue);
  const double fppiii = (1 - fppi) - fppii;
  return (0.981 * fppi + 0.961 * fppii + 0.727 * fppiii) * phi;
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

double triplealpharatereference(const ModelState& s, double ro, double t8) {
  const double y = s.chemy;
  const double q = 1 / t8;
  // Cool points: exp underflows where (1 / T8)^3 may overflow; hot dense points: rho^2
  // overflows where (1 / T8)^3 underflows.
  return zeroproduct(std::exp(-44.02 / t8), 50.8, y * y * y, ro * ro, q * q * q, kF3a);
}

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
  const double zeta = zetacal(s);
  s.scclaytonluminosity = integrate(
      s, j, [&s, zeta](double ro, double t) { return ppscreenedreference(s, ro, t, zeta); });
  s.totalhluminosity = s.scclaytonluminosity + s.cnoluminosity;
  s.totalluminosity = s.totalhluminosity + s.heliumluminosity;
}

}  // namespace marivolt
