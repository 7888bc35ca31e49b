// The bisection rounds and the repeated products of numeric_lanes.hpp, compiled once for each
// instruction set Highway targets and chosen at run time, from cpuid, by the table at the end
// (Highway's headers only: its library's dispatch is not used). Every lane does what one round of
// the scalar loop does, in its order: the midpoint (upper - lower) * 0.5 + lower, the two compares
// with the skipped ranges, the power as products from the left, |power - value| <= 1e-8 and the
// bound that does not move, each as a mask. Only IEEE adds, subtracts, multiplies by a number
// and by 0.5 (the same double as the scalar loop's / 2), absolute values and compares: no fused
// multiply-add, and the build keeps -ffp-contract=off so the compiler forms none either.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "model/numeric_lanes.cpp"
#include "model/numeric_lanes.hpp"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "marivolt/constants.hpp"

HWY_BEFORE_NAMESPACE();
namespace marivolt::lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;

// x^order from the left: 1 * x is x, so the first factor costs nothing.
template <int kPower>
V powerof(D d, V x, int order) {
  (void)d;
  if constexpr (kPower > 0) {
    V p = x;
    for (int m = 1; m < kPower; ++m) p = hn::Mul(p, x);
    return p;
  } else {
    V p = hn::Set(d, 1.0);
    for (int m = 0; m < order; ++m) p = hn::Mul(p, x);
    return p;
  }
}

// The first guess of x^(1/kPower) for finite x >= 0 from its bits: the exponent and the
// mantissa divided by kPower together, as a logarithm would be, within about 6 %. The sign bit
// (of -0) is left out.
template <int kPower>
double firstguess(double x) {
  constexpr std::int64_t kOne = std::bit_cast<std::int64_t>(1.0);
  const auto magnitude =
      static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63));
  return std::bit_cast<double>(kOne + (magnitude - kOne) / kPower);
}

// Newton's rounds y <- ((k - 1) y + x / y^(k-1)) / k from the first guess: each squares the
// relative error (times (k - 1) / 2), so four rounds for cube roots and five for tenth roots
// reach the last few bits from any guess within 6 %. Zero stays zero. A subnormal argument,
// whose bits do not hold its exponent, gets a poor estimate: it costs that bisection rounds,
// never a different root.
template <int kPower>
void estimateall(std::size_t count, const double* HWY_RESTRICT value, double* HWY_RESTRICT root) {
  for (std::size_t i = 0; i < count; ++i) root[i] = firstguess<kPower>(value[i]);
  const D d;
  const std::size_t n = hn::Lanes(d);
  constexpr int kRounds = kPower == 3 ? 4 : 5;
  const V zero = hn::Zero(d);
  const V others = hn::Set(d, kPower - 1.0);
  const V inverse = hn::Set(d, 1.0 / kPower);
  for (std::size_t i = 0; i < count; i += n) {
    const V x = hn::LoadU(d, value + i);
    V y = hn::LoadU(d, root + i);
    for (int k = 0; k < kRounds; ++k)
      y = hn::Mul(hn::Add(hn::Mul(others, y), hn::Div(x, powerof<kPower - 1>(d, y, 0))), inverse);
    hn::StoreU(hn::IfThenElse(hn::Eq(x, zero), zero, y), d, root + i);
  }
}

void Estimate(int order, std::size_t count, const double* value, double* root) {
  switch (order) {
    case 3:
      return estimateall<3>(count, value, root);
    case 10:
      return estimateall<10>(count, value, root);
    default:
      for (std::size_t i = 0; i < count; ++i) root[i] = std::exp(std::log(value[i]) / order);
  }
}

// bisectstart of numeric.cpp for a block of arguments, past the estimate: the operations of
// the scalar form in its order, the outcome of a round at a candidate as masks.
template <int kPower>
void startall(int order, std::size_t count, const double* HWY_RESTRICT value,
              const double* HWY_RESTRICT root, double* HWY_RESTRICT upper,
              double* HWY_RESTRICT below, double* HWY_RESTRICT above) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  const V zero = hn::Zero(d);
  const V one = hn::Set(d, 1.0);
  const V tolerance = hn::Set(d, 0.00000001);
  const V infinity = hn::Set(d, std::numeric_limits<double>::infinity());
  const V margin = hn::Set(d, 0x1p-40);
  const V power = hn::Set(d, static_cast<double>(order));
  for (std::size_t i = 0; i < count; i += n) {
    const V x = hn::LoadU(d, value + i);
    const V r = hn::LoadU(d, root + i);
    hn::StoreU(hn::IfThenElse(hn::Lt(x, one), one, hn::Mul(hn::Set(d, 1.5), hn::Sqrt(x))), d,
               upper + i);
    const auto estimated = hn::And(hn::Gt(r, zero), hn::Lt(r, infinity));
    const V e = hn::Div(tolerance, x);
    const V h = hn::Div(hn::Mul(r, e), power);
    // A candidate below the band: its round raises the lower bound (diff < 0, |diff| > 1e-8).
    const V low = hn::Mul(hn::Sub(r, hn::Mul(h, hn::Add(one, e))), hn::Sub(one, margin));
    const V lowdiff = hn::Sub(powerof<kPower>(d, low, order), x);
    const auto lowfound = hn::Le(hn::Abs(lowdiff), tolerance);
    const auto lowok = hn::And(hn::And(hn::Gt(hn::Sub(x, tolerance), zero), hn::Gt(low, zero)),
                               hn::AndNot(lowfound, hn::Lt(lowdiff, zero)));
    hn::StoreU(hn::IfThenElse(hn::And(estimated, lowok), low, hn::Set(d, -1.0)), d, below + i);
    // A candidate above it: its round lowers the upper bound (not diff < 0, |diff| > 1e-8).
    const V high = hn::Mul(hn::Add(r, h), hn::Add(one, margin));
    const V highdiff = hn::Sub(powerof<kPower>(d, high, order), x);
    const auto highfound = hn::Le(hn::Abs(highdiff), tolerance);
    const auto highok =
        hn::AndNot(hn::Or(highfound, hn::Lt(highdiff, zero)), hn::Lt(high, infinity));
    hn::StoreU(hn::IfThenElse(hn::And(estimated, highok), high, infinity), d, above + i);
  }
}

// skipfarrounds of numeric.cpp for the lanes whose bisection starts on [0, 1], in lanes: the
// multiples of 2^-52 as integers, formed from the doubles exactly (each below 2^52, where a
// double and an integer convert by adding 2^52), the highest bit where two differ as the
// exponent of their exclusive or converted to a double, and the quotients by 2^52 as products
// by 2^-52, which are the same doubles.
void Far(std::size_t count, const double* HWY_RESTRICT below, const double* HWY_RESTRICT above,
         double* HWY_RESTRICT lower, double* HWY_RESTRICT upper, double* HWY_RESTRICT rounds) {
  const D d;
  const hn::RebindToSigned<D> di;
  using VI = hn::Vec<decltype(di)>;
  const std::size_t n = hn::Lanes(d);
  const V zero = hn::Zero(d);
  const V one = hn::Set(d, 1.0);
  const V scale = hn::Set(d, 0x1p52);
  const V inverse = hn::Set(d, 0x1p-52);
  const VI scalebits = hn::BitCast(di, scale);
  const VI exponentbits = hn::Set(di, 0x7FF0000000000000);
  const V top = hn::Set(d, 0x1p52 - 1);
  const V last51 = hn::Set(d, 51.0);
  // For whole numbers 0 <= x <= 2^52 (for 2^52 itself the sum's exponent is one higher).
  const auto toint = [&](V x) { return hn::Sub(hn::BitCast(di, hn::Add(x, scale)), scalebits); };
  const auto todouble = [&](VI v) { return hn::Sub(hn::BitCast(d, hn::Add(v, scalebits)), scale); };
  for (std::size_t i = 0; i < count; i += n) {
    const V up = hn::LoadU(d, upper + i);
    const auto dyadic = hn::Eq(up, one);
    if (hn::AllFalse(d, dyadic)) continue;
    const V b = hn::LoadU(d, below + i);
    const V a = hn::LoadU(d, above + i);
    // The multiples up to `last` are at or below `below`; those above `high` at or above `above`.
    const V lastd = hn::IfThenElse(hn::Lt(b, zero), zero, hn::Floor(hn::Mul(b, scale)));
    const V highd = hn::IfThenElse(hn::Ge(a, one), top, hn::Sub(hn::Ceil(hn::Mul(a, scale)), one));
    const auto moves = hn::And(dyadic, hn::Gt(highd, lastd));
    if (hn::AllFalse(d, moves)) continue;
    const VI last = toint(hn::IfThenElse(moves, lastd, zero));
    const VI high = toint(hn::IfThenElse(moves, highd, one));
    // 2^h for the highest bit h where they differ (high has it, last not): the multiple m of
    // the most trailing zeros between them is high without its bits below h, and h is m's
    // lowest bit.
    const VI differ = hn::Xor(last, high);
    const V bit = hn::BitCast(d, hn::And(hn::BitCast(di, todouble(differ)), exponentbits));
    const VI step = toint(bit);
    const VI m = hn::AndNot(hn::Sub(step, hn::Set(di, 1)), high);
    const V lo = hn::Mul(todouble(hn::Sub(m, step)), inverse);
    const V hi = hn::Mul(todouble(hn::Add(m, step)), inverse);
    const VI h = hn::Sub(hn::ShiftRight<52>(hn::BitCast(di, bit)), hn::Set(di, 1023));
    const V skipped = hn::Sub(last51, todouble(h));
    hn::StoreU(hn::IfThenElse(moves, lo, hn::LoadU(d, lower + i)), d, lower + i);
    hn::StoreU(hn::IfThenElse(moves, hi, up), d, upper + i);
    const V left = hn::LoadU(d, rounds + i);
    hn::StoreU(hn::IfThenElse(hn::And(moves, hn::Gt(left, zero)), hn::Sub(left, skipped), left), d,
               rounds + i);
  }
}

void Start(int order, std::size_t count, const double* value, const double* root, double* upper,
           double* below, double* above) {
  switch (order) {
    case 3:
      return startall<3>(order, count, value, root, upper, below, above);
    case 10:
      return startall<10>(order, count, value, root, upper, below, above);
    default:
      return startall<0>(order, count, value, root, upper, below, above);
  }
}

// The rounds of kGroup vectors of lanes whose midpoint lies at or below `below` or at or above
// `above`: the bound on that side moves to the midpoint, and no power is formed. Every lane takes
// them until its midpoint falls between the two, where it waits for the others (the rounds after
// form the power), or it stops. The vectors' bounds stay in registers, one round for each vector
// in turn, so that their chains of dependent operations overlap. A midpoint equal to a bound
// stops its lane: every later round would have that midpoint too (see bisect in numeric.cpp).
template <std::size_t kGroup>
void everyskipround(D d, double* HWY_RESTRICT lower, double* HWY_RESTRICT upper,
                    const double* HWY_RESTRICT below, const double* HWY_RESTRICT above,
                    double* HWY_RESTRICT rounds, double* HWY_RESTRICT midpoint) {
  const std::size_t n = hn::Lanes(d);
  const V zero = hn::Zero(d);
  const V half = hn::Set(d, 0.5);
  const V one = hn::Set(d, 1.0);
  V lo[kGroup], up[kGroup], left[kGroup], mid[kGroup];
  for (std::size_t k = 0; k < kGroup; ++k) {
    lo[k] = hn::LoadU(d, lower + k * n);
    up[k] = hn::LoadU(d, upper + k * n);
    left[k] = hn::LoadU(d, rounds + k * n);
    mid[k] = hn::LoadU(d, midpoint + k * n);
  }
  for (bool again = true; again;) {
    again = false;
    for (std::size_t k = 0; k < kGroup; ++k) {
      const V x = hn::Add(hn::Mul(hn::Sub(up[k], lo[k]), half), lo[k]);
      // below < above: a midpoint is on one side at most.
      const auto lowside = hn::Le(x, hn::LoadU(d, below + k * n));
      const auto highside = hn::Ge(x, hn::LoadU(d, above + k * n));
      const auto skips = hn::And(hn::Gt(left[k], zero), hn::Or(lowside, highside));
      const auto still = hn::Or(hn::Eq(x, lo[k]), hn::Eq(x, up[k]));
      lo[k] = hn::IfThenElse(hn::And(skips, lowside), x, lo[k]);
      up[k] = hn::IfThenElse(hn::And(skips, highside), x, up[k]);
      mid[k] = hn::IfThenElse(skips, x, mid[k]);
      left[k] =
          hn::IfThenElse(skips, hn::IfThenElseZero(hn::Not(still), hn::Sub(left[k], one)), left[k]);
      again = again || !hn::AllFalse(d, skips);
    }
  }
  for (std::size_t k = 0; k < kGroup; ++k) {
    hn::StoreU(lo[k], d, lower + k * n);
    hn::StoreU(up[k], d, upper + k * n);
    hn::StoreU(left[k], d, rounds + k * n);
    hn::StoreU(mid[k], d, midpoint + k * n);
  }
}

// The rounds everyskipround takes, with half the work a round, for lanes that each have more
// than kLeanRounds rounds left (or none: those take no round). A lane with no rounds left is
// given skipped ranges no midpoint reaches, so that no round needs to ask; the rounds each lane
// takes are counted and taken from its rounds left at the end, which no lane can use up on the
// way. Every lane with rounds left goes on to the rounds with the power, whose first sets its
// midpoint: the midpoints of these rounds are not kept. A lane whose midpoint equals a bound
// would repeat that round without end: a group still taking rounds after kLeanRounds of them
// has one (or the bounds of a huge argument a long way to fall) and takes every round again from
// where it started, the way everyskipround does.
constexpr int kLeanRounds = 900;

template <std::size_t kGroup>
void skiprounds(D d, double* HWY_RESTRICT lower, double* HWY_RESTRICT upper,
                const double* HWY_RESTRICT below, const double* HWY_RESTRICT above,
                double* HWY_RESTRICT rounds, double* HWY_RESTRICT midpoint) {
  const hn::RebindToSigned<D> di;
  using VI = hn::Vec<decltype(di)>;
  const std::size_t n = hn::Lanes(d);
  const V zero = hn::Zero(d);
  const V half = hn::Set(d, 0.5);
  const V minusone = hn::Set(d, -1.0);
  const V infinity = hn::Set(d, std::numeric_limits<double>::infinity());
  const V lean = hn::Set(d, static_cast<double>(kLeanRounds));
  V lo[kGroup], up[kGroup], low[kGroup], high[kGroup];
  VI taken[kGroup];  // minus the rounds taken: a mask's lanes are -1 as integers
  bool fits = true;
  for (std::size_t k = 0; k < kGroup; ++k) {
    const V left = hn::LoadU(d, rounds + k * n);
    const auto live = hn::Gt(left, zero);
    fits = fits && hn::AllFalse(d, hn::And(live, hn::Le(left, lean)));
    lo[k] = hn::LoadU(d, lower + k * n);
    up[k] = hn::LoadU(d, upper + k * n);
    // Midpoints are never below 0 nor infinite.
    low[k] = hn::IfThenElse(live, hn::LoadU(d, below + k * n), minusone);
    high[k] = hn::IfThenElse(live, hn::LoadU(d, above + k * n), infinity);
    taken[k] = hn::Zero(di);
  }
  if (!fits) return everyskipround<kGroup>(d, lower, upper, below, above, rounds, midpoint);
  bool again = true;
  for (int round = 0; again && round < kLeanRounds; ++round) {
    V any = zero;  // the lanes that skipped this round, of every vector, as a mask's bits
                   // Unrolled, so that the group's vectors stay in registers.
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kGroup; ++k) {
      const V x = hn::Add(hn::Mul(hn::Sub(up[k], lo[k]), half), lo[k]);
      const auto lowside = hn::Le(x, low[k]);
      const auto highside = hn::Ge(x, high[k]);
      const V skips = hn::VecFromMask(d, hn::Or(lowside, highside));
      lo[k] = hn::IfThenElse(lowside, x, lo[k]);
      up[k] = hn::IfThenElse(highside, x, up[k]);
      taken[k] = hn::Add(taken[k], hn::BitCast(di, skips));
      any = hn::Or(any, skips);
    }
    again = !hn::AllFalse(d, hn::MaskFromVec(any));
  }
  if (again) return everyskipround<kGroup>(d, lower, upper, below, above, rounds, midpoint);
  for (std::size_t k = 0; k < kGroup; ++k) {
    hn::StoreU(lo[k], d, lower + k * n);
    hn::StoreU(up[k], d, upper + k * n);
    const V left = hn::Add(hn::LoadU(d, rounds + k * n), hn::ConvertTo(d, taken[k]));
    hn::StoreU(left, d, rounds + k * n);
  }
}

template <int kPower>
void bisectall(int order, std::size_t count, const double* HWY_RESTRICT value,
               double* HWY_RESTRICT lower, double* HWY_RESTRICT upper,
               const double* HWY_RESTRICT below, const double* HWY_RESTRICT above,
               double* HWY_RESTRICT rounds, double* HWY_RESTRICT midpoint) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  const V zero = hn::Zero(d);
  const V half = hn::Set(d, 0.5);
  const V one = hn::Set(d, 1.0);
  const V tolerance = hn::Set(d, 0.00000001);
  // First the rounds whose midpoint lies in a skipped range, which need no power (skiprounds).
  // AVX-512 has the registers for four vectors' bounds, the others for two.
  constexpr std::size_t kGroup = HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL ? 4 : 2;
  std::size_t i = 0;
  for (; i + kGroup * n <= count; i += kGroup * n)
    skiprounds<kGroup>(d, lower + i, upper + i, below + i, above + i, rounds + i, midpoint + i);
  for (; i < count; i += n)
    skiprounds<1>(d, lower + i, upper + i, below + i, above + i, rounds + i, midpoint + i);
  // Then every round, the power formed where the midpoint lies between below and above, until
  // no lane has a round left.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < count; i += n) {
      const V left = hn::LoadU(d, rounds + i);
      const auto active = hn::Gt(left, zero);
      if (hn::AllFalse(d, active)) continue;
      const V lo = hn::LoadU(d, lower + i);
      const V up = hn::LoadU(d, upper + i);
      const V x = hn::Add(hn::Mul(hn::Sub(up, lo), half), lo);
      // At or below `below` the lower bound rises, at or above `above` the upper bound falls,
      // with no power formed; between them the power decides, or stops the lane.
      const auto lowside = hn::Le(x, hn::LoadU(d, below + i));
      const auto highside = hn::AndNot(lowside, hn::Ge(x, hn::LoadU(d, above + i)));
      const auto inband = hn::Not(hn::Or(lowside, highside));
      const V diff = hn::Sub(powerof<kPower>(d, x, order), hn::LoadU(d, value + i));
      const auto found = hn::And(inband, hn::Le(hn::Abs(diff), tolerance));
      const auto negative = hn::Lt(diff, zero);
      const auto raise = hn::Or(lowside, hn::AndNot(found, hn::And(inband, negative)));
      const auto fall = hn::Or(highside, hn::AndNot(found, hn::AndNot(negative, inband)));
      // A bound that would not move: every later round repeats this one, to the same midpoint.
      const auto still = hn::Or(hn::And(raise, hn::Eq(lo, x)), hn::And(fall, hn::Eq(up, x)));
      const auto stops = hn::Or(found, still);
      hn::StoreU(hn::IfThenElse(active, x, hn::LoadU(d, midpoint + i)), d, midpoint + i);
      hn::StoreU(hn::IfThenElse(hn::And(active, raise), x, lo), d, lower + i);
      hn::StoreU(hn::IfThenElse(hn::And(active, fall), x, up), d, upper + i);
      const V next = hn::IfThenElseZero(hn::AndNot(stops, active), hn::Sub(left, one));
      hn::StoreU(hn::IfThenElse(active, next, left), d, rounds + i);
      again = again || !hn::AllFalse(d, hn::Gt(next, zero));
    }
  }
}

void Bisect(int order, std::size_t count, const double* value, double* lower, double* upper,
            const double* below, const double* above, double* rounds, double* midpoint) {
  switch (order) {
    case 3:
      return bisectall<3>(order, count, value, lower, upper, below, above, rounds, midpoint);
    case 10:
      return bisectall<10>(order, count, value, lower, upper, below, above, rounds, midpoint);
    default:
      return bisectall<0>(order, count, value, lower, upper, below, above, rounds, midpoint);
  }
}

// branching of rates.cpp for a block of points, its operations in its order, each case as a
// mask; zeroproduct as asked once (see shells.hpp), the lanes it would leave to the careful
// product marked careful, as are those whose lifetimes must be formed again at unit density.
void Branching(std::size_t count, const BranchingPoints& p, double* HWY_RESTRICT psi,
               double* HWY_RESTRICT careful) {
  const D d;
  const hn::RebindToSigned<D> di;
  const std::size_t n = hn::Lanes(d);
  const V zero = hn::Zero(d);
  const V one = hn::Set(d, 1.0);
  const V two = hn::Set(d, 2.0);
  const V three = hn::Set(d, 3.0);
  const V infinity = hn::Set(d, std::numeric_limits<double>::infinity());
  const V x = hn::Set(d, p.x);
  const V y = hn::Set(d, p.y);
  const V z = hn::Set(d, p.z);
  const V mh = hn::Set(d, constants::mh);
  const V fortymh = hn::Set(d, 40 * constants::mh);
  const V twomh = hn::Set(d, 2 * constants::mh);
  const V electroncapture = hn::Set(d, p.electron_capture);
  const V protoncapture = hn::Set(d, p.proton_capture);
  const V ppienergy = hn::Set(d, p.ppi_energy);
  const V ppiienergy = hn::Set(d, p.ppii_energy);
  const V ppiiienergy = hn::Set(d, p.ppiii_energy);
  const auto isinf = [&](V v) { return hn::Eq(hn::Abs(v), infinity); };
  // zeroproduct's answer from the plain product, and where only the careful one can give it.
  const auto asked = [&](V plain, auto& hard) {
    const auto given = hn::And(hn::Ne(plain, zero), hn::Eq(plain, plain));
    const auto positivezero = hn::AndNot(
        hn::RebindMask(d, hn::Lt(hn::BitCast(di, plain), hn::Zero(di))), hn::Eq(plain, zero));
    hard = hn::Not(hn::Or(given, positivezero));
    return hn::IfThenElseZero(given, plain);
  };
  for (std::size_t i = 0; i < count; i += n) {
    const V alpha = hn::LoadU(d, p.alpha + i);
    const V twooveralpha = hn::Div(two, alpha);
    const auto ppionly = hn::Or(hn::Eq(alpha, zero), isinf(twooveralpha));
    const auto alphainf = isinf(alpha);
    const V w = hn::Sqrt(hn::Add(twooveralpha, one));
    const V phi = hn::IfThenElse(alphainf, two, hn::Add(hn::Sub(one, alpha), hn::Mul(alpha, w)));
    const V ppi =
        hn::IfThenElseZero(hn::Not(alphainf), hn::Div(hn::Sub(w, one), hn::Add(w, three)));
    const V density = hn::LoadU(d, p.density + i);
    const V v = hn::LoadU(d, p.v + i);
    const V q = hn::LoadU(d, p.q + i);
    const V protons = hn::Div(hn::Mul(density, x), mh);
    const V electrons = hn::Add(hn::Add(hn::Mul(hn::Div(hn::Mul(density, y), fortymh), two),
                                        hn::Mul(hn::Div(hn::Mul(density, x), mh), one)),
                                hn::Div(hn::Mul(density, z), twomh));
    auto electronhard = hn::Eq(zero, zero);
    auto protonhard = electronhard;
    const V electronrate = asked(hn::Mul(hn::Mul(electroncapture, electrons), q), electronhard);
    const V protonrate = asked(
        hn::Mul(hn::Mul(hn::Mul(hn::Mul(hn::LoadU(d, p.capture + i), protoncapture), protons), v),
                v),
        protonhard);
    const V electronlife = hn::Div(one, electronrate);
    const V protonlife = hn::Div(one, protonrate);
    const V sum = hn::Add(protonlife, electronlife);
    const auto protoninf = isinf(protonlife);
    const auto again =
        hn::AndNot(protoninf, hn::Not(hn::And(hn::Gt(sum, zero), hn::Lt(sum, infinity))));
    const V ppii = hn::IfThenElse(
        protoninf, hn::Sub(one, ppi),
        hn::Div(hn::Mul(hn::Sub(one, ppi), protonlife), hn::Add(protonlife, electronlife)));
    const V ppiii = hn::Sub(hn::Sub(one, ppi), ppii);
    const V shares = hn::Mul(hn::Add(hn::Add(hn::Mul(ppienergy, ppi), hn::Mul(ppiienergy, ppii)),
                                     hn::Mul(ppiiienergy, ppiii)),
                             phi);
    hn::StoreU(hn::IfThenElse(ppionly, ppienergy, shares), d, psi + i);
    const auto hard = hn::AndNot(ppionly, hn::Or(hn::Or(electronhard, protonhard), again));
    hn::StoreU(hn::IfThenElseZero(hard, one), d, careful + i);
  }
}

// Four vectors at a time, so that four chains of products overlap.
void Power(std::size_t count, const double* HWY_RESTRICT x, int power, double* HWY_RESTRICT out) {
  const D d;
  const std::size_t n = hn::Lanes(d);
  const V one = hn::Set(d, 1.0);
  std::size_t i = 0;
  for (; i + 4 * n <= count; i += 4 * n) {
    const V x0 = hn::LoadU(d, x + i);
    const V x1 = hn::LoadU(d, x + i + n);
    const V x2 = hn::LoadU(d, x + i + 2 * n);
    const V x3 = hn::LoadU(d, x + i + 3 * n);
    V v0 = one, v1 = one, v2 = one, v3 = one;
    for (int k = 0; k < power; ++k) {
      v0 = hn::Mul(v0, x0);
      v1 = hn::Mul(v1, x1);
      v2 = hn::Mul(v2, x2);
      v3 = hn::Mul(v3, x3);
    }
    hn::StoreU(v0, d, out + i);
    hn::StoreU(v1, d, out + i + n);
    hn::StoreU(v2, d, out + i + 2 * n);
    hn::StoreU(v3, d, out + i + 3 * n);
  }
  for (; i < count; i += n) {
    const V xi = hn::LoadU(d, x + i);
    V v = one;
    for (int k = 0; k < power; ++k) v = hn::Mul(v, xi);
    hn::StoreU(v, d, out + i);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace marivolt::lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#if HWY_ARCH_X86
#include <cpuid.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace marivolt::lanes {
namespace {

// What the processor has that the instruction sets below need, one bit each. The AVX and AVX-512
// registers also need the operating system to save them (kYmmState, kZmmState).
enum Feature : std::uint64_t {
  kSse3 = 1ULL << 0,
  kSsse3 = 1ULL << 1,
  kSse41 = 1ULL << 2,
  kSse42 = 1ULL << 3,
  kPopcnt = 1ULL << 4,
  kPclmul = 1ULL << 5,
  kAes = 1ULL << 6,
  kXsave = 1ULL << 7,
  kYmmState = 1ULL << 8,
  kAvx = 1ULL << 9,
  kAvx2 = 1ULL << 10,
  kBmi = 1ULL << 11,
  kBmi2 = 1ULL << 12,
  kFma = 1ULL << 13,
  kF16c = 1ULL << 14,
  kLzcnt = 1ULL << 15,
  kMovbe = 1ULL << 16,
  kZmmState = 1ULL << 17,
  kAvx512f = 1ULL << 18,
  kAvx512vl = 1ULL << 19,
  kAvx512dq = 1ULL << 20,
  kAvx512bw = 1ULL << 21,
  kVpclmulqdq = 1ULL << 22,
  kAvx512vbmi = 1ULL << 23,
  kAvx512vbmi2 = 1ULL << 24,
  kVaes = 1ULL << 25,
  kAvxvnni = 1ULL << 26,
  kAvx512bitalg = 1ULL << 27,
  kAvx512vpopcntdq = 1ULL << 28,
};

// Each x86 instruction set with everything Highway 1.0.3 lets the compiler use for it (the
// target strings of hwy/ops/set_macros-inl.h with what GCC and clang take them to imply:
// sse4.2 brings popcnt, avx brings xsave), and the LZCNT and MOVBE that Highway's own dispatch
// asks of AVX2.
[[maybe_unused]] constexpr std::uint64_t kNeedsSsse3 = kSse3 | kSsse3;
[[maybe_unused]] constexpr std::uint64_t kNeedsSse4 =
    kNeedsSsse3 | kSse41 | kSse42 | kPopcnt | kPclmul | kAes;
[[maybe_unused]] constexpr std::uint64_t kNeedsAvx2 =
    kNeedsSse4 | kXsave | kYmmState | kAvx | kAvx2 | kBmi | kBmi2 | kFma | kF16c | kLzcnt | kMovbe;
[[maybe_unused]] constexpr std::uint64_t kNeedsAvx3 =
    kNeedsAvx2 | kZmmState | kAvx512f | kAvx512vl | kAvx512dq | kAvx512bw;
[[maybe_unused]] constexpr std::uint64_t kNeedsAvx3Dl = kNeedsAvx3 | kVpclmulqdq | kAvx512vbmi |
                                                        kAvx512vbmi2 | kVaes | kAvxvnni |
                                                        kAvx512bitalg | kAvx512vpopcntdq;

// The features of the processor this runs on, from cpuid and, for the registers' state, xgetbv.
std::uint64_t processorfeatures() {
  std::uint64_t has = 0;
#if HWY_ARCH_X86
  const auto take = [&has](unsigned reg, int bit, Feature feature) {
    if ((reg >> bit) & 1u) has |= feature;
  };
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return 0;
  take(c, 0, kSse3);
  take(c, 1, kPclmul);
  take(c, 9, kSsse3);
  take(c, 12, kFma);
  take(c, 19, kSse41);
  take(c, 20, kSse42);
  take(c, 22, kMovbe);
  take(c, 23, kPopcnt);
  take(c, 25, kAes);
  take(c, 26, kXsave);
  take(c, 28, kAvx);
  take(c, 29, kF16c);
  // OSXSAVE: the operating system has enabled xgetbv, and XCR0 says which registers it saves:
  // SSE and AVX (bits 1, 2), and the AVX-512 mask and upper registers (bits 5, 6, 7).
  if ((c >> 27) & 1u) {
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 0x6u) == 0x6u) {
      has |= kYmmState;
      if ((low & 0xe0u) == 0xe0u) has |= kZmmState;
    }
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) != 0) {
    const unsigned leaves = a;
    take(b, 3, kBmi);
    take(b, 5, kAvx2);
    take(b, 8, kBmi2);
    take(b, 16, kAvx512f);
    take(b, 17, kAvx512dq);
    take(b, 30, kAvx512bw);
    take(b, 31, kAvx512vl);
    take(c, 1, kAvx512vbmi);
    take(c, 6, kAvx512vbmi2);
    take(c, 9, kVaes);
    take(c, 10, kVpclmulqdq);
    take(c, 12, kAvx512bitalg);
    take(c, 14, kAvx512vpopcntdq);
    if (leaves >= 1 && __get_cpuid_count(7, 1, &a, &b, &c, &d) != 0) take(a, 4, kAvxvnni);
  }
  if (__get_cpuid(0x80000001u, &a, &b, &c, &d) != 0) take(c, 5, kLzcnt);
#endif
  return has;
}

struct Target {
  std::int64_t bit;  // HWY_AVX2, ...
  std::uint64_t needs;
  decltype(&HWY_NAMESPACE::Estimate) estimate;
  decltype(&HWY_NAMESPACE::Start) start;
  decltype(&HWY_NAMESPACE::Far) far;
  decltype(&HWY_NAMESPACE::Bisect) bisect;
  decltype(&HWY_NAMESPACE::Branching) branching;
  decltype(&HWY_NAMESPACE::Power) power;
};

#define MARIVOLT_LANES_TARGET(target, needs)                                          \
  Target {                                                                            \
    HWY_##target, needs, &N_##target::Estimate, &N_##target::Start, &N_##target::Far, \
        &N_##target::Bisect, &N_##target::Branching, &N_##target::Power               \
  }

// Every instruction set compiled above, the best first. The last is the one the whole build is
// compiled for (one lane, or what -march gives), which needs nothing more of the processor.
constexpr Target kTargets[] = {
#if HWY_ARCH_X86
#if (HWY_TARGETS & HWY_AVX3_DL) && HWY_STATIC_TARGET != HWY_AVX3_DL
    MARIVOLT_LANES_TARGET(AVX3_DL, kNeedsAvx3Dl),
#endif
#if (HWY_TARGETS & HWY_AVX3) && HWY_STATIC_TARGET != HWY_AVX3
    MARIVOLT_LANES_TARGET(AVX3, kNeedsAvx3),
#endif
#if (HWY_TARGETS & HWY_AVX2) && HWY_STATIC_TARGET != HWY_AVX2
    MARIVOLT_LANES_TARGET(AVX2, kNeedsAvx2),
#endif
#if (HWY_TARGETS & HWY_SSE4) && HWY_STATIC_TARGET != HWY_SSE4
    MARIVOLT_LANES_TARGET(SSE4, kNeedsSse4),
#endif
#if (HWY_TARGETS & HWY_SSSE3) && HWY_STATIC_TARGET != HWY_SSSE3
    MARIVOLT_LANES_TARGET(SSSE3, kNeedsSsse3),
#endif
#endif  // HWY_ARCH_X86
    // Here, after the last pass of foreach_target.h, HWY_NAMESPACE is the static target's.
    Target{HWY_STATIC_TARGET, 0, &HWY_NAMESPACE::Estimate, &HWY_NAMESPACE::Start,
           &HWY_NAMESPACE::Far, &HWY_NAMESPACE::Bisect, &HWY_NAMESPACE::Branching,
           &HWY_NAMESPACE::Power},
};

#undef MARIVOLT_LANES_TARGET

// The targets this processor runs, in the order of kTargets.
const std::vector<const Target*>& runnable() {
  static const std::vector<const Target*> out = [] {
    const std::uint64_t has = processorfeatures();
    std::vector<const Target*> targets;
    for (const Target& target : kTargets)
      if ((target.needs & ~has) == 0) targets.push_back(&target);
    return targets;
  }();
  return out;
}

std::atomic<const Target*> forced{nullptr};

const Target& current() {
  const Target* target = forced.load(std::memory_order_acquire);
  return target != nullptr ? *target : *runnable().front();
}

}  // namespace

void estimate(int order, std::size_t count, const double* value, double* root) {
  current().estimate(order, count, value, root);
}

void start(int order, std::size_t count, const double* value, const double* root, double* upper,
           double* below, double* above) {
  current().start(order, count, value, root, upper, below, above);
}

void far(std::size_t count, const double* below, const double* above, double* lower, double* upper,
         double* rounds) {
  current().far(count, below, above, lower, upper, rounds);
}

void bisect(int order, std::size_t count, const double* value, double* lower, double* upper,
            const double* below, const double* above, double* rounds, double* midpoint) {
  current().bisect(order, count, value, lower, upper, below, above, rounds, midpoint);
}

void branching(std::size_t count, const BranchingPoints& points, double* psi, double* careful) {
  current().branching(count, points, psi, careful);
}

void power(std::size_t count, const double* x, int n, double* out) {
  current().power(count, x, n, out);
}

const char* target() {
  return hwy::TargetName(current().bit);
}

std::vector<std::string> targets() {
  std::vector<std::string> out;
  for (const Target* target : runnable()) out.emplace_back(hwy::TargetName(target->bit));
  return out;
}

bool settarget(std::string_view name) {
  if (name.empty()) {
    forced.store(nullptr, std::memory_order_release);
    return true;
  }
  const std::vector<const Target*>& all = runnable();
  const auto found = std::find_if(all.begin(), all.end(), [name](const Target* target) {
    return hwy::TargetName(target->bit) == name;
  });
  if (found == all.end()) return false;
  forced.store(*found, std::memory_order_release);
  return true;
}

}  // namespace marivolt::lanes
#endif  // HWY_ONCE
