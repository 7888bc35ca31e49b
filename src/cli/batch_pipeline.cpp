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
struct Item {
  std::atomic<int> stage{0};  // 1: read, 2: scanned
  CatalogueRecord record;
  std::uint64_t consumed = 0;
  RowStatus status = RowStatus::error;
  std::string text;
  std::vector<std::string> notes;
  bool nearer_than_proxima = false;
};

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

  auto read = [&](tbb::flow_control& fc) -> Item* {
    const std::lock_guard<std::mutex> lock(reading);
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
    } catch (const std::bad_alloc&) {
      throw;  // the run cannot go on: said by the program, not as the input's fault
    } catch (...) {
      end.readerror = std::current_exception();
      fc.stop();
      return nullptr;
    }
    item->consumed = reader.consumed();
    item->stage.store(1, std::memory_order_release);
    return item.release();
  };

  auto compute = [&](Item* item) -> Item* {
    item->stage.load(std::memory_order_acquire);
    CatalogueRecord& r = item->record;
    RecordRow row = recordrow(layout, r, format);
    item->status = row.status;
    item->notes = std::move(row.notes);
    item->nearer_than_proxima = row.nearer_than_proxima;
    item->text = std::move(row.text);
    r.cells.clear();
    r.cells.shrink_to_fit();
    item->stage.store(2, std::memory_order_release);
    return item;
  };

  auto write = [&](Item* raw) {
    raw->stage.load(std::memory_order_acquire);
    std::unique_ptr<Item> item(raw);
    const std::lock_guard<std::mutex> lock(writingorder);
    if (!writing) return;
    for (const std::string& note : item->notes)
      if (noted.insert(note).second) writer.note(note);
    if (!writer.write(item->text, item->status, item->consumed, item->nearer_than_proxima)) {
      writing = false;
      end.writerstopped = true;
      return;
    }
    ++end.counts.rows;
    ++(item->status == RowStatus::ok ? end.counts.ok : end.counts.failed);
    if (item->nearer_than_proxima) ++end.counts.nearer_than_proxima;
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
