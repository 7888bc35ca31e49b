// findbeta, cuberoot, nthroot and nthpower per call, the fast form next to its literal reference
// form, on the arguments a scan gives them.
#include <benchmark/benchmark.h>

#include <vector>

#include "literal/numeric.hpp"
#include "model/numeric.hpp"

namespace {

using namespace marivolt;

// [1 - beta]/beta^4 of stars from the Sun (3.9e-4) to about 10 solar masses (0.2).
std::vector<double> fbetatargets() {
  std::vector<double> out;
  for (double f = 3.9e-4; f < 0.2; f *= 1.37) out.push_back(f);
  return out;
}

// The arguments of the roots in the rates: 1e6 / T and T / 1e6 for T from 1e5 to 3e7 K.
std::vector<double> rootarguments(bool inverse) {
  std::vector<double> out;
  for (double t = 1e5; t < 3e7; t *= 1.09) out.push_back(inverse ? 1e6 / t : t / 1e6);
  return out;
}

void percall(benchmark::State& state, double (*f)(double), const std::vector<double>& arguments) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(arguments[i]));
    i = i + 1 == arguments.size() ? 0 : i + 1;
  }
}

double tenthroot(double x) {
  return nthroot(x, 10);
}
double tenthrootreference(double x) {
  return nthrootreference(x, 10);
}
double power199(double x) {
  return nthpower(x, 199);
}
double power199reference(double x) {
  return nthpowerreference(x, 199);
}

BENCHMARK_CAPTURE(percall, findbeta_fast, findbeta, fbetatargets());
BENCHMARK_CAPTURE(percall, findbeta_reference, findbetareference, fbetatargets())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(percall, cuberoot_fast, cuberoot, rootarguments(true));
BENCHMARK_CAPTURE(percall, cuberoot_reference, cuberootreference, rootarguments(true));
BENCHMARK_CAPTURE(percall, tenthroot_fast, tenthroot, rootarguments(false));
BENCHMARK_CAPTURE(percall, tenthroot_reference, tenthrootreference, rootarguments(false));
BENCHMARK_CAPTURE(percall, power199_fast, power199, rootarguments(false));
BENCHMARK_CAPTURE(percall, power199_reference, power199reference, rootarguments(false));

}  // namespace
