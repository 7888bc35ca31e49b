#include "nuclear/rates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "marivolt/constants.hpp"
#include "model/numeric.hpp"
#include "model/numeric_lanes.hpp"
#include "nuclear/shells.hpp"

namespace marivolt {

namespace {

// Atomic masses by atomic number as the screening sum uses them (hydrogen 1.0097, copper 60.0).
constexpr std::array<double, 30> kAtomicMass = {
    1.0,    1.0097,  4.0026, 6.939,   9.0122, 10.811,  12.01115, 14.0067, 15.9994, 18.9984,
    20.183, 22.9898, 24.312, 26.9815, 28.086, 30.9738, 32.064,   35.453,  39.948,  39.102,
    40.08,  44.956,  47.9,   50.942,  51.996, 54.938,  55.847,   58.9332, 58.71,   60.0,
};

// The triple-alpha rate's screening factor f_3alpha (unscreened: 1).
constexpr double kTripleAlphaScreening = 1.0;

// The coefficients of the rates, W/kg in SI units with T6 = T / 10^6 K and T8 = T / 10^8 K.
constexpr double kCnoCoefficient = 8.24e-31;      // eps_CNO = k X X_CNO rho T6^19.9
constexpr double kTripleAlphaCoefficient = 50.8;  // eps_3alpha = k Y^3 rho^2 T8^-3 e^(-k'/T8)
constexpr double kTripleAlphaExponent = 44.02;    // k' above
constexpr double kPpCoefficient = 0.236;          // eps_pp = k X^2 rho T6^-2/3 e^(-k'/T6^1/3)
constexpr double kPpTunnelling = 33.81;           // k' above: the Gamow tunnelling exponent
constexpr double kScreeningCoefficient = 0.188;   // weak screening: e^(k sqrt(rho zeta) T6^-3/2)
// Clayton's pp-chain correction C_pp = 1 + a T6^1/3 + b T6^2/3 + c T6.
constexpr double kPpCorrection1 = 0.0123;
constexpr double kPpCorrection2 = 0.0109;
constexpr double kPpCorrection3 = 0.00095;
// The 3He + 4He against 3He + 3He ratio alpha = k (Y / X)^2 e^(-k'/T6^1/3).
constexpr double kAlphaCoefficient = 1.2e17;
constexpr double kAlphaExponent = 100;
// The lifetimes of 7Be against electron capture (1 / (k n_e T6^-1/2)) and proton capture
// (1 / (k' n_p T6^-2/3 e^(-k''/T6^1/3))), s.
constexpr double kElectronCaptureCoefficient = 7.05e-33;
constexpr double kProtonCaptureCoefficient = 6.3e-17;
constexpr double kProtonCaptureExponent = 102.65;
// The share of each pp branch's energy that its neutrinos do not carry away (the factor psi
// weighs the branches by them).
constexpr double kPpiEnergy = 0.981;
constexpr double kPpiiEnergy = 0.961;
constexpr double kPpiiiEnergy = 0.727;

// The factors of the pp rate that depend on a point's temperature t (K) alone, formed once for
// every use at the point: v = cuberoot(1e6 / t) (T6^-1/3), q = sqrt(1e6 / t) (T6^-1/2), and
// c = cuberoot(t / 1e6) (T6^1/3) when the caller has formed it already (NaN: claytonat forms it).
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
  double electron_capture_s;  // 7Be against electron capture
  double proton_capture_s;    // 7Be against proton capture
};

// The exponential factor of the 7Be proton capture at v = T6^-1/3.
double protoncapturedecay(double v) {
  return exporzero(-kProtonCaptureExponent * v);
}

Lifetimes lifetimes(const Chemistry& chem, double density, double v, double q) {
  using constants::mh;
  const double protons = density * chem.x / mh;
  const double electrons = (density * chem.y / (40 * mh)) * 2 + (density * chem.x / mh) * 1 +
                           density * chem.z / (2 * mh);
  Lifetimes life;
  // A capture rate that underflows to 0 gives an infinite lifetime, also where another factor
  // of the rate overflowed.
  life.electron_capture_s = 1 / zeroproduct(kElectronCaptureCoefficient, electrons, q);
  life.proton_capture_s =
      1 / zeroproduct(protoncapturedecay(v), kProtonCaptureCoefficient, protons, v, v);
  return life;
}

double branchingat(const Chemistry& chem, double alpha, double density,
                   const PointTemperature& pt) {
  return branching(chem, alpha, density, pt.v, pt.q);
}

// The pieces of the pp rate, shared by the one-point forms below and pointrates' passes.

// The ratio alpha at v = T6^-1/3 (X > 0).
double alphaat(const Chemistry& chem, double v) {
  const double decay = exporzero(-kAlphaExponent * v);
  // At cool points the exponential underflows: alpha is 0 there, even where Y / X overflows.
  return decay == 0 ? 0.0 : decay * (chem.y / chem.x * kAlphaCoefficient) * (chem.y / chem.x);
}

// Whether branching forms the 7Be lifetimes for alpha (and so the proton capture's exp).
bool formslifetimes(double alpha) {
  return !(alpha == 0 || std::isinf(2 / alpha));
}

// Clayton's correction C_pp at c = T6^1/3.
double claytoncorrection(double c, double t6) {
  return 1 + kPpCorrection1 * c + kPpCorrection2 * (c * c) + kPpCorrection3 * t6;
}

// The tunnelling factor at v = T6^-1/3: below about 100 K it underflows (and v^2 may
// overflow), and the rate is 0.
double tunnelling(double v) {
  return exporzero(-kPpTunnelling * v);
}

// The unscreened rate from C_pp psi (`clayton`) and the tunnelling factor.
double unscreenedof(const Chemistry& chem, double density, double v, double tunnel,
                    double clayton) {
  const double x = chem.x;
  return zeroproduct(clayton, tunnel, kPpCoefficient, x * x, density, v * v);
}

// The screened rate from the unscreened one, at q = T6^-1/2: 0 wherever that is.
double screenedof(double unscreened, double density, double zeta, double q) {
  if (unscreened == 0) return 0;
  const double screening = kScreeningCoefficient * std::sqrt(density) * std::sqrt(zeta) * q * q * q;
  return unscreened * exporzero(screening);
}

// Clayton's correction C_pp times the branching factor psi.
double claytonat(const Chemistry& chem, const PointTemperature& pt, double density) {
  const double psi = branchingat(chem, alphaat(chem, pt.v), density, pt);
  const double t6 = pt.t / 1e6;
  const double c = std::isnan(pt.c) ? cuberoot(t6) : pt.c;
  return claytoncorrection(c, t6) * psi;
}

double ppunscreenedat(const Chemistry& chem, double density, const PointTemperature& pt) {
  if (chem.x == 0) return 0;
  const double tunnel = tunnelling(pt.v);
  if (tunnel == 0) return 0;
  return unscreenedof(chem, density, pt.v, tunnel, claytonat(chem, pt, density));
}

// The CNO rate's factors before T6^19.9.
double cnolead(const Chemistry& chem, double density) {
  return chem.cno * kCnoCoefficient * chem.x * density;
}

double ppscreenedat(const Chemistry& chem, double density, const PointTemperature& pt,
                    double zeta) {
  return screenedof(ppunscreenedat(chem, density, pt), density, zeta, pt.q);
}

}  // namespace

double branching(const Chemistry& chem, double alpha, double density, double v, double q) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // alpha -> 0 (no helium, a cool point, or 2 / alpha beyond the range of a double): the PPI
  // share -> 1 and phi -> 1.
  if (!formslifetimes(alpha)) return kPpiEnergy;
  double phi = 2;  // alpha -> infinity: w -> 1 and phi -> 2
  double ppi = 0;  // the shares of the three branches
  if (!std::isinf(alpha)) {
    const double w = std::sqrt(2 / alpha + 1);
    phi = 1 - alpha + alpha * w;
    ppi = (w - 1) / (w + 3);
  }
  Lifetimes life = lifetimes(chem, density, v, q);
  const double sum = life.proton_capture_s + life.electron_capture_s;
  // Both lifetimes vanish where the densities overflow, and their sum overflows where both are
  // near the top of the range; the density cancels from their ratio.
  if (!std::isinf(life.proton_capture_s) && !(sum > 0 && sum < infinity))
    life = lifetimes(chem, 1.0, v, q);
  // No proton capture on 7Be: the whole non-PPI share goes through PPII.
  const double ppii =
      std::isinf(life.proton_capture_s)
          ? 1 - ppi
          : (1 - ppi) * life.proton_capture_s / (life.proton_capture_s + life.electron_capture_s);
  const double ppiii = (1 - ppi) - ppii;
  return (kPpiEnergy * ppi + kPpiiEnergy * ppii + kPpiiiEnergy * ppiii) * phi;
}

double zetacal(const Chemistry& chem) {
  const double hydrogen = chem.x;
  const double helium = chem.y;
  const double metals = 1 - chem.x - chem.y;
  double sum = 0;
  for (int z = 3; z <= 29; ++z) sum = sum + chem.distribution[z];
  // sum over the elements of X_i Z_i (Z_i + 1) / A_i: hydrogen 1 (1 + 1), helium 2 (2 + 1).
  double zeta = 2 * hydrogen / kAtomicMass[1];
  zeta = zeta + 6 * helium / kAtomicMass[2];
  for (int z = 3; z <= 29; ++z)
    zeta = zeta + (chem.distribution[z] / kAtomicMass[z]) * ((z * z + z) * (metals / sum));
  return zeta;
}

double clay(const Chemistry& chem, double t, double density) {
  return claytonat(chem, pointtemperature(t), density);
}

double psi(const Chemistry& chem, double alpha, double density, double t) {
  return branchingat(chem, alpha, density, pointtemperature(t));
}

double ppunscreened(const Chemistry& chem, double density, double t) {
  return ppunscreenedat(chem, density, pointtemperature(t));
}

double ppscreened(const Chemistry& chem, double density, double t, double zeta) {
  return ppscreenedat(chem, density, pointtemperature(t), zeta);
}

double cnorate(const Chemistry& chem, double density, double t6) {
  const double lead = cnolead(chem, density);
  // No hydrogen or no CNO (or a product below the range): 0, not 0 times an overflowed T6^19.9.
  if (lead == 0) return 0;
  return lead * nthpower(nthroot(t6, 10), 199);
}

double triplealpharate(const Chemistry& chem, double density, double t8) {
  const double y = chem.y;
  const double inverse = 1 / t8;
  // Cool points: exp underflows where (1 / T8)^3 may overflow; hot dense points: rho^2
  // overflows where (1 / T8)^3 underflows.
  return zeroproduct(exporzero(-kTripleAlphaExponent / t8), kTripleAlphaCoefficient, y * y * y,
                     density * density, inverse * inverse * inverse, kTripleAlphaScreening);
}

void pointrates(const Chemistry& chem, std::span<const double> density, std::span<const double> t,
                double zeta, std::span<PointRates> rates) {
  // The roots and powers of a block of points are formed together, side by side in vector
  // lanes (see nthroots): the same doubles as one point at a time.
  constexpr std::size_t kPoints = 64;
  std::array<double, kPoints> lead, t6, inverse, base, root, v, c, power;
  std::array<double, kPoints> q, tunnel, alpha, capture, blockdensity, psi, careful;
  for (std::size_t first = 0; first < density.size(); first += kPoints) {
    const std::size_t size = std::min(kPoints, density.size() - first);
    const auto block = [size](std::array<double, kPoints>& a) { return std::span(a).first(size); };
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t k = first + i;
      lead[i] = cnolead(chem, density[k]);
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
      rates[k].helium = triplealpharate(chem, density[k], t[k] / 1e8);
    }
    if (chem.x == 0) {
      for (std::size_t i = 0; i < size; ++i) rates[first + i].pp = 0.0;
      continue;
    }
    // The pp rate as ppscreenedat forms it, in three passes so that the branching factors of
    // the block's points are formed side by side in lanes: first what comes before them (the
    // tunnelling factor, which may end a point's rate at once, alpha and the exponential of the
    // proton capture, each only where ppscreenedat forms it), then the factors, then the rest.
    const std::size_t padded = (size + 7) / 8 * 8;
    for (std::size_t i = 0; i < padded; ++i) {
      alpha[i] = 0.0;
      capture[i] = 0.0;
      if (i >= size) {
        blockdensity[i] = 1.0;
        v[i] = 1.0;
        q[i] = 1.0;
        continue;
      }
      const std::size_t k = first + i;
      blockdensity[i] = density[k];
      q[i] = std::sqrt(1e6 / t[k]);
      tunnel[i] = tunnelling(v[i]);
      if (tunnel[i] == 0) continue;
      alpha[i] = alphaat(chem, v[i]);
      if (formslifetimes(alpha[i])) capture[i] = protoncapturedecay(v[i]);
    }
    const lanes::BranchingPoints points{alpha.data(),
                                        blockdensity.data(),
                                        v.data(),
                                        q.data(),
                                        capture.data(),
                                        chem.x,
                                        chem.y,
                                        chem.z,
                                        kElectronCaptureCoefficient,
                                        kProtonCaptureCoefficient,
                                        kPpiEnergy,
                                        kPpiiEnergy,
                                        kPpiiiEnergy};
    lanes::branching(padded, points, psi.data(), careful.data());
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t k = first + i;
      if (tunnel[i] == 0) {
        rates[k].pp = 0.0;
        continue;
      }
      const double factor =
          careful[i] != 0 ? branching(chem, alpha[i], density[k], v[i], q[i]) : psi[i];
      const double clayton = claytoncorrection(c[i], t6[i]) * factor;
      const double unscreened = unscreenedof(chem, density[k], v[i], tunnel[i], clayton);
      rates[k].pp = screenedof(unscreened, density[k], zeta, q[i]);
    }
  }
}

}  // namespace marivolt
