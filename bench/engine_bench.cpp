// The engine's cost as a caller pays it: a whole depth scan without any text, the report
// rendered from it, and the ZAMS search after a scan (in the range, and outside it).
#include <benchmark/benchmark.h>

#include "marivolt/marivolt.hpp"
#include "render/scan_text.hpp"

namespace {

marivolt::Star sirius(double structure, double range) {
  marivolt::StarRequest q;
  q.name = "Sirius_CMa";
  q.ly = 8.7;
  q.vmag = -1.42;
  q.type = "A1";
  q.cls = "V";
  q.chemistry = "schwarzschild";
  q.structure = structure;
  q.range = range;
  return marivolt::build_star(q)->star;
}

void BM_EngineScan(benchmark::State& state) {
  const double structures[] = {3, 1.5, 3.5};
  const marivolt::Star star = sirius(structures[state.range(0)], 5);
  for (auto _ : state) benchmark::DoNotOptimize(marivolt::scan(star).steps.back().nuclear_ratio);
}
BENCHMARK(BM_EngineScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_EngineScanWithReport(benchmark::State& state) {
  const marivolt::Star star = sirius(3, 5);
  for (auto _ : state) benchmark::DoNotOptimize(marivolt::scanreporttext(marivolt::scan(star)));
}
BENCHMARK(BM_EngineScanWithReport)->Unit(benchmark::kMillisecond);

// Outside the range (+-5 %: the crossing at 7.79 ly lies nearer) and inside it (+-20 %).
void BM_FindZams(benchmark::State& state) {
  const marivolt::ScanResult result = marivolt::scan(sirius(3, state.range(0) == 0 ? 5 : 20));
  int evaluations = 0;
  for (auto _ : state) evaluations = marivolt::find_zams(result).evaluations;
  state.counters["models"] = evaluations;
}
BENCHMARK(BM_FindZams)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
