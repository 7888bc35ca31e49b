// The table of the star's input fields (marivolt/fields.hpp) for people and for programs:
// `marivolt fields`, `marivolt fields --format json` and Python's marivolt.fields().
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "marivolt/fields.hpp"

namespace marivolt {

// [{"name", "kind", "unit", "default", "allowed", "aliases", "help", "group"}, ...] in the
// table's order. A whole number is written as an integer (3, not 3.0); "default" is null
// where a field is required or has none; "allowed" is the choices, {"min", "max",
// "min_inclusive", "max_inclusive"} for a number (null for an open end), or null for a text.
nlohmann::ordered_json fieldsjson();
// fieldsjson() indented by two spaces, with a final line end.
std::string fieldsjsontext();
// The table by group, one field to two lines: its name and facts, then its help.
std::string fieldstext();

// The rules between fields (marivolt/fields.hpp field_rules()) as an object by rule name:
// {"distance": {"kind", "fields", "text"}, ...}, the pairing rule with "pairs" too; and the
// same for people.
nlohmann::ordered_json fieldrulesjson();
std::string fieldrulestext();
// A number's bounds in words after its kind: " from 0 to 1", " > 0", " >= 0", ", whole".
std::string boundstext(const FieldBounds& bounds);

// The codes of the scan's validity warnings (marivolt/scan.hpp) in their order:
// [{"code", "meaning"}, ...], and the same for people.
nlohmann::ordered_json warningkindsjson();
std::string warningkindstext();

}  // namespace marivolt
