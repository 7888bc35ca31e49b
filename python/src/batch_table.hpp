// marivolt.batch in C++: a table of catalogue columns (the DataFrame's, as numpy arrays) in,
// the `batch` output columns out, one row per input row in the same order, the rows scanned
// on several threads with the GIL released.
#pragma once

#include <pybind11/pybind11.h>

#include "rows/batch_row.hpp"

namespace marivolt::python {

// names: the column names; columns: one 1-d numpy array per name (float64, or object holding
// str, numbers and None for empty cells); firstline: the `line` of the first row. Returns
// {"input_columns": the input columns' output names, "columns": the computed columns' names,
// "values": {name: (kind, values, mask)}}, kind "number" (float64, NaN where empty), "flag"
// (bool), "count" (int64) or "text" (str or None), mask True where empty. Raises ValueError
// before any scan when the names are not a catalogue's.
// errors: the run's samples, seed and percentiles for rows with error columns; allcolumns:
// the columns of `batch --columns all`.
// What a catalogue's columns say beyond their names: each one's unit as its file (or astropy
// Table) states it, --map's pairs, and the lines its rows were read from (a file read by
// read_catalogue); empty where there are none.
struct BatchInput {
  std::vector<std::string> units;
  std::vector<std::pair<std::string, std::string>> map;
  std::vector<long> lines;
};
pybind11::dict runbatch(const pybind11::list& names, const pybind11::list& columns, long firstline,
                        unsigned jobs, const BatchErrorSettings& errors = {},
                        bool allcolumns = false, const BatchInput& input = {});

}  // namespace marivolt::python
