// marivolt.read_catalogue: a catalogue file read by the reader `marivolt batch` uses, refused
// with its words.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace marivolt::python {

// {"columns": [...], "rows": [[cell, ...], ...], "lines": [...]}: the header as it came, every
// record's cells as text (None for an empty cell) and the line each record starts on. Raises
// ValueError ("stars.csv is not a catalogue: ...", "stars.csv: line 4: ...") and OSError.
pybind11::dict readcatalogue(const std::string& path);

}  // namespace marivolt::python
