#include "nuclear/rates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "marivolt/constants.hpp"
#include "model/numeric.hpp"
#include "nuclear/shells.hpp"

namespace marivolt {

namespace {

// Atomic masses by atomic number as the screening sum uses them (hydrogen 1.0097, copper 60.0).
constexpr std::array<double, 30> kAtomicMass = {
    1.0,    1.0097,  4.0026, 6.939,   9.0122, 10.811,  12.01115, 14.0067, 15.9994, 18.9984,
    20.183, 22.9898, 24.312, 26.9815, 28.086, 30.9738, 32.064,   35.453,  39.948,  39.102,
    40.08,  44.956,  47.9,   50.942,  51.996, 54.938,  55.847,   58.9332, 58.71,   60.0,
};

constexpr double kF3a = 1.0;

// The factors of the pp rate that depend on a point's temperature t (K) alone, formed once for
// every use at the point: v = cuberoot(1e6 / t), q = sqrt(1e6 / t), and c = cuberoot(t / 1e6)
// when the caller has formed it already (NaN: clayat forms it).
struct PointTemperature {
  double t;
  double v;
  double q;
  double c = std::numeric_limits<double>::quiet_NaN();
};

PointTemperature pointtemperature(double t) {
  return {t, cuberoot(1e6 / t), std::sqrt(1e6 / t)};
}

struct Lifetimes {
  double taue;  // 7Be against electron capture, s
  double taup;  // 7Be against proton capture, s
};

Lifetimes lifetimes(const Chemistry& chem, double ro, double v, double q) {
  using constants::mh;
  const double np = ro * chem.x / mh;
  const double ne = (ro * chem.y / (40 * mh)) * 2 + (ro * chem.x / mh) * 1 + ro * chem.z / (2 * mh);
  Lifetimes life;
  // A capture rate that underflows to 0 gives an infinite lifetime, also where another factor
  // of the rate overflowed.
  life.taue = 1 / zeroproduct(7.05e-33, ne, q);
  const double sv = v;
  life.taup = 1 / zeroproduct(exporzero(-102.65 * sv), 6.3e-17, np, sv, sv);
  return life;
}

double psiat(const Chemistry& chem, double alpha, double ro, const PointTemperature& pt) {
  return branching(chem, alpha, ro, pt.v, pt.q);
}

double clayat(const Chemistry& chem, const PointTemperature& pt, double ro) {
  const double vt = pt.v;
  const double decay = exporzero(-100 * vt);
  // At cool points the exponential underflows: alpha is 0 there, even where Y / X overflows.
  const double alpha = decay == 0 ? 0.0 : decay * (chem.y / chem.x * 1.2e17) * (chem.y / chem.x);
  const double p = psiat(chem, alpha, ro, pt);
  const double t6 = pt.t / 1e6;
  const double c = std::isnan(pt.c) ? cuberoot(t6) : pt.c;
  const double cpp = 1 + 0.0123 * c + 0.0109 * (c * c) + 0.00095 * t6;
  return cpp * p;
}

double ppunscreenedat(const Chemistry& chem, double ro, const PointTemperature& pt) {
  const double x = chem.x;
  if (x == 0) return 0;
  const double vo = pt.v;
  const double tunnel = exporzero(-33.81 * vo);
  // Below about 100 K the tunnelling factor underflows (and vo^2 may overflow).
  if (tunnel == 0) return 0;
  return zeroproduct(clayat(chem, pt, ro), tunnel, 0.236, x * x, ro, vo * vo);
}

// The CNO rate's factors before T6^19.9.
double cnolead(const Chemistry& chem, double ro) {
  return chem.cno * 8.24e-31 * chem.x * ro;
}

double ppscreenedat(const Chemistry& chem, double ro, const PointTemperature& pt, double zeta) {
  const double unscreened = ppunscreenedat(chem, ro, pt);
  if (unscreened == 0) return 0;
  const double q = pt.q;
  const double e = 0.188 * std::sqrt(ro) * std::sqrt(zeta) * q * q * q;
  return unscreened * exporzero(e);
}

}  // namespace

double branching(const Chemistry& chem, double alpha, double ro, double v, double q) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // alpha -> 0 (no helium, a cool point, or 2 / alpha beyond the range of a double): fppi -> 1
  // and phi -> 1.
  if (alpha == 0 || std::isinf(2 / alpha)) return 0.981;
  double phi = 2;  // alpha -> infinity: w -> 1 and phi -> 2
  double fppi = 0;
  if (!std::isinf(alpha)) {
    const double w = std::sqrt(2 / alpha + 1);
    phi = 1 - alpha + alpha * w;
    fppi = (w - 1) / (w + 3);
  }
  Lifetimes life = lifetimes(chem, ro, v, q);
  const double sum = life.taup + life.taue;
  // Both lifetimes vanish where the densities overflow, and their sum overflows where both are
  // near the top of the range; the density cancels from their ratio.
  if (!std::isinf(life.taup) && !(sum > 0 && sum < infinity)) life = lifetimes(chem, 1.0, v, q);
  // No proton capture on 7Be: the whole non-PPI share goes through PPII.
  const double fppii =
      std::isinf(life.taup) ? 1 - fppi : (1 - fppi) * life.taup / (life.taup + life.taue);
  const double fppiii = (1 - fppi) - fppii;
  return (0.981 * fppi + 0.961 * fppii + 0.727 * fppiii) * phi;
}

double zetacal(const Chemistry& chem) {
  const double xf = chem.x;
  const double yf = chem.y;
  const double zf = 1 - chem.x - chem.y;
  double sum = 0;
  for (int z = 3; z <= 29; ++z) sum = sum + chem.distribution[z];
  double zeta = 2 * xf / kAtomicMass[1];
  zeta = zeta + 6 * yf / kAtomicMass[2];
  for (int z = 3; z <= 29; ++z)
    zeta = zeta + (chem.distribution[z] / kAtomicMass[z]) * ((z * z + z) * (zf / sum));
  return zeta;
}

double clay(const Chemistry& chem, double t, double ro) {
  return clayat(chem, pointtemperature(t), ro);
}

double psi(const Chemistry& chem, double alpha, double ro, double t) {
  return psiat(chem, alpha, ro, pointtemperature(t));
}

double ppunscreened(const Chemistry& chem, double ro, double t) {
  return ppunscreenedat(chem, ro, pointtemperature(t));
}

double ppscreened(const Chemistry& chem, double ro, double t, double zeta) {
  return ppscreenedat(chem, ro, pointtemperature(t), zeta);
}

double cnorate(const Chemistry& chem, double ro, double t6) {
  const double lead = cnolead(chem, ro);
  // No hydrogen or no CNO (or a product below the range): 0, not 0 times an overflowed T6^19.9.
  if (lead == 0) return 0;
  return lead * nthpower(nthroot(t6, 10), 199);
}

double triplealpharate(const Chemistry& chem, double ro, double t8) {
  const double y = chem.y;
  const double q = 1 / t8;
  // Cool points: exp underflows where (1 / T8)^3 may overflow; hot dense points: rho^2
  // overflows where (1 / T8)^3 underflows.
  return zeroproduct(exporzero(-44.02 / t8), 50.8, y * y * y, ro * ro, q * q * q, kF3a);
}

void pointrates(const Chemistry& chem, std::span<const double> ro, std::span<const double> t,
                double zeta, std::span<PointRates> rates) {
  // The roots and powers of a block of points are formed together, side by side in vector
  // lanes (see nthroots): the same doubles as one point at a time.
  constexpr std::size_t kPoints = 64;
  std::array<double, kPoints> lead, t6, inverse, base, root, v, c, power;
  for (std::size_t first = 0; first < ro.size(); first += kPoints) {
    const std::size_t size = std::min(kPoints, ro.size() - first);
    const auto block = [size](std::array<double, kPoints>& a) { return std::span(a).first(size); };
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t k = first + i;
      lead[i] = cnolead(chem, ro[k]);
      t6[i] = t[k] / 1e6;
      inverse[i] = 1e6 / t[k];
      // 1 for a point without a CNO rate: its root is not wanted, and 1 costs the fewest rounds.
      base[i] = lead[i] != 0 ? t6[i] : 1.0;
    }
    nthroots(block(base), 10, block(root));
    for (std::size_t i = 0; i < size; ++i)
      if (lead[i] == 0) root[i] = 1.0;
    nthpowers(block(root), 199, block(power));
    // Without hydrogen the pp rate is 0 before any root is formed.
    if (chem.x != 0) {
      cuberoots(block(inverse), block(v));
      cuberoots(block(t6), block(c));
    }
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t k = first + i;
      // No hydrogen or no CNO: 0, as cnorate() decides.
      rates[k].cno = lead[i] == 0 ? 0.0 : lead[i] * power[i];
      rates[k].helium = triplealpharate(chem, ro[k], t[k] / 1e8);
      rates[k].pp =
          chem.x == 0 ? 0.0
                      : ppscreenedat(chem, ro[k], {t[k], v[i], std::sqrt(1e6 / t[k]), c[i]}, zeta);
    }
  }
}

}  // namespace marivolt
