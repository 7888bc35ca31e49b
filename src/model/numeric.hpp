// Roots, integer powers and Eddington's quartic, with the program's own iteration rules:
// the figures the scan prints depend on these exact rules, so they are not replaced by the
// library's pow/cbrt. Pure functions: no state, no output. Each returns, for every argument,
// the same double as its literal form in numeric_reference.hpp, only sooner.
#pragma once

#include <cmath>
#include <span>

namespace marivolt {

// beta with (1 - beta)/beta^4 nearest to fbetanumber, sampled on a grid of 30000 steps.
double findbeta(double fbetanumber);
// x^n by repeated multiplication (1/x^|n| for negative n).
double nthpower(double x, int n);
// out[i] = nthpower(x[i], n) for every i (out as long as x): the same doubles, the products of
// several bases formed side by side in vector lanes instead of each waiting for the one before.
void nthpowers(std::span<const double> x, int n, std::span<double> out);
// sign(x) |x|^(1/order) by bisection, to 1e-8 on the power, at most 1000 rounds.
double nthroot(double x, int order);
double cuberoot(double v);
// out[i] = nthroot(x[i], order) and cuberoot(x[i]) for every i (out as long as x): the same
// doubles, the bisections of several arguments run side by side in vector lanes.
void nthroots(std::span<const double> x, int order, std::span<double> out);
void cuberoots(std::span<const double> x, std::span<double> out);

// The largest double whose exp() is 0: exp of every argument at or below it rounds to 0.
inline constexpr double kExpZeroAtOrBelow = -0x1.74910d52d3052p+9;  // about -745.133
// std::exp(x), with the arguments whose result is exactly 0 answered without the library's
// underflow path (the same double for every argument, NaN and infinities included).
inline double exporzero(double x) {
  return x <= kExpZeroAtOrBelow ? 0.0 : std::exp(x);
}

}  // namespace marivolt
