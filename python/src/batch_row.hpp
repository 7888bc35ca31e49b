// One catalogue row through the engine: the row's cells (text, as a catalogue holds them)
// give a star, its scan and ZAMS distance, and the output cells of a `batch` row after the
// input columns. Used by marivolt.batch, so that a DataFrame and a catalogue file give the
// same rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/columns.hpp"

namespace marivolt::python {

// line, status, error, the star as understood, the values at the nominal distance,
// posage_steps and the ZAMS columns.
const std::vector<std::string_view>& batchcolumns();
// A cell of each column with its kind: a double, a bool or a text.
const std::vector<Cell>& batchcolumnkinds();

// The column names of a catalogue, lower case: why they are not a catalogue (no distance
// column, no vmag, neither teff nor type, a column named twice), or nothing.
std::optional<std::string> catalogueproblem(const std::vector<std::string>& header);

// The cells of batchcolumns() for one row; `header` as checked by catalogueproblem, `cells`
// one text per header column ("" for an empty cell).
std::vector<Cell> batchrow(const std::vector<std::string>& header,
                           const std::vector<std::string>& cells, long line);

}  // namespace marivolt::python
