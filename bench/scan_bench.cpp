// One complete depth scan for each of the three structures: the dialogue's scan with its report
// collected in memory and the engine's scan without text (both with the fast forms), and the
// scan's numbers without text with the fast and with the reference forms of findbeta and the
// nuclear luminosity side by side.
#include <benchmark/benchmark.h>

#include <sstream>

#include "console/console.hpp"
#include "console/report.hpp"
#include "dialogue/scan_run.hpp"
#include "scan_values.hpp"
#include "state/model_state.hpp"

namespace {

using namespace marivolt;
using bench::sunlike;

void BM_DepthScan(benchmark::State& state) {
  const ModelState initial = sunlike(static_cast<int>(state.range(0)));
  std::istringstream in;
  std::size_t bytes = 0;
  for (auto _ : state) {
    ModelState s = initial;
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
  const ModelState initial = sunlike(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ModelState s = initial;
    benchmark::DoNotOptimize(scanstate(s, {}).steps.back().ratio);
  }
}
BENCHMARK(BM_EngineScanState)
    ->ArgName("starform")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

void scannumbers(benchmark::State& state, const bench::Forms& forms) {
  const ModelState initial = sunlike(static_cast<int>(state.range(0)));
  if (!bench::agreeswithscan(initial)) {
    state.SkipWithError("the benchmark's copy of the scan arithmetic differs from the program's");
    return;
  }
  for (auto _ : state) {
    ModelState s = initial;
    bench::ScanNumbers record;
    bench::scanvalues(s, record, forms);
    benchmark::DoNotOptimize(record);
  }
}
void BM_ScanNumbersFast(benchmark::State& state) {
  scannumbers(state, bench::kFast);
}
void BM_ScanNumbersReference(benchmark::State& state) {
  scannumbers(state, bench::kReference);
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

}  // namespace
