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

// What one bisection round decides at midpnt: -1 raise the lower bound, 0 stop, +1 lower the
// upper bound. For a finite xu >= 0 the outcome never falls as midpnt rises: every rounded
// product of a larger midpoint is at least as large, and so is its rounded difference with xu.
template <typename Power>
int roundoutcome(double midpnt, double xu, Power power) {
  const double diff = power(midpnt) - xu;
  if (std::fabs(diff) <= kRootTolerance) return 0;
  return diff < 0 ? -1 : 1;
}

// For xu < 1 the bisection starts on [0, 1], and the midpoints of its first 52 rounds are the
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

// xu^(1/nn) to about 1e-15, the estimate bisectstart checks before relying on it.
double rootestimate(double xu, int nn) {
  return std::exp(std::log(xu) / nn);
}

// The reference bisection for finite xu >= 0 and nn >= 1, with three kinds of work left out,
// none of which can change a midpoint or the last one:
// - the power, for midpoints at or below `below` (or at or above `above`): two points just
//   outside the band of midpoints where the loop stops, whose outcomes -1 (+1) are checked with
//   the exact power first, so by the monotone outcome every midpoint beyond them has the same;
// - for xu < 1, the rounds before the first midpoint between those points (skipfarrounds);
// - the rounds after one that leaves a bound as it was: from then on every round repeats it, up
//   to the 1000-round limit, and returns the same midpoint.
// An estimate that misses the band only costs rounds with the power, never a different result.
// bisectstart sets up the rounds; the loop of bisect (or of the vector lanes, see
// numeric_lanes.cpp) runs them.
template <typename Power>
BisectionStart bisectstart(double xu, double upper, int nn, Power power) {
  BisectionStart start;
  start.upper = upper;
  // The root to about 1e-15, and the half-width h of the band |root^nn - xu| <= 1e-8 on its
  // tangent; the band lies inside [root - h (1 + e), root + h] with e = 1e-8 / xu, since the
  // root is concave in xu.
  const double root = rootestimate(xu, nn);
  if (root > 0 && root < kInfinity) {
    constexpr double kMargin = 0x1p-40;  // far above the estimate's error, far below the band
    const double e = kRootTolerance / xu;
    const double h = root * e / nn;
    if (xu - kRootTolerance > 0) {
      const double candidate = (root - h * (1 + e)) * (1 - kMargin);
      if (candidate > 0 && roundoutcome(candidate, xu, power) < 0) start.below = candidate;
    }
    const double candidate = (root + h) * (1 + kMargin);
    if (candidate < kInfinity && roundoutcome(candidate, xu, power) > 0) start.above = candidate;
  }
  int rounds = 0;
  if (upper == 1.0) skipfarrounds(start.below, start.above, start.lower, start.upper, rounds);
  start.rounds = kRootRounds - rounds;
  return start;
}

template <typename Power>
double bisect(double xu, double upper, int nn, Power power) {
  BisectionStart start = bisectstart(xu, upper, nn, power);
  double lower = start.lower;
  upper = start.upper;
  double midpnt = 0.0;
  for (int i = kRootRounds - static_cast<int>(start.rounds); i < kRootRounds; ++i) {
    midpnt = (upper - lower) / 2.0 + lower;
    // A bound standing still in the first two branches repeats the same round up to the limit,
    // which returns the same midpoint: no check for it needed here.
    if (midpnt <= start.below) {
      lower = midpnt;
      continue;
    }
    if (midpnt >= start.above) {
      upper = midpnt;
      continue;
    }
    const int outcome = roundoutcome(midpnt, xu, power);
    if (outcome == 0) break;
    if (outcome < 0) {
      if (lower == midpnt) break;
      lower = midpnt;
    } else {
      if (upper == midpnt) break;
      upper = midpnt;
    }
  }
  return midpnt;
}

// Calls f with the power x^nn as the loop forms it (left to right from 1 * x).
template <typename F>
decltype(auto) withpower(int nn, F f) {
  switch (nn) {
    case 3:
      return f([](double x) { return x * x * x; });
    case 10:
      return f([](double x) { return x * x * x * x * x * x * x * x * x * x; });
    default:
      return f([nn](double x) {
        double testval = 1.0;
        for (int m = 0; m < nn; ++m) testval = testval * x;
        return testval;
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
double everyround(double xu, int nn) {
  double lower = 0.0;
  double upper = xu < 1.0 ? 1.0 : 1.5 * std::sqrt(xu);
  double midpnt = 0.0;
  bool again = true;
  for (int i = 0; i < kRootRounds && again; ++i) {
    midpnt = (upper - lower) / 2.0 + lower;
    double testval = 1.0;
    for (int m = 0; m < nn; ++m) testval = testval * midpnt;
    const double diff = testval - xu;
    again = !(std::fabs(diff) <= kRootTolerance);
    if (diff < 0) lower = midpnt;
    if (diff > 0) upper = midpnt;
  }
  return midpnt;
}

}  // namespace

double nthroot(double xx, int nn) {
  double sign = 1.0;
  double xu = xx;
  if (xx < 0) {
    sign = -1.0;
    xu = -xx;
  }
  // NaN and infinite arguments and powers below 1 keep every round of the literal loop.
  if (!(xu < kInfinity) || nn < 1) return sign * everyround(xu, nn);
  const double upper = xu < 1.0 ? 1.0 : 1.5 * std::sqrt(xu);
  const double midpnt = withpower(nn, [&](auto power) { return bisect(xu, upper, nn, power); });
  return sign * midpnt;
}

void nthroots(std::span<const double> x, int nn, std::span<double> out) {
  alignas(64) std::array<double, lanes::kBlock> xu, root, lower, upper, below, above, rounds,
      midpnt;
  std::array<bool, lanes::kBlock> alone;
  for (std::size_t first = 0; first < x.size(); first += lanes::kBlock) {
    const std::size_t size = std::min(lanes::kBlock, x.size() - first);
    const std::size_t padded = (size + 7) / 8 * 8;
    for (std::size_t i = 0; i < padded; ++i) {
      const double xx = i < size ? x[first + i] : 1.0;
      xu[i] = xx < 0 ? -xx : xx;
      // What nthroot leaves to every round of the literal loop (NaN, infinity, powers below 1)
      // takes no round in the lanes; it is formed one by one below.
      alone[i] = !(xu[i] < kInfinity) || nn < 1;
      if (alone[i]) xu[i] = 1.0;
      root[i] = rootestimate(xu[i], nn);
    }
    lanes::start(nn, padded, xu.data(), root.data(), upper.data(), below.data(), above.data());
    for (std::size_t i = 0; i < padded; ++i) {
      int skipped = 0;
      lower[i] = 0.0;
      if (upper[i] == 1.0) skipfarrounds(below[i], above[i], lower[i], upper[i], skipped);
      rounds[i] = alone[i] ? 0.0 : kRootRounds - skipped;
      midpnt[i] = 0.0;
    }
    lanes::bisect(nn, padded, xu.data(), lower.data(), upper.data(), below.data(), above.data(),
                  rounds.data(), midpnt.data());
    for (std::size_t i = 0; i < size; ++i) {
      const double xx = x[first + i];
      out[first + i] = alone[i] ? nthroot(xx, nn) : (xx < 0 ? -1.0 : 1.0) * midpnt[i];
    }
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
