// The error bars' cost: draws per second on one core with only a distance error (a model per
// draw, the ZAMS distance solved once) and with every error (a model and a warm-started ZAMS
// solve per draw), beside one scan with its ZAMS search. The counter `models` is the mean
// number of models a draw computes (the nominal scan, its search and the plan's setup not
// counted); 1000 draws per iteration.
#include <benchmark/benchmark.h>

#include "marivolt/marivolt.hpp"

namespace {

marivolt::StarRequest sirius() {
  marivolt::StarRequest q;
  q.parallax_mas = 379.21;
  q.vmag = -1.46;
  q.teff = 9940;
  return q;
}

void BM_ScanWithZams(benchmark::State& state) {
  const marivolt::Star star = marivolt::build_star(sirius())->star;
  for (auto _ : state) {
    const marivolt::ScanResult result = marivolt::scan(star);
    benchmark::DoNotOptimize(marivolt::find_zams(result).distance_ly);
  }
}
BENCHMARK(BM_ScanWithZams)->Unit(benchmark::kMicrosecond);

// Arg 0: only the parallax error; 1: parallax, magnitude and temperature errors.
void BM_Draws(benchmark::State& state) {
  marivolt::StarRequest q = sirius();
  q.parallax_mas_error = 1.58;
  if (state.range(0) == 1) {
    q.vmag_error = 0.01;
    q.teff_error = 130;
  }
  q.samples = 1000;
  const marivolt::Star star = marivolt::build_star(q)->star;
  const marivolt::ErrorPlan plan = **marivolt::build_errors(q);
  const marivolt::Zams zams = marivolt::find_zams(marivolt::scan(star));
  const marivolt::DrawPlan draws(star, zams, plan);
  long long models = 0, count = 0;
  for (auto _ : state) {
    const std::vector<marivolt::Draw> all = marivolt::draw_all(draws);
    for (const marivolt::Draw& d : all) models += d.evaluations;
    count += static_cast<long long>(all.size());
    benchmark::DoNotOptimize(all.back().luminosity_lsun);
  }
  state.SetItemsProcessed(count);
  state.counters["models"] = static_cast<double>(models) / static_cast<double>(count);
}
BENCHMARK(BM_Draws)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
