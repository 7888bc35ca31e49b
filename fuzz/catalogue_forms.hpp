// What the fuzz targets of the catalogue files' forms share: the input handed out in pieces,
// read to its end by opencatalogue() as `batch` reads it, its header laid out and a first row
// computed. Nothing may crash; a refusal is one of the readers' own exceptions; the rows count
// from 1 and a typed file's rows are as wide as its header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rows/batch_row.hpp"
#include "rows/catalogue_input.hpp"

namespace fuzzforms {

// Hands out the input in pieces of a size the input's first byte picks, as a pipe may.
class PieceSource : public marivolt::ByteSource {
 public:
  PieceSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, text_.size()});
    text_.copy(buffer, n);
    text_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view text_;
  std::size_t piece_;
};

// Reads `data` (after its first byte, which picks the piece size and the table) as `format`.
inline void readform(const std::uint8_t* data, std::size_t size, marivolt::InputFormat format,
                     const char* name) {
  if (size == 0) return;
  const std::size_t piece = 1 + data[0] % 61;
  marivolt::InputOptions options;
  options.format = format;
  options.table = (data[0] >> 6) % 3;  // the first (noted), or --table 1 or 2
  options.maxrecord = 1 << 16;         // reached by the fuzzer, and quick
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const std::unique_ptr<marivolt::CatalogueStream> stream =
        marivolt::opencatalogue(std::make_unique<PieceSource>(text, piece), name, options);
    const bool typed = stream->format() == marivolt::InputFormat::ecsv ||
                       stream->format() == marivolt::InputFormat::votable ||
                       stream->format() == marivolt::InputFormat::fits;
    marivolt::BatchLayout layout;
    bool catalogue = true;
    try {
      layout = marivolt::batchlayout(stream->columns(), options.map);
    } catch (const marivolt::NotACatalogue&) {
      catalogue = false;
    }
    marivolt::CatalogueRecord record;
    long rows = 0;
    while (stream->next(record)) {
      if (record.index != ++rows) std::abort();
      if (typed && record.error.empty() && stream->format() != marivolt::InputFormat::ecsv &&
          record.cells.size() != stream->columns().size())
        std::abort();
      // One row through the engine: scans are costly, and the readers are what is fuzzed.
      if (catalogue && rows == 1) {
        const marivolt::BatchRow row =
            marivolt::computebatchrow(layout, record.cells, record.line, record.error);
        if (row.values.size() != layout.columns.size()) std::abort();
      }
    }
  } catch (const marivolt::NotACatalogue&) {
  } catch (const marivolt::RecordTooLong&) {
  } catch (const std::runtime_error&) {
    // A stream cut short or corrupt, a file that breaks off past its header.
  }
}

}  // namespace fuzzforms
