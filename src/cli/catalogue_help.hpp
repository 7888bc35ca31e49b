// The catalogue's columns as `marivolt batch --help` lists them, made from the field table:
// the fields a rule ties together (one distance, one way to the magnitude, a temperature, a
// chemistry) on one line, each other field on its own, then the measurement errors.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace marivolt {

// One entry of the list: the names ("vmag | gmag, bp_rp | btmag, vtmag", with "[class]" for
// a column that may go with another) and what the rule says of them, the unit, the values of
// a choice and the aliases.
struct CatalogueColumns {
  std::string names;
  std::string text;
};
std::vector<CatalogueColumns> cataloguecolumns();

// The list for a terminal: each entry's names, then its text from column `indent` on,
// broken before `width`.
std::string cataloguecolumnlines(std::size_t indent, std::size_t width);

// The names of the distance fields whose rows get twin columns (all but light-years), in
// the table's order and joined by ", ": "pc, parallax, parallax_mas, au".
std::string twindistancenames();

}  // namespace marivolt
