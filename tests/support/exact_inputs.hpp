// Inputs and comparisons for the tests that hold a fast form to its reference form bit for bit:
// the samples of findbeta's grid, the awkward doubles (zeros, subnormals, the edges of overflow,
// infinities, NaN) and random doubles over the whole exponent range.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace marivolt::testing {

// The same double, sign of zero included; any NaN matches any NaN.
inline bool samedouble(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// The 30000 samples b_k of findbeta's running sum and f(b_k) = (1 - b)/b^4 at each.
inline std::vector<double> betagrid() {
  std::vector<double> b;
  double sum = 0.0;
  for (int k = 0; k < 30000; ++k) {
    sum = sum + 1.0 / 30000.0;
    b.push_back(sum);
  }
  return b;
}
inline double fbetaat(double b) {
  return (1.0 - b) / (b * b * b * b);
}

// Zeros, subnormals, the ends of the normal range, the square root of the largest double (where
// squares start to overflow), huge values, infinities and NaN, with both signs.
inline std::vector<double> awkwarddoubles() {
  using limits = std::numeric_limits<double>;
  const double big = std::sqrt(limits::max());
  std::vector<double> magnitudes = {
      0.0,
      limits::denorm_min(),
      3 * limits::denorm_min(),
      limits::min() / 3,
      std::nextafter(limits::min(), 0.0),
      limits::min(),
      1e-300,
      1e-200,
      1e-160,
      1e-100,
      1e-20,
      1e-9,
      1e-8,
      std::nextafter(1e-8, 0.0),
      std::nextafter(1e-8, 1.0),
      2e-8,
      1e-4,
      0.5,
      std::nextafter(1.0, 0.0),
      1.0,
      std::nextafter(1.0, 2.0),
      2.0,
      8.0,
      1e3,
      1e8,
      1e17,
      1e100,
      1e150,
      std::nextafter(big, 0.0),
      big,
      std::nextafter(big, limits::infinity()),
      1.35e154,
      1e200,
      1e300,
      limits::max(),
      limits::infinity(),
      limits::quiet_NaN(),
  };
  std::vector<double> out;
  for (double m : magnitudes) {
    out.push_back(m);
    out.push_back(-m);
  }
  return out;
}

// Doubles from uniformly random bit patterns: every exponent about equally often, both signs,
// now and then an infinity or a NaN. The same sequence for the same seed.
class RandomDoubles {
 public:
  explicit RandomDoubles(std::uint64_t seed) : engine_(seed) {}
  double next() { return std::bit_cast<double>(engine_()); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace marivolt::testing
