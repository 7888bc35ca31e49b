// findbeta, cuberoot, nthroot and nthpower per call, the fast form next to its literal reference
// form, on the arguments a scan gives them; and the roots and powers of a model's 27 points at a
// time, one after the other against side by side in vector lanes under each instruction set.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "literal/numeric.hpp"
#include "model/numeric.hpp"
#include "model/numeric_lanes.hpp"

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

// The 27 points of a model: blocks of 27 temperatures, log-uniform from 1e5 to 3e7 K as the
// points of random stars have them, a thousand blocks in turn so that no branch is learnt.
constexpr std::size_t kPoints = 27;
constexpr std::size_t kBlocks = 1000;

enum class Kernel { inversecube, cube, tenth, power199 };

std::vector<double> pointarguments(Kernel kernel) {
  std::mt19937_64 engine(29);
  std::uniform_real_distribution<double> exponent(5.0, std::log10(3e7));
  std::vector<double> out;
  for (std::size_t i = 0; i < kPoints * kBlocks; ++i) {
    const double t = std::pow(10.0, exponent(engine));
    switch (kernel) {
      case Kernel::inversecube:
        out.push_back(1e6 / t);
        break;
      case Kernel::cube:
      case Kernel::tenth:
        out.push_back(t / 1e6);
        break;
      case Kernel::power199:
        out.push_back(nthroot(t / 1e6, 10));
        break;
    }
  }
  return out;
}

void pointsonebyone(benchmark::State& state, Kernel kernel) {
  const std::vector<double> x = pointarguments(kernel);
  std::array<double, kPoints> out;
  std::size_t block = 0;
  for (auto _ : state) {
    const double* in = x.data() + block * kPoints;
    for (std::size_t i = 0; i < kPoints; ++i) {
      switch (kernel) {
        case Kernel::inversecube:
        case Kernel::cube:
          out[i] = cuberoot(in[i]);
          break;
        case Kernel::tenth:
          out[i] = nthroot(in[i], 10);
          break;
        case Kernel::power199:
          out[i] = nthpower(in[i], 199);
          break;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    block = block + 1 == kBlocks ? 0 : block + 1;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void pointsinlanes(benchmark::State& state, Kernel kernel, const std::string& target) {
  lanes::settarget(target);
  state.SetLabel(lanes::target());
  const std::vector<double> x = pointarguments(kernel);
  std::array<double, kPoints> out;
  std::size_t block = 0;
  for (auto _ : state) {
    const std::span<const double> in(x.data() + block * kPoints, kPoints);
    switch (kernel) {
      case Kernel::inversecube:
      case Kernel::cube:
        cuberoots(in, out);
        break;
      case Kernel::tenth:
        nthroots(in, 10, out);
        break;
      case Kernel::power199:
        nthpowers(in, 199, out);
        break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    block = block + 1 == kBlocks ? 0 : block + 1;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
  lanes::settarget("");
}

// One benchmark of each kernel one by one, and one in lanes for each instruction set this
// processor runs.
const bool registered = [] {
  const std::array<std::pair<const char*, Kernel>, 4> kernels = {{
      {"cuberoot_1e6_over_t", Kernel::inversecube},
      {"cuberoot_t6", Kernel::cube},
      {"tenthroot_t6", Kernel::tenth},
      {"power199", Kernel::power199},
  }};
  for (const auto& [name, kernel] : kernels) {
    benchmark::RegisterBenchmark((std::string("points27/") + name + "/one_by_one").c_str(),
                                 pointsonebyone, kernel);
    for (const std::string& target : lanes::targets())
      benchmark::RegisterBenchmark((std::string("points27/") + name + "/lanes_" + target).c_str(),
                                   pointsinlanes, kernel, target);
  }
  return true;
}();

}  // namespace
