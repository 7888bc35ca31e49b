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
pybind11::dict runbatch(const pybind11::list& names, const pybind11::list& columns, long firstline,
                        unsigned jobs, const BatchErrorSettings& errors = {},
                        bool allcolumns = false);

}  // namespace marivolt::python
