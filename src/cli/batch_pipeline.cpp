#include "cli/batch_pipeline.hpp"

#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <memory>
#include <string>

namespace marivolt {

namespace {

struct Item {
  CatalogueRecord record;
  std::uint64_t consumed = 0;
  RowStatus status = RowStatus::error;
  std::string text;
};

}  // namespace

PipelineEnd runbatchpipeline(CatalogueReader& reader, const BatchLayout& layout, BatchFormat format,
                             int jobs, RowWriter& writer, const std::atomic<bool>* stop) {
  PipelineEnd end;
  // The writer's verdict, read by the reading stage on another thread.
  std::atomic<bool> writing = true;
  // Enough rows in flight to keep every thread busy while the writer waits for the oldest.
  const std::size_t tokens = static_cast<std::size_t>(jobs) * 4;

  auto read = [&](tbb::flow_control& fc) -> Item* {
    if (!writing || (stop != nullptr && stop->load())) {
      end.interrupted = writing.load();
      fc.stop();
      return nullptr;
    }
    auto item = std::make_unique<Item>();
    try {
      if (!reader.next(item->record)) {
        fc.stop();
        return nullptr;
      }
    } catch (const ReadInterrupted&) {
      end.interrupted = true;
      fc.stop();
      return nullptr;
    } catch (...) {
      end.readerror = std::current_exception();
      fc.stop();
      return nullptr;
    }
    item->consumed = reader.consumed();
    return item.release();
  };

  auto compute = [&](Item* item) -> Item* {
    CatalogueRecord& r = item->record;
    BatchRow row;
    try {
      row = computebatchrow(layout, r.cells, r.line, r.error);
    } catch (const std::exception& e) {
      // Not a refusal the engine words: still one row of its own, the run goes on.
      row = computebatchrow(layout, r.cells, r.line, std::string("internal error: ") + e.what());
    }
    item->status = row.status;
    item->text = batchrowtext(layout, row, format);
    r.cells.clear();
    r.cells.shrink_to_fit();
    return item;
  };

  auto write = [&](Item* raw) {
    std::unique_ptr<Item> item(raw);
    if (!writing) return;
    if (!writer.write(item->text, item->status, item->consumed)) {
      writing = false;
      end.writerstopped = true;
      return;
    }
    ++end.counts.rows;
    ++(item->status == RowStatus::ok ? end.counts.ok : end.counts.failed);
  };

  tbb::task_arena arena(jobs);
  arena.execute([&] {
    tbb::parallel_pipeline(
        tokens, tbb::make_filter<void, Item*>(tbb::filter_mode::serial_in_order, read) &
                    tbb::make_filter<Item*, Item*>(tbb::filter_mode::parallel, compute) &
                    tbb::make_filter<Item*, void>(tbb::filter_mode::serial_in_order, write));
  });
  return end;
}

}  // namespace marivolt
