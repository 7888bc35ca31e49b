#include "cli/batch_pipeline.hpp"

#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace marivolt {

namespace {

// The hand-over of a row from stage to stage, and of the reader and the writer from one
// serial-stage call to the next, is ordered by oneTBB, inside a library that is not built
// with ThreadSanitizer. The flags and the (never contended) locks below say the same ordering
// in code that is, so a TSan run checks the engine and these stages rather than reporting
// oneTBB's own hand-over.
// One catalogue row in an item: its record, then its output row.
struct Row {
  CatalogueRecord record;
  std::uint64_t consumed = 0;  // the input bytes read when it was
  RecordRow out;
};

// A few consecutive rows handed from stage to stage together, so that the hand-over's cost is
// shared (a row without error columns takes a tenth of a millisecond). Rows with error columns
// go one to an item: each is a thousand times dearer, and a short catalogue of them still
// keeps every thread busy.
struct Item {
  std::atomic<int> stage{0};  // 1: read, 2: scanned
  std::vector<Row> rows;
};

constexpr std::size_t kRowsPerItem = 16;

}  // namespace

#if defined(__SANITIZE_THREAD__)
#define MARIVOLT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MARIVOLT_THREAD_SANITIZER 1
#endif
#endif
#if defined(MARIVOLT_THREAD_SANITIZER)
// oneTBB itself is not built with ThreadSanitizer: the allocations and compares it makes inside
// its own scheduler show up as races between its threads. Those are its business; every access
// of ours stays checked. Likewise librsvg, which draws PNG and PDF pictures with threads of its
// own (through glib) sharing fontconfig's caches under locks the sanitizer cannot see; the
// program's threads never call into it.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libtbb.so.12\nrace:libtbb.so.12\n"
         "called_from_lib:libfontconfig.so\nrace:libfontconfig.so\nrace:librsvg-2.so\n"
         "race:libglib-2.0.so\nrace:libgobject-2.0.so\nrace:libpango\nrace:libharfbuzz.so\n"
         "race:libcairo.so\n";
}
#endif

RecordRow recordrow(const BatchLayout& layout, const CatalogueRecord& r, BatchFormat format) {
  BatchRow row;
  try {
    row = computebatchrow(layout, r.cells, r.line, r.error,
                          static_cast<std::uint64_t>(r.index > 0 ? r.index - 1 : 0), r.file);
  } catch (const std::bad_alloc&) {
    throw;  // not the row's fault: the run stops, its rows so far kept for --resume
  } catch (const std::exception& e) {
    // Not a refusal the engine words: still one row of its own, the run goes on.
    row = computebatchrow(layout, r.cells, r.line, std::string("internal error: ") + e.what(), 0,
                          r.file);
  }
  RecordRow out;
  out.status = row.status;
  out.notes = std::move(row.notes);
  out.nearer_than_proxima = row.nearer_than_proxima;
  out.text = batchrowtext(layout, row, format);
  return out;
}

PipelineEnd runbatchpipeline(CatalogueStream& reader, const BatchLayout& layout, BatchFormat format,
                             int jobs, RowWriter& writer, const std::atomic<bool>* stop) {
  PipelineEnd end;
  // The writer's verdict, read by the reading stage on another thread.
  std::atomic<bool> writing = true;
  // Enough rows in flight to keep every thread busy while the writer waits for the oldest.
  const std::size_t tokens = static_cast<std::size_t>(jobs) * 4;

  std::mutex reading, writingorder;
  std::unordered_set<std::string> noted;  // the notes said, under writingorder

  const std::size_t rowsperitem = layout.errors ? 1 : kRowsPerItem;
  bool ended = false;  // the reader has nothing more (an end, a stop or an error said)
  // The next record into `item`, or false where the reading ends (and why, into `end`).
  auto readone = [&](Item& item) -> bool {
    if (!writing || (stop != nullptr && stop->load())) {
      end.interrupted = writing.load();
      return false;
    }
    Row& row = item.rows.emplace_back();
    try {
      if (reader.next(row.record)) {
        row.consumed = reader.consumed();
        return true;
      }
    } catch (const ReadInterrupted&) {
      end.interrupted = true;
    } catch (const std::bad_alloc&) {
      throw;  // the run cannot go on: said by the program, not as the input's fault
    } catch (...) {
      end.readerror = std::current_exception();
    }
    item.rows.pop_back();
    return false;
  };

  auto read = [&](tbb::flow_control& fc) -> Item* {
    const std::lock_guard<std::mutex> lock(reading);
    auto item = std::make_unique<Item>();
    item->rows.reserve(rowsperitem);
    while (!ended && item->rows.size() < rowsperitem)
      if (!readone(*item)) ended = true;
    // The rows read before the end go on; the next call stops the pipeline.
    if (item->rows.empty()) {
      fc.stop();
      return nullptr;
    }
    item->stage.store(1, std::memory_order_release);
    return item.release();
  };

  auto compute = [&](Item* item) -> Item* {
    item->stage.load(std::memory_order_acquire);
    for (Row& row : item->rows) {
      row.out = recordrow(layout, row.record, format);
      row.record.cells.clear();
      row.record.cells.shrink_to_fit();
    }
    item->stage.store(2, std::memory_order_release);
    return item;
  };

  auto write = [&](Item* raw) {
    raw->stage.load(std::memory_order_acquire);
    std::unique_ptr<Item> item(raw);
    const std::lock_guard<std::mutex> lock(writingorder);
    for (const Row& row : item->rows) {
      if (!writing) return;
      const RecordRow& out = row.out;
      for (const std::string& note : out.notes)
        if (noted.insert(note).second) writer.note(note);
      if (!writer.write(out.text, out.status, row.consumed, out.nearer_than_proxima)) {
        writing = false;
        end.writerstopped = true;
        return;
      }
      ++end.counts.rows;
      ++(out.status == RowStatus::ok ? end.counts.ok : end.counts.failed);
      if (out.nearer_than_proxima) ++end.counts.nearer_than_proxima;
    }
  };

  tbb::task_arena arena(jobs);
  arena.execute([&] {
    tbb::parallel_pipeline(
        tokens, tbb::make_filter<void, Item*>(tbb::filter_mode::serial_in_order, read) &
                    tbb::make_filter<Item*, Item*>(tbb::filter_mode::parallel, compute) &
                    tbb::make_filter<Item*, void>(tbb::filter_mode::serial_in_order, write));
  });
  // What the stages wrote into `end`, seen through the same locks.
  const std::scoped_lock both(reading, writingorder);
  return end;
}

}  // namespace marivolt
