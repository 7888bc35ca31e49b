// Catalogue throughput: rows per second through the whole batch pipeline (read, scan with the
// ZAMS search, render, write in order) for a generated catalogue of mixed stars, on one thread
// and on every core; the ratio of the two is the scaling. Reading and rendering alone (rows
// that the engine refuses) shows the cost that is not the engine's.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/info.h>

#include <string>

#include "cli/batch_pipeline.hpp"
#include "cli/batch_row.hpp"
#include "cli/catalogue.hpp"

namespace {

using namespace marivolt;

class Discard : public RowWriter {
 public:
  bool write(std::string_view text, RowStatus, std::uint64_t) override {
    bytes += text.size();
    return true;
  }
  std::size_t bytes = 0;
};

// Stars of every kind the engine models, in every distance unit, with a bad row now and then.
std::string mixed(int rows) {
  static const char* const kinds[] = {
      "Sirius,8.7,,,,-1.42,A1,V,,,,",
      "Sun,,,,1,-26.74,G2,,,,,",
      "Vega,,7.67,,,0.03,A0,V,,schwarzschild,,",
      "Altair,,,194.95,,0.77,A7,,,,1.5,10",
      "Aldebaran,68,,,,0.86,K5,III,,,,",
      "Proxima,4.2,,,,11.05,M5.5,V,,brask,,",
      "Hot,30,,,,4.1,,,9000,,3.5,20",
      "Cool,12,,,,6.5,,,4000,experimental,,1",
      "Rigel,1400,,,,0.12,B8,I,,clayton,,0.1",
      "Sirius B,8.6,,,,8.3,A,VII,,,,",
      "Bad,8.7,,,,bright,A1,,,,,",
  };
  std::string text = "name,ly,pc,parallax_mas,au,vmag,type,class,teff,chemistry,structure,range\n";
  for (int i = 0; i < rows; ++i) (text += kinds[i % 11]) += '\n';
  return text;
}

void run(benchmark::State& state, const std::string& text, int jobs) {
  std::int64_t rows = 0;
  for (auto _ : state) {
    StringSource source(text);
    CatalogueReader reader(source);
    CatalogueRecord header;
    reader.next(header);
    const BatchLayout layout = batchlayout(header.cells);
    Discard out;
    const PipelineEnd end = runbatchpipeline(reader, layout, BatchFormat::csv, jobs, out);
    rows += end.counts.rows;
    benchmark::DoNotOptimize(out.bytes);
  }
  state.SetItemsProcessed(rows);
  state.counters["jobs"] = jobs;
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

int allcores() {
  return static_cast<int>(tbb::info::default_concurrency());
}

void BM_BatchMixed(benchmark::State& state) {
  const int jobs = state.range(0) == 0 ? allcores() : static_cast<int>(state.range(0));
  // Enough rows that every thread has many: ten a job, at least 110 (ten of each kind).
  static const std::string text = mixed(std::max(110, 10 * allcores()));
  run(state, text, jobs);
}
// 0: every core.
BENCHMARK(BM_BatchMixed)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchRefusedRows(benchmark::State& state) {
  std::string text = "name,ly,vmag,type,note\n";
  for (int i = 0; i < 20000; ++i) text += "Bad,far,1,A1,\"a note, with a comma\"\n";
  run(state, text, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_BatchRefusedRows)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
