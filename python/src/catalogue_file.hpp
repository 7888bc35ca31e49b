// marivolt.read_catalogue: a catalogue file read by the reader `marivolt batch` uses, refused
// with its words.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

namespace marivolt::python {

// {"columns": [...], "rows": [[cell, ...], ...], "lines": [...], "notes": [...]}: the header
// as it came, every record's cells as text (None for an empty cell), the line each record
// starts on and batch's notes on the header (a column near a field's name). `delimiter`: ","
// ";", a tab or "tab"; empty to take the header's. Raises ValueError ("stars.csv is not a
// catalogue: ...", "stars.csv: line 4: ...", a delimiter not among those) and OSError.
// `format`: "auto" (or empty), "csv", "vizier", "ecsv", "votable" or "fits"; `table`: the
// file's N-th table, 0 for the first; `map`: --map's (COLUMN, FIELD) pairs. "units" in the
// result: each column's unit as the file states it, None where it states none.
pybind11::dict readcatalogue(const std::string& path, const std::string& delimiter = {},
                             const std::string& format = {}, int table = 0,
                             const std::vector<std::pair<std::string, std::string>>& map = {});

}  // namespace marivolt::python
