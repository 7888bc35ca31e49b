// Feeds the fuzzer's bytes to the catalogue reader and the row parser: the first record is
// taken as a header; when it is a catalogue's, every following record becomes a row (with the
// scan when the cells make a star) and its CSV and JSON text. Nothing may crash, and the
// reader must consume the input exactly once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue_forms.hpp"
#include "rows/batch_row.hpp"
#include "rows/batch_row_text.hpp"
#include "rows/catalogue.hpp"

using fuzzforms::PieceSource;

// Every record after the first (the header): rows through the engine when the header is a
// catalogue's. The reader must consume the input exactly once.
static void readall(marivolt::CatalogueReader& reader, marivolt::CatalogueRecord& record,
                    std::size_t size) {
  if (!reader.next(record)) {
    if (reader.consumed() != size) std::abort();
    return;
  }
  std::uint64_t last = record.end;
  marivolt::BatchLayout layout;
  bool catalogue = record.error.empty();
  if (catalogue) {
    try {
      // A row with error cells is drawn `samples` times: ten draws keep the fuzzer moving.
      marivolt::BatchErrorSettings few;
      few.samples = 10;
      try {
        layout = marivolt::batchlayout(record.cells, few);
      } catch (const marivolt::NotACatalogue&) {
        layout = marivolt::batchlayout(record.cells);  // no error column: no settings
      }
    } catch (const marivolt::NotACatalogue&) {
      catalogue = false;
    }
  }
  // Scans are costly; a few rows an input keep the fuzzer moving.
  int rows = 0;
  while (reader.next(record)) {
    if (record.end <= last || record.line < 1) std::abort();
    last = record.end;
    if (!catalogue || ++rows > 2) continue;
    const marivolt::BatchRow row =
        marivolt::computebatchrow(layout, record.cells, record.line, record.error);
    if (row.values.size() != layout.columns.size()) std::abort();
    // A row that did not model says why: an error row, one the luminosity limit stopped, or
    // one whose model is undefined (its error cell names the quantity that failed). A row
    // that modelled is silent, but for a row with error bars whose percentiles are empty,
    // which says why.
    const bool unmodelled = row.status == marivolt::RowStatus::error ||
                            row.status == marivolt::RowStatus::luminositylimit ||
                            row.status == marivolt::RowStatus::modelundefined;
    const bool emptypercentiles = layout.errors && (row.error.starts_with("the percentiles of ") ||
                                                    row.error.starts_with("no draw has a model ("));
    if (unmodelled && row.error.empty()) std::abort();
    if (!unmodelled && !row.error.empty() && !emptypercentiles) std::abort();
    const std::string csv = marivolt::batchrowtext(layout, row, marivolt::BatchFormat::csv);
    const std::string json = marivolt::batchrowtext(layout, row, marivolt::BatchFormat::json);
    if (csv.empty() || csv.back() != '\n' || json.find('\n') != json.size() - 1) std::abort();
    for (std::size_t i = layout.header.size(); i < row.values.size(); ++i)
      if (const auto* d = std::get_if<double>(&row.values[i]); d && !std::isfinite(*d))
        std::abort();
  }
  if (reader.consumed() != size) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  PieceSource source(text, piece);
  // A small record limit, so that the refusal of an over-long row is reached too; the
  // separator told by the header for inputs of an even first byte, a comma for the others.
  marivolt::CatalogueReader reader(source, 1024, data[0] % 2 == 0 ? 0 : ',');
  marivolt::CatalogueRecord record;
  try {
    readall(reader, record, text.size());
  } catch (const marivolt::RecordTooLong&) {
    // Refused the moment it passed the limit, within the input.
    if (reader.consumed() > text.size()) std::abort();
  }
  return 0;
}
