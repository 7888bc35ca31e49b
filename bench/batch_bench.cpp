// Catalogue throughput: rows per second through the whole batch pipeline (read, scan with the
// ZAMS search, render, write in order) for a generated catalogue of thousands of distinct
// stars, on one thread and on every core; the ratio of the two is the scaling (noisy on a
// shared machine). The models a row costs, split into the depth scan and the ZAMS search, are
// counted beside it. Reading and rendering alone (rows that the engine refuses) shows the cost
// that is not the engine's.
//
// `batch_bench --write-catalogue ROWS FILE` writes the generated catalogue instead, for runs of
// `marivolt batch` under callgrind.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/info.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "cli/batch_pipeline.hpp"
#include "generated_catalogue.hpp"
#include "marivolt/scan.hpp"
#include "rows/batch_row.hpp"
#include "rows/catalogue.hpp"
#include "rows/catalogue_input.hpp"

namespace {

using namespace marivolt;

constexpr int kRows = 2000;

class Discard : public RowWriter {
 public:
  bool write(std::string_view text, RowStatus, std::uint64_t, bool) override {
    bytes += text.size();
    return true;
  }
  std::size_t bytes = 0;
};

void run(benchmark::State& state, const std::string& text, int jobs) {
  std::int64_t rows = 0;
  for (auto _ : state) {
    const std::unique_ptr<CatalogueStream> reader =
        opencatalogue(std::make_unique<StringSource>(text), "bench.csv", InputOptions{});
    const BatchLayout layout = batchlayout(reader->columns(), {});
    Discard out;
    const PipelineEnd end = runbatchpipeline(*reader, layout, BatchFormat::csv, jobs, out);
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

const std::string& catalogue() {
  static const std::string text = bench::generatedcatalogue(kRows);
  return text;
}

// Models per catalogue row: the scan's steps and the ZAMS search's own.
struct Evaluations {
  double scan = 0.0, zams = 0.0;
};

const Evaluations& evaluations() {
  static const Evaluations e = [] {
    Evaluations sum;
    const std::vector<StarRequest> requests = bench::cataloguerequests(catalogue());
    for (const StarRequest& q : requests) {
      const Result<BuiltStar> built = build_star(q);
      if (!built) continue;
      const ScanResult result = scan(built->star);
      sum.scan += static_cast<double>(result.steps.size());
      sum.zams += find_zams(result).evaluations;
    }
    sum.scan /= static_cast<double>(requests.size());
    sum.zams /= static_cast<double>(requests.size());
    return sum;
  }();
  return e;
}

void BM_BatchCatalogue(benchmark::State& state) {
  const int jobs = state.range(0) == 0 ? allcores() : static_cast<int>(state.range(0));
  run(state, catalogue(), jobs);
  state.counters["scan models/row"] = evaluations().scan;
  state.counters["zams models/row"] = evaluations().zams;
}
// 0: every core.
BENCHMARK(BM_BatchCatalogue)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchRefusedRows(benchmark::State& state) {
  std::string text = "name,ly,vmag,type,note\n";
  for (int i = 0; i < 20000; ++i) text += "Bad,far,1,A1,\"a note, with a comma\"\n";
  run(state, text, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_BatchRefusedRows)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The count of a catalogue's rows that the progress line shows the rows done against (read
// once more, beside the run, on a thread of its own): against BM_BatchCatalogue/1, what the
// count costs per row scanned. Arg 0: the separator told by the header; 1: a comma given.
void BM_CatalogueRowCount(benchmark::State& state) {
  std::int64_t rows = 0;
  for (auto _ : state) {
    StringSource source(catalogue());
    CatalogueReader reader(source, CatalogueReader::kMaxRecordBytes, state.range(0) == 0 ? 0 : ',');
    CatalogueRecord record;
    long records = 0;
    while (reader.next(record)) ++records;
    rows += records - 1;
    benchmark::DoNotOptimize(records);
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_CatalogueRowCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--write-catalogue") == 0) {
    if (argc != 4) {
      std::fprintf(stderr, "usage: %s --write-catalogue ROWS FILE\n", argv[0]);
      return 2;
    }
    std::ofstream file(argv[3], std::ios::binary);
    file << bench::generatedcatalogue(std::stoi(argv[2]));
    file.close();
    if (!file) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
