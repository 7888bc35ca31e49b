// One scan step: the star model at one distance (report lines kept in memory) and the nuclear
// luminosity integrated over its polytrope, for each structure; and the step's numbers without
// text with the engine's kernels and the literal forms side by side.
#include <benchmark/benchmark.h>

#include "bench_stars.hpp"
#include "console/report.hpp"
#include "generated_catalogue.hpp"
#include "literal/luminosity.hpp"
#include "render/step_text.hpp"
#include "scan/depth_scan.hpp"

namespace {

using namespace marivolt;

// The Sun's absolute bolometric magnitude at 10 pc (32.6 ly).
Star sunlikestar(int starform) {
  Star s = bench::sunlike(starform);
  s.vmag = 4.830000186844268;
  return s;
}

void onestep(benchmark::State& state, int starform) {
  const Star s = sunlikestar(starform);
  const Polytrope& p = polytropeofcode(starform);
  Report report;
  for (auto _ : state) {
    report.openmemory();
    const StarModel step = starmodel(p, s, 32.6);
    writestarmodel(report, step, starform);
    benchmark::DoNotOptimize(step.central_temperature_k);
    benchmark::DoNotOptimize(nuclearluminosity(p, step, s.chemistry).nuclear_lsun);
  }
}

void modelonly(benchmark::State& state, int starform) {
  const Star s = sunlikestar(starform);
  const Polytrope& p = polytropeofcode(starform);
  Report report;
  for (auto _ : state) {
    report.openmemory();
    const StarModel step = starmodel(p, s, 32.6);
    writestarmodel(report, step, starform);
    benchmark::DoNotOptimize(step.central_temperature_k);
  }
}

void luminosity(benchmark::State& state, int starform, const Kernels& kernels) {
  const Star s = sunlikestar(starform);
  const Polytrope& p = polytropeofcode(starform);
  const StarModel step = starmodel(p, s, 32.6);
  for (auto _ : state) benchmark::DoNotOptimize(kernels.nuclear(p, step, s.chemistry).nuclear_lsun);
}
void luminosityonly(benchmark::State& state, int starform) {
  luminosity(state, starform, kEngineKernels);
}
void luminosityreference(benchmark::State& state, int starform) {
  luminosity(state, starform, literal::kKernels);
}

// The step at the nominal distance of the benchmark star (100 ly).
void stepnumbers(benchmark::State& state, int starform, const Kernels& kernels) {
  const Star s = bench::sunlike(starform);
  const Polytrope& p = polytropeofcode(starform);
  for (auto _ : state)
    benchmark::DoNotOptimize(scanstep(p, s, 10, 100.0, 0.0, {}, kernels).core.age_yr);
}
void stepnumbersfast(benchmark::State& state, int starform) {
  stepnumbers(state, starform, kEngineKernels);
}
void stepnumbersreference(benchmark::State& state, int starform) {
  stepnumbers(state, starform, literal::kKernels);
}

// One step each of a thousand generated stars in turn, each at a distance of its own: the
// roots' arguments differ from call to call as in a catalogue, so no branch pattern repeats.
void stepnumbersrandom(benchmark::State& state, const Kernels& kernels) {
  static const std::vector<bench::BenchStar> stars = bench::generatedstars(1000);
  std::size_t i = 0;
  for (auto _ : state) {
    const bench::BenchStar& b = stars[i];
    i = i + 1 == stars.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(
        scanstep(polytropeof(b.star.structure), b.star, 10, b.distance, 0.0, {}, kernels)
            .core.age_yr);
  }
}
void BM_StepNumbersRandomFast(benchmark::State& state) {
  stepnumbersrandom(state, kEngineKernels);
}
void BM_StepNumbersRandomReference(benchmark::State& state) {
  stepnumbersrandom(state, literal::kKernels);
}
BENCHMARK(BM_StepNumbersRandomFast);
BENCHMARK(BM_StepNumbersRandomReference);

BENCHMARK_CAPTURE(stepnumbersfast, n3, 0);
BENCHMARK_CAPTURE(stepnumbersreference, n3, 0);
BENCHMARK_CAPTURE(stepnumbersfast, n1_5, 1);
BENCHMARK_CAPTURE(stepnumbersreference, n1_5, 1);
BENCHMARK_CAPTURE(stepnumbersfast, n3_5, 2);
BENCHMARK_CAPTURE(stepnumbersreference, n3_5, 2);
BENCHMARK_CAPTURE(luminosityreference, n3, 0);
BENCHMARK_CAPTURE(luminosityreference, n1_5, 1);
BENCHMARK_CAPTURE(luminosityreference, n3_5, 2);
BENCHMARK_CAPTURE(onestep, n3, 0);
BENCHMARK_CAPTURE(onestep, n1_5, 1);
BENCHMARK_CAPTURE(onestep, n3_5, 2);
BENCHMARK_CAPTURE(modelonly, n3, 0);
BENCHMARK_CAPTURE(modelonly, n1_5, 1);
BENCHMARK_CAPTURE(luminosityonly, n3, 0);
BENCHMARK_CAPTURE(luminosityonly, n1_5, 1);
BENCHMARK_CAPTURE(luminosityonly, n3_5, 2);

}  // namespace
