// The table of output quantities (marivolt/outputs.hpp) for people and for programs:
// `marivolt fields --outputs`, its JSON form and Python's marivolt.outputs(), each concrete
// name on its own (the distance twins and the catalogue's percentiles expanded).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "marivolt/outputs.hpp"

namespace marivolt {

// [{"name", "unit", "meaning", "heading", "section", "where"}, ...] in the table's order: unit
// and heading (the column's in the tables for people) null where there is none; section one of
// row, star, step, step_all, zams, errors; where the list of "scan csv", "scan json", "batch",
// "python" it is written in.
nlohmann::ordered_json outputsjson();
std::string outputsjsontext();
// The same by section, one name to a line or two: name, unit and meaning.
std::string outputstext();

// For help screens: one line (or more) per quantity of `section` written at `place` (an
// output_place bit), "  name (unit)" in a column `indent` wide and its meaning, wrapped at
// `width`; a quantity with distance twins is followed by one line for its twins.
std::string outputlines(OutputSection section, unsigned place, std::size_t indent,
                        std::size_t width);
// The names of `section` written at `place`, joined by ", " (with their units in
// parentheses where `units`, joined to the name by kKeptSpace; JSON keys in place of names
// where `jsonkeys`), on one line, for wrappedtext().
std::string outputlist(OutputSection section, unsigned place, bool units, bool jsonkeys = false);

}  // namespace marivolt
