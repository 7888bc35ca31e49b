// One scan step: the star model at one distance (report kept in memory) and the nuclear
// luminosity integrated over its polytrope, for each structure; and the step's numbers without
// text with the fast and the reference forms side by side.
#include <benchmark/benchmark.h>

#include <sstream>

#include "console/console.hpp"
#include "console/report.hpp"
#include "nuclear/luminosity.hpp"
#include "nuclear/luminosity_reference.hpp"
#include "reference/polytrope_tables.hpp"
#include "render/step_text.hpp"
#include "scan_values.hpp"
#include "state/model_state.hpp"

namespace {

using namespace marivolt;

ModelState sunlikestar(int starform) {
  ModelState s;
  initpolytrope(s);
  s.starform = starform;
  s.visualmag = 4.830000186844268;  // the Sun's absolute bolometric magnitude at 10 pc
  s.surfacetemp = 5770.0;
  s.sp.surftemp = 5770.0;
  s.sp.spectcode = 'G';
  s.sp.spectnumber = 2.0;
  s.chemx = 0.75;
  s.chemy = 0.23;
  s.chemz = 0.02;
  s.chemmu = 1.0 / (2 * 0.75 + 0.75 * 0.23 + 0.5 * 0.02);
  s.real_xcno = constants::xcno;
  return s;
}

void onestep(benchmark::State& state, int starform) {
  ModelState s = sunlikestar(starform);
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  Report report;
  for (auto _ : state) {
    report.openmemory();
    const StarStep step = modelstar(s, console, report, 32.6);
    nuclearluminosity(s, 0);
    benchmark::DoNotOptimize(step.tc);
    benchmark::DoNotOptimize(s.totalluminosity);
  }
}

void modelonly(benchmark::State& state, int starform) {
  ModelState s = sunlikestar(starform);
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  Report report;
  for (auto _ : state) {
    report.openmemory();
    benchmark::DoNotOptimize(modelstar(s, console, report, 32.6).tc);
  }
}

void luminosityonly(benchmark::State& state, int starform) {
  ModelState s = sunlikestar(starform);
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  Report report;
  report.openmemory();
  modelstar(s, console, report, 32.6);
  for (auto _ : state) {
    nuclearluminosity(s, 0);
    benchmark::DoNotOptimize(s.totalluminosity);
  }
}

// The step at the nominal distance of the benchmark star (100 ly).
void stepnumbers(benchmark::State& state, int starform, const bench::Forms& forms) {
  const ModelState initial = bench::sunlike(starform);
  ModelState s = initial;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::stepvalues(s, 100.0, forms));
  }
}
void stepnumbersfast(benchmark::State& state, int starform) {
  stepnumbers(state, starform, bench::kFast);
}
void stepnumbersreference(benchmark::State& state, int starform) {
  stepnumbers(state, starform, bench::kReference);
}
void luminosityreference(benchmark::State& state, int starform) {
  ModelState s = sunlikestar(starform);
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  Report report;
  report.openmemory();
  modelstar(s, console, report, 32.6);
  for (auto _ : state) {
    nuclearluminosityreference(s, 0);
    benchmark::DoNotOptimize(s.totalluminosity);
  }
}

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
