// Roots, integer powers and Eddington's quartic, with the program's own iteration rules:
// the figures the scan prints depend on these exact rules, so they are not replaced by the
// library's pow/cbrt. Pure functions: no state, no output. Each returns, for every argument,
// the same double as its literal form in numeric_reference.hpp, only sooner.
#pragma once

namespace marivolt {

// beta with (1 - beta)/beta^4 nearest to fbetanumber, sampled on a grid of 30000 steps.
double findbeta(double fbetanumber);
// x^n by repeated multiplication (1/x^|n| for negative n).
double nthpower(double x, int n);
// sign(xx) |xx|^(1/nn) by bisection, to 1e-8 on the power, at most 1000 rounds.
double nthroot(double xx, int nn);
double cuberoot(double v);

}  // namespace marivolt
