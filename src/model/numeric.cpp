#include "model/numeric.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/numeric_lanes.hpp"

namespace marivolt {

using lanes::BisectionStart;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ---- findbeta -------------------------------------------------------------------------------

constexpr int kBetaSamples = 30000;

// The samples b_k of the running sum b = b + 1/30000, formed once in the order the search loop
// forms them, so each is the same double.
struct BetaSamples {
  std::array<double, kBetaSamples> b;
  BetaSamples() {
    const double epsilon = 1.0 / 30000.0;
    double sum = 0.0;
    for (double& sample : b) {
      sum = sum + epsilon;
      sample = sum;
    }
  }
};

const BetaSamples& betasamples() {
  // Built on first use (thread-safe) and only read after that.
  static const BetaSamples samples;
  return samples;
}

// f(b) = (1 - b)/b^4 and the distance to the target, with the search loop's roundings.
double fbetaof(double b) {
  return (1.0 - b) / (b * b * b * b);
}
double betadistance(double target, double b) {
  const double diff = target - fbetaof(b);
  return std::sqrt(diff * diff);
}

// ---- nthroot --------------------------------------------------------------------------------

constexpr double kRootTolerance = 0.00000001;
constexpr int kRootRounds = 1000;

// What one bisection round decides at midpoint: -1 raise the lower bound, 0 stop, +1 lower the
// upper bound. For a finite value >= 0 the outcome never falls as midpoint rises: every rounded
// product of a larger midpoint is at least as large, and so is its rounded difference with value.
template <typename Power>
int roundoutcome(double midpoint, double value, Power power) {
  const double diff = power(midpoint) - value;
  if (std::fabs(diff) <= kRootTolerance) return 0;
  return diff < 0 ? -1 : 1;
}

// For value < 1 the bisection starts on [0, 1], and the midpoints of its first 52 rounds are the
// multiples m 2^-52 it would reach with exact arithmetic, formed without rounding. Rounds whose
// midpoint lies at or beyond a checked point (see bisect) only narrow the bounds towards the
// band, so the first round with a midpoint between the checked points is the one whose midpoint
// is the multiple between them with the most trailing zero bits. Sets the bounds and the count
// of rounds before that round, or leaves them when there is no such multiple.
void skipfarrounds(double below, double above, double& lower, double& upper, int& rounds) {
  constexpr double kScale = 0x1p52;
  constexpr std::uint64_t kTop = std::uint64_t{1} << 52;
  // The multiples up to `last` are at or below `below`; those above `high` at or above `above`.
  const std::uint64_t last = below < 0 ? 0 : static_cast<std::uint64_t>(std::floor(below * kScale));
  const std::uint64_t high =
      above >= 1 ? kTop - 1 : static_cast<std::uint64_t>(std::ceil(above * kScale)) - 1;
  if (high <= last) return;
  const int h = std::bit_width(last ^ high) - 1;
  const std::uint64_t m = high & ~((std::uint64_t{1} << h) - 1);
  const int t = std::countr_zero(m);
  lower = static_cast<double>(m - (std::uint64_t{1} << t)) / kScale;
  upper = static_cast<double>(m + (std::uint64_t{1} << t)) / kScale;
  rounds = 51 - t;
}

// value^(1/order) to about 1e-15, the estimate bisectstart checks before relying on it.
double rootestimate(double value, int order) {
  return std::exp(std::log(value) / order);
}

// The reference bisection for finite value >= 0 and order >= 1, with three kinds of work left out,
// none of which can change a midpoint or the last one:
// - the power, for midpoints at or below `below` (or at or above `above`): two points just
//   outside the band of midpoints where the loop stops, whose outcomes -1 (+1) are checked with
//   the exact power first, so by the monotone outcome every midpoint beyond them has the same;
// - for value < 1, the rounds before the first midpoint between those points (skipfarrounds);
// - the rounds after one that leaves a bound as it was: from then on every round repeats it, up
//   to the 1000-round limit, and returns the same midpoint.
// An estimate that misses the band only costs rounds with the power, never a different result.
// bisectstart sets up the rounds; the loop of bisect (or of the vector lanes, see
// numeric_lanes.cpp) runs them.
template <typename Power>
BisectionStart bisectstart(double value, double upper, int order, Power power) {
  BisectionStart start;
  start.upper = upper;
  // The root to about 1e-15, and the half-width h of the band |root^order - value| <= 1e-8 on its
  // tangent; the band lies inside [root - h (1 + e), root + h] with e = 1e-8 / value, since the
  // root is concave in value.
  const double root = rootestimate(value, order);
  if (root > 0 && root < kInfinity) {
    constexpr double kMargin = 0x1p-40;  // far above the estimate's error, far below the band
    const double e = kRootTolerance / value;
    const double h = root * e / order;
    if (value - kRootTolerance > 0) {
      const double candidate = (root - h * (1 + e)) * (1 - kMargin);
      if (candidate > 0 && roundoutcome(candidate, value, power) < 0) start.below = candidate;
    }
    const double candidate = (root + h) * (1 + kMargin);
    if (candidate < kInfinity && roundoutcome(candidate, value, power) > 0) start.above = candidate;
  }
  int rounds = 0;
  if (upper == 1.0) skipfarrounds(start.below, start.above, start.lower, start.upper, rounds);
  start.rounds = kRootRounds - rounds;
  return start;
}

template <typename Power>
double bisect(double value, double upper, int order, Power power) {
  BisectionStart start = bisectstart(value, upper, order, power);
  double lower = start.lower;
  upper = start.upper;
  double midpoint = 0.0;
  for (int i = kRootRounds - static_cast<int>(start.rounds); i < kRootRounds; ++i) {
    midpoint = (upper - lower) / 2.0 + lower;
    // A bound standing still in the first two branches repeats the same round up to the limit,
    // which returns the same midpoint: no check for it needed here.
    if (midpoint <= start.below) {
      lower = midpoint;
      continue;
    }
    if (midpoint >= start.above) {
      upper = midpoint;
      continue;
    }
    const int outcome = roundoutcome(midpoint, value, power);
    if (outcome == 0) break;
    if (outcome < 0) {
      if (lower == midpoint) break;
      lower = midpoint;
    } else {
      if (upper == midpoint) break;
      upper = midpoint;
    }
  }
  return midpoint;
}

// Calls f with the power x^order as the loop forms it (left to right from 1 * x).
template <typename F>
decltype(auto) withpower(int order, F f) {
  switch (order) {
    case 3:
      return f([](double x) { return x * x * x; });
    case 10:
      return f([](double x) { return x * x * x * x * x * x * x * x * x * x; });
    default:
      return f([order](double x) {
        double product = 1.0;
        for (int m = 0; m < order; ++m) product = product * x;
        return product;
      });
  }
}

}  // namespace

double findbeta(double fbetanumber) {
  const std::array<double, kBetaSamples>& b = betasamples().b;
  // A NaN target fails every comparison of the loop: its last sample.
  if (std::isnan(fbetanumber)) return b[kBetaSamples - 1];

  // f(b_k) falls strictly with k, so target - f(b_k) never falls, and the distance never rises
  // while that difference is negative and never falls once it is not. m is the first sample
  // with f(b_m) <= target (kBetaSamples when there is none): the smallest distance is at m or
  // at m - 1, and the loop's strict < keeps the first sample of a run of equal distances.
  int lo = 0;
  int hi = kBetaSamples;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (fbetaof(b[mid]) <= fbetanumber)
      hi = mid;
    else
      lo = mid + 1;
  }
  const int m = lo;

  int best = m;
  double deltabest = m < kBetaSamples ? betadistance(fbetanumber, b[m]) : kInfinity;
  if (m > 0) {
    const double left = betadistance(fbetanumber, b[m - 1]);
    if (m == kBetaSamples || left <= deltabest) {
      deltabest = left;
      best = m - 1;
    }
  }
  // Every squared distance overflowed: the loop's rule for a target beyond about 1.3e154.
  if (!(deltabest < kInfinity)) return fbetanumber > 0 ? 1.0 / 30000.0 : b[kBetaSamples - 1];

  // On the falling side, the first of the samples that tie with best.
  if (best == m - 1 && best > 0 && !(betadistance(fbetanumber, b[best - 1]) > deltabest)) {
    int first = 0;
    int last = best - 1;  // its distance ties
    while (first < last) {
      const int mid = first + (last - first) / 2;
      if (betadistance(fbetanumber, b[mid]) <= deltabest)
        last = mid;
      else
        first = mid + 1;
    }
    best = first;
  }
  return b[best];
}

double nthpower(double x, int n) {
  double v = 1.0;
  const int count = n < 0 ? -n : n;
  // The same products one after the other, four to a loop turn.
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    v = v * x;
    v = v * x;
    v = v * x;
    v = v * x;
  }
  for (; i < count; ++i) v = v * x;
  return n < 0 ? 1.0 / v : v;
}

void nthpowers(std::span<const double> x, int n, std::span<double> out) {
  const int count = n < 0 ? -n : n;
  alignas(64) std::array<double, lanes::kBlock> base;
  alignas(64) std::array<double, lanes::kBlock> power;
  for (std::size_t first = 0; first < x.size(); first += lanes::kBlock) {
    const std::size_t size = std::min(lanes::kBlock, x.size() - first);
    std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(first), size, base.begin());
    const std::size_t padded = (size + 7) / 8 * 8;
    std::fill(base.begin() + static_cast<std::ptrdiff_t>(size),
              base.begin() + static_cast<std::ptrdiff_t>(padded), 1.0);
    lanes::power(padded, base.data(), count, power.data());
    for (std::size_t i = 0; i < size; ++i) out[first + i] = n < 0 ? 1.0 / power[i] : power[i];
  }
}

namespace {

// The bisection with every round and every power formed, for the arguments the fast form leaves
// to it (NaN, infinity, powers below 1): what the literal nthroot does for them.
double everyround(double value, int order) {
  double lower = 0.0;
  double upper = value < 1.0 ? 1.0 : 1.5 * std::sqrt(value);
  double midpoint = 0.0;
  bool again = true;
  for (int i = 0; i < kRootRounds && again; ++i) {
    midpoint = (upper - lower) / 2.0 + lower;
    double product = 1.0;
    for (int m = 0; m < order; ++m) product = product * midpoint;
    const double diff = product - value;
    again = !(std::fabs(diff) <= kRootTolerance);
    if (diff < 0) lower = midpoint;
    if (diff > 0) upper = midpoint;
  }
  return midpoint;
}

}  // namespace

double nthroot(double x, int order) {
  double sign = 1.0;
  double value = x;
  if (x < 0) {
    sign = -1.0;
    value = -x;
  }
  // NaN and infinite arguments and powers below 1 keep every round of the literal loop.
  if (!(value < kInfinity) || order < 1) return sign * everyround(value, order);
  const double upper = value < 1.0 ? 1.0 : 1.5 * std::sqrt(value);
  const double midpoint =
      withpower(order, [&](auto power) { return bisect(value, upper, order, power); });
  return sign * midpoint;
}

void nthroots(std::span<const double> x, int order, std::span<double> out) {
  // Powers below 1 keep every round of the literal loop for every argument.
  if (order < 1) {
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = nthroot(x[i], order);
    return;
  }
  alignas(64) std::array<double, lanes::kBlock> value, root, lower, upper, below, above, rounds,
      midpoint;
  for (std::size_t first = 0; first < x.size(); first += lanes::kBlock) {
    const std::size_t size = std::min(lanes::kBlock, x.size() - first);
    const std::size_t padded = (size + 7) / 8 * 8;
    // What nthroot leaves to every round of the literal loop (NaN and infinite arguments) takes
    // no round in the lanes; it is formed one by one below.
    bool anyalone = false;
    for (std::size_t i = 0; i < size; ++i) {
      const double argument = x[first + i];
      const double magnitude = argument < 0 ? -argument : argument;
      const bool alone = !(magnitude < kInfinity);
      anyalone = anyalone || alone;
      value[i] = alone ? 1.0 : magnitude;
      rounds[i] = alone ? 0.0 : kRootRounds;
    }
    // The lanes that only fill the last vectors take no round.
    for (std::size_t i = size; i < padded; ++i) {
      value[i] = 1.0;
      rounds[i] = 0.0;
    }
    std::fill_n(lower.begin(), padded, 0.0);
    std::fill_n(midpoint.begin(), padded, 0.0);
    lanes::estimate(order, padded, value.data(), root.data());
    lanes::start(order, padded, value.data(), root.data(), upper.data(), below.data(),
                 above.data());
    lanes::far(padded, below.data(), above.data(), lower.data(), upper.data(), rounds.data());
    lanes::bisect(order, padded, value.data(), lower.data(), upper.data(), below.data(),
                  above.data(), rounds.data(), midpoint.data());
    for (std::size_t i = 0; i < size; ++i) {
      const double argument = x[first + i];
      out[first + i] = (argument < 0 ? -1.0 : 1.0) * midpoint[i];
    }
    if (anyalone)
      for (std::size_t i = 0; i < size; ++i)
        if (!(std::fabs(x[first + i]) < kInfinity)) out[first + i] = nthroot(x[first + i], order);
  }
}

void cuberoots(std::span<const double> v, std::span<double> out) {
  // cuberoot(v) is nthroot(|v|, 3) with the sign of v, as nthroot(v, 3) is.
  nthroots(v, 3, out);
}

double cuberoot(double v) {
  double sign = 1.0;
  if (v < 0) {
    sign = -1.0;
    v = -v;
  }
  const double zout = nthroot(v, 3) * sign;
  return zout;
}

}  // namespace marivolt
