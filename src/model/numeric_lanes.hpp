// The loops of nthroot's bisection and of nthpower, and the pp chain's branching factor, run
// for several arguments side by side, one argument to a vector lane, with the operations of the
// one-argument forms in the same order: each lane's result is the same double. The instruction
// set is chosen when first called, from what the processor has (SSE4, AVX2, AVX-512); Highway's
// headers give the vectors, and nothing of its library is called. Internal to the engine;
// nthroots, cuberoots and nthpowers in numeric.hpp and pointrates in nuclear/rates.hpp are the
// interface.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace marivolt::lanes {

// Where the bisection of one argument starts (see bisectstart in numeric.cpp): its bounds, the
// points below (above) which every midpoint raises the lower (lowers the upper) bound, and the
// rounds it has left before the 1000-round limit, as a double.
struct BisectionStart {
  double lower = 0.0;
  double upper = 1.0;
  double below = -1.0;
  double above = std::numeric_limits<double>::infinity();
  double rounds = 0.0;
};

// The arrays' lengths: the widest vector's lanes (AVX-512: 8 doubles) divide it.
constexpr std::size_t kBlock = 64;

// For each i < count (a multiple of 8, at most kBlock) with value[i] finite and >= 0: root[i] =
// value[i]^(1/order) to within a few units of the last place for normal values (only the cube
// and tenth roots are formed in lanes; other orders as exp(log(value) / order)). It is the
// estimate of start below, which only decides how many rounds the bisection takes.
void estimate(int order, std::size_t count, const double* value, double* root);

// For each i < count (a multiple of 8) with value[i] finite and root[i] its estimate
// (estimate above, or rootestimate in numeric.cpp): the first upper bound (1, or 1.5 sqrt(value[i])
// from 1 on) and the checked points below[i] and above[i] (-1 and infinity where there are none) of
// bisectstart in numeric.cpp, the same doubles.
void start(int order, std::size_t count, const double* value, const double* root, double* upper,
           double* below, double* above);

// For each i < count (a multiple of 8) whose bisection starts on [0, 1] (upper[i] == 1), with
// the checked points of start: the bounds and the rounds left after the rounds that skipfarrounds
// in numeric.cpp leaves out, the same doubles (rounds[i] taken down only where it is above 0).
// Other lanes are left as they are.
void far(std::size_t count, const double* below, const double* above, double* lower, double* upper,
         double* rounds);

// For each i < count (a multiple of 8, at most kBlock): the last midpoint of the bisection for
// value[i]^(1/order) from the bounds lower[i], upper[i] with rounds[i] rounds left, skipping the
// power at midpoints at or below below[i] or at or above above[i], into midpoint[i]. A lane with no
// rounds left keeps midpoint[i] as it is. lower, upper and rounds are overwritten.
void bisect(int order, std::size_t count, const double* value, double* lower, double* upper,
            const double* below, const double* above, double* rounds, double* midpoint);

// The points of a block for the pp chain's branching factor (branching in nuclear/rates.cpp):
// alpha, density (kg/m^3), v = cuberoot(1e6 / T), q = sqrt(1e6 / T) and capture = the
// exponential of the 7Be proton capture at each point, the composition's x, y, z, and the
// rates' coefficients.
struct BranchingPoints {
  const double* alpha;
  const double* density;
  const double* v;
  const double* q;
  const double* capture;
  double x, y, z;
  double electron_capture, proton_capture;
  double ppi_energy, ppii_energy, ppiii_energy;
};

// For each i < count (a multiple of 8): psi[i] = branching(...) of point i, the same double,
// except where careful[i] is set to 1 (0 elsewhere): there the one-point form must answer (a
// rate whose plain product is NaN or -0, or lifetimes to be formed again at unit density).
void branching(std::size_t count, const BranchingPoints& points, double* psi, double* careful);

// out[i] = the product 1 * x[i] * ... * x[i] of n factors x[i] (n >= 0), formed left to right, for
// each i < count (a multiple of 8).
void power(std::size_t count, const double* x, int n, double* out);

// The instruction set the calls above run with ("AVX3" is AVX-512, "SCALAR" one lane).
const char* target();

// For tests and benchmarks. The instruction sets this build has and this processor runs, the
// best (the one chosen) first and the one the whole build is compiled for (one lane) last.
std::vector<std::string> targets();
// The calls above run with the named one of targets() from now on, or with the best again for
// "". A name not in targets() changes nothing and gives false. A call already running in another
// thread finishes with the one it started with.
bool settarget(std::string_view name);

}  // namespace marivolt::lanes
