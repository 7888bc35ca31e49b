// One complete depth scan for each of the three structures: the dialogue's scan with its report
// collected in memory and the engine's scan without text (both with the fast forms), and the
// scan's numbers without text with the engine's kernels and with the literal forms of findbeta
// and the nuclear luminosity side by side.
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench_stars.hpp"
#include "console/console.hpp"
#include "console/report.hpp"
#include "dialogue/scan_run.hpp"
#include "generated_catalogue.hpp"
#include "literal/luminosity.hpp"
#include "scan/depth_scan.hpp"

namespace {

using namespace marivolt;
using bench::sunlike;

void BM_DepthScan(benchmark::State& state) {
  const EntryState initial = bench::sunlikeentry(static_cast<int>(state.range(0)));
  std::istringstream in;
  std::size_t bytes = 0;
  for (auto _ : state) {
    EntryState s = initial;
    std::ostringstream out;
    Console console(in, out);
    Report report;
    report.openmemory();
    processmsmodels(s, console, report);
    bytes = report.text().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["report_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DepthScan)->ArgName("starform")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The engine's own scan (fast forms), no text.
void BM_EngineScanState(benchmark::State& state) {
  const Star star = sunlike(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scan(star).steps.back().nuclear_ratio);
}
BENCHMARK(BM_EngineScanState)
    ->ArgName("starform")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

// The validity warnings of a finished scan, beside the scan itself: what batch and scan add
// per star. Arg 0: Sirius (no warning, the checks alone); 1: an M9 dwarf (three sentences).
void BM_ScanWarnings(benchmark::State& state) {
  StarRequest q;
  q.ly = state.range(0) == 0 ? 8.7 : 10;
  q.vmag = state.range(0) == 0 ? -1.42 : 18;
  q.type = state.range(0) == 0 ? "A1" : "M9";
  const ScanResult result = scan(build_star(q)->star);
  std::size_t count = 0;
  for (auto _ : state) {
    count = scan_warnings(result).size();
    benchmark::DoNotOptimize(count);
  }
  state.counters["warnings"] = static_cast<double>(count);
}
BENCHMARK(BM_ScanWarnings)->ArgName("m9")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// True when the literal forms give the engine's scan of `star`: every step's ratio, age and
// core lifetime to the last bit.
bool literalagrees(const Star& star) {
  const ScanResult engine = scan(star);
  const ScanResult literal = scanwith(star, {}, literal::kKernels);
  if (engine.steps.size() != literal.steps.size()) return false;
  for (std::size_t i = 0; i < engine.steps.size(); ++i) {
    const Step& a = engine.steps[i];
    const Step& b = literal.steps[i];
    if (a.nuclear_ratio != b.nuclear_ratio || a.core.age_yr != b.core.age_yr ||
        a.core.core_lifetime_yr != b.core.core_lifetime_yr)
      return false;
  }
  return true;
}

void scannumbers(benchmark::State& state, const Kernels& kernels) {
  const Star star = sunlike(static_cast<int>(state.range(0)));
  if (!literalagrees(star)) {
    state.SkipWithError("the literal forms' scan differs from the engine's");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(scanwith(star, {}, kernels).steps.back().nuclear_ratio);
}
void BM_ScanNumbersFast(benchmark::State& state) {
  scannumbers(state, kEngineKernels);
}
void BM_ScanNumbersReference(benchmark::State& state) {
  scannumbers(state, literal::kKernels);
}
BENCHMARK(BM_ScanNumbersFast)
    ->ArgName("starform")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanNumbersReference)
    ->ArgName("starform")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

// Whole scans of a thousand generated stars in turn (every type, class, range, chemistry and
// structure), with the engine's kernels and with the literal forms.
void scannumbersrandom(benchmark::State& state, const Kernels& kernels) {
  static const std::vector<bench::BenchStar> stars = bench::generatedstars(1000);
  std::size_t i = 0;
  for (auto _ : state) {
    const Star& star = stars[i].star;
    i = i + 1 == stars.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(scanwith(star, {}, kernels).steps.back().nuclear_ratio);
  }
}
void BM_ScanNumbersRandomFast(benchmark::State& state) {
  scannumbersrandom(state, kEngineKernels);
}
void BM_ScanNumbersRandomReference(benchmark::State& state) {
  scannumbersrandom(state, literal::kKernels);
}
BENCHMARK(BM_ScanNumbersRandomFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanNumbersRandomReference)->Unit(benchmark::kMicrosecond);

}  // namespace
