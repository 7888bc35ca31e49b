// One complete depth scan (twenty models, their nuclear luminosities, core analyses and the
// summary) with the report collected in memory, for each of the three structures.
#include <benchmark/benchmark.h>

#include <sstream>

#include "io/console.hpp"
#include "io/report.hpp"
#include "reference/polytrope_tables.hpp"
#include "dialogue/scan_run.hpp"
#include "state/model_state.hpp"

namespace {

using namespace marivolt;

// A sun-like G2 star at 7.0 mag and 100 ly, X = 0.75, Y = 0.23, Z = 0.02, scanned +- 5 %.
ModelState sunlike(int starform) {
  ModelState s;
  initpolytrope(s);
  s.sp.starname = "Sol_like";
  s.sp.spectcode = 'G';
  s.sp.spectnumber = 2.0;
  s.sp.classification = kDwarf;
  s.sp.surftemp = 5770.0;
  s.surfacetemp = 5770.0;
  s.visualmag = 7.0;
  s.lightyears = 100.0;
  s.percent = 5.0;
  s.scanscale = 1.0;
  s.starform = starform;
  s.chemx = 0.75;
  s.chemy = 0.23;
  s.chemz = 0.02;
  s.chemmu = 1 / (2 * 0.75 + 0.75 * 0.23 + 0.5 * 0.02);
  s.real_xcno = constants::xcno;
  s.msmodels = 1;
  return s;
}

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

}  // namespace
