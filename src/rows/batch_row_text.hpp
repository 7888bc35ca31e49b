// A batch row as text: one CSV line (RFC 4180, quoted where a cell needs it) or one JSON Lines
// object with the output columns as keys. Numbers shortest round-trip, never nan or inf.
#pragma once

#include <string>
#include <string_view>

#include "render/csv_output.hpp"  // csvfield
#include "rows/batch_row.hpp"

namespace marivolt {

enum class BatchFormat { csv, json };

// The CSV header line, ending in LF.
std::string csvheader(const BatchLayout& layout);
// The row as one line of the format, ending in LF.
std::string batchrowtext(const BatchLayout& layout, const BatchRow& row, BatchFormat format);
// A text as it reads back from the JSON the rows are written in (invalid UTF-8 replaced).
std::string jsonroundtrip(const std::string& text);

}  // namespace marivolt
