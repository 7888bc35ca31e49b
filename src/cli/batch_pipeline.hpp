// The catalogue run: records read in order, scanned on several threads, written in input order
// with a bounded number of rows in flight (oneTBB's parallel_pipeline). The command and the
// benchmarks drive it; the writer decides where the rows go.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rows/batch_row.hpp"
#include "rows/batch_row_text.hpp"
#include "rows/catalogue.hpp"
#include "rows/catalogue_input.hpp"

namespace marivolt {

struct BatchCounts {
  long rows = 0, ok = 0, failed = 0;
  long nearer_than_proxima = 0;  // rows that drew the warning parallax_nearer_than_proxima
};

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // The row's text; `consumed` is how many input bytes have been read when it was. False ends
  // the run: nothing more is read or written.
  // `nearer_than_proxima`: the row drew the warning parallax_nearer_than_proxima.
  virtual bool write(std::string_view text, RowStatus status, std::uint64_t consumed,
                     bool nearer_than_proxima) = 0;
  // A note of the engine's about a row's star, each distinct text once per run, before the
  // row that first gave it is written.
  virtual void note(std::string_view) {}
};

// One record's output row, as the pipeline writes it: its text, status and the engine's notes.
// A record's draws are keyed by its index (`record.index - 1`, the data rows before it).
struct RecordRow {
  RowStatus status = RowStatus::error;
  std::string text;
  std::vector<std::string> notes;
  bool nearer_than_proxima = false;
};
RecordRow recordrow(const BatchLayout& layout, const CatalogueRecord& record, BatchFormat format);

struct PipelineEnd {
  BatchCounts counts;            // rows written
  bool interrupted = false;      // `stop` was set, or the source said so
  bool writerstopped = false;    // the writer returned false
  std::exception_ptr readerror;  // the source failed; the rows before it are written
};

// Runs the rest of `reader`'s records through the engine. `stop`, when set, is checked before
// each record: once true, no more is read and the rows in flight are finished and written.
PipelineEnd runbatchpipeline(CatalogueStream& reader, const BatchLayout& layout, BatchFormat format,
                             int jobs, RowWriter& writer, const std::atomic<bool>* stop = nullptr);

}  // namespace marivolt
