// One catalogue row through the engine: the header's layout (which column is which field and
// what the output columns are called), and a row's cells -> StarRequest -> star -> scan -> the
// output values. Usable without the command: the Python package computes its rows with it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/columns.hpp"

namespace marivolt {

// A cell's value as a refusal shows it (control bytes escaped, long values cut, quoted where
// spaces at either end would hide): the words of a catalogue's refusals, for the front ends
// that take fields as text.
std::string batchshownvalue(std::string_view value);

// The header is not a catalogue's (no distance, vmag or teff/type column, a column named
// twice, two columns for one field, no header at all). std::invalid_argument, so that Python
// sees a ValueError.
class NotACatalogue : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct BatchLayout {
  std::vector<std::string> header;   // the input columns as they came
  std::vector<std::string> columns;  // every output column, the input's first
  std::vector<int> index;            // per field of fields(): its input column, or -1
};

// The most columns a catalogue's header may have.
inline constexpr std::size_t kMaxBatchColumns = 10000;

// Throws NotACatalogue.
BatchLayout batchlayout(const std::vector<std::string>& header);

enum class RowStatus { ok, luminositylimit, modelundefined, error };
const char* rowstatusname(
    RowStatus status);  // "ok", "luminosity_limit", "model_undefined", "error"

struct BatchRow {
  long line = 0;
  RowStatus status = RowStatus::error;
  std::string error;
  std::vector<Cell> values;  // one per BatchLayout::columns
};

// The input cells as the output repeats them: the row's cells cut or padded to the header's
// width; none for a record that is not well-formed (`readerror` set).
std::vector<std::string> batchinputcells(const BatchLayout& layout,
                                         const std::vector<std::string>& cells,
                                         std::string_view readerror = {});

// The output row for one input row. `readerror` is the reader's complaint about the record,
// if any; it makes the row an error row.
BatchRow computebatchrow(const BatchLayout& layout, const std::vector<std::string>& cells,
                         long line, std::string_view readerror = {});

// The same for one row given as (column, value) pairs, the header being their names; a header
// that is not a catalogue's throws NotACatalogue. Returns the output columns with the values.
std::vector<std::pair<std::string, Cell>> computebatchrow(
    const std::vector<std::pair<std::string, std::string>>& cells, long line);

}  // namespace marivolt
