// marivolt.batch in C++: a table of catalogue columns (the DataFrame's, as numpy arrays) in,
// the `batch` output columns out, one row per input row in the same order, the rows scanned
// on several threads with the GIL released.
#pragma once

#include <pybind11/pybind11.h>

namespace marivolt::python {

// names: the column names; columns: one 1-d numpy array per name (float64, or object holding
// str, numbers and None for empty cells); firstline: the `line` of the first row. Returns
// {column: array} for the output columns: float64 (NaN where empty), object (str or None),
// and for flags a pair (values, mask) with mask True where empty. Raises ValueError before
// any scan when the names are not a catalogue.
pybind11::dict runbatch(const pybind11::list& names, const pybind11::list& columns, long firstline,
                        unsigned jobs);

}  // namespace marivolt::python
