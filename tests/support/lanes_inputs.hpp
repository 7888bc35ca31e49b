// Arguments and instruction sets for the tests that hold the roots and powers in vector lanes
// (nthroots, cuberoots, nthpowers) to the one-argument loops bit for bit.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/numeric_lanes.hpp"
#include "support/exact_inputs.hpp"

namespace marivolt::testing {

// Calls f(name) once with each instruction set this build has and this processor runs forced
// (AVX-512, AVX2, SSE4, SSSE3, one lane), then lets the lanes choose the best again.
template <typename F>
void foreachtarget(F f) {
  for (const std::string& target : lanes::targets()) {
    lanes::settarget(target);
    f(target);
  }
  lanes::settarget("");
}

// The edges of the roots' domain: zeros, subnormals, the ends of the range and the awkward
// doubles of exact_inputs.hpp, every power of two, the cubes and tenth powers of small integers
// and of halves and their neighbours, and the arguments near the 1e-8 tolerance.
inline std::vector<double> rootedges() {
  std::vector<double> out = awkwarddoubles();
  const auto withneighbours = [&out](double x, int steps) {
    out.push_back(x);
    double down = x, up = x;
    for (int k = 0; k < steps; ++k) {
      down = std::nextafter(down, -INFINITY);
      up = std::nextafter(up, INFINITY);
      out.push_back(down);
      out.push_back(up);
    }
  };
  for (int e = -1074; e <= 1023; ++e) withneighbours(std::ldexp(1.0, e), 1);
  for (int k = 1; k <= 300; ++k) {
    const double r = k / 16.0;
    withneighbours(r * r * r, 3);
    double p = 1.0;
    for (int m = 0; m < 10; ++m) p = p * r;
    withneighbours(p, 3);
  }
  for (double x : {1e-8, 2e-8, 3e-8, 5e-9, 1e-6, 1e6, 1e12, 0.999999999, 1.000000001})
    withneighbours(x, 20);
  const std::size_t positive = out.size();
  for (std::size_t i = 0; i < positive; ++i) out.push_back(-out[i]);
  return out;
}

// Random arguments, a third of each kind: any bit pattern (every sign, exponent, subnormal,
// infinity and NaN), log-uniform over the temperatures a model's points can have as T / 1e6 and
// 1e6 / T (1e-12 to 1e12), and log-uniform over the whole positive range.
class RandomRootArguments {
 public:
  explicit RandomRootArguments(std::uint64_t seed) : engine_(seed) {}
  double next() {
    switch (turn_++ % 3) {
      case 0:
        return std::bit_cast<double>(engine_());
      case 1:
        return std::pow(10.0, rates_(engine_));
      default:
        return std::pow(2.0, whole_(engine_));
    }
  }

 private:
  std::mt19937_64 engine_;
  std::uniform_real_distribution<double> rates_{-12.0, 12.0};
  std::uniform_real_distribution<double> whole_{-1074.0, 1024.0};
  unsigned turn_ = 0;
};

}  // namespace marivolt::testing
