// The literal iteration rules of findbeta, nthpower, nthroot and cuberoot, kept as the reference
// that the fast forms in numeric.hpp must match to the last bit. Tests and benchmarks call these;
// the program calls the fast forms.
#pragma once

namespace marivolt {

// beta with (1 - beta)/beta^4 nearest to fbetanumber: all 30000 samples of the running sum.
double findbetareference(double fbetanumber);
// x^n by repeated multiplication (1/x^|n| for negative n), one product at a time.
double nthpowerreference(double x, int n);
// sign(xx) |xx|^(1/nn) by bisection, to 1e-8 on the power, at most 1000 rounds, every round
// forming the power.
double nthrootreference(double xx, int nn);
double cuberootreference(double v);

}  // namespace marivolt
