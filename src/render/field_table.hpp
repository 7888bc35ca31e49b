// The table of the star's input fields (marivolt/fields.hpp) for people and for programs:
// `marivolt fields`, `marivolt fields --format json` and Python's marivolt.fields().
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace marivolt {

// [{"name", "kind", "unit", "default", "allowed", "aliases", "help", "group"}, ...] in the
// table's order. A whole number is written as an integer (3, not 3.0); "default" is null
// where a field is required or has none, "allowed" the choices, {"min", "max"} for a number
// with a range, or null.
nlohmann::ordered_json fieldsjson();
// fieldsjson() indented by two spaces, with a final line end.
std::string fieldsjsontext();
// The table by group, one field to two lines: its name and facts, then its help.
std::string fieldstext();

// The codes of the scan's validity warnings (marivolt/scan.hpp) in their order:
// [{"code", "meaning"}, ...], and the same for people.
nlohmann::ordered_json warningkindsjson();
std::string warningkindstext();

}  // namespace marivolt
