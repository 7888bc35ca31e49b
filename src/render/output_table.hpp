// The table of output quantities (marivolt/outputs.hpp) for people and for programs:
// `marivolt fields --outputs`, its JSON form and Python's marivolt.outputs(), each concrete
// name on its own (the distance twins and the catalogue's percentiles expanded).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace marivolt {

// [{"name", "unit", "meaning", "section", "where"}, ...] in the table's order: unit null where
// there is none; section one of row, star, step, step_all, zams, errors; where the list of
// "scan csv", "scan json", "batch", "python" it is written in.
nlohmann::ordered_json outputsjson();
std::string outputsjsontext();
// The same by section, one name to a line or two: name, unit and meaning.
std::string outputstext();

}  // namespace marivolt
