// The machine-readable fields of a scan: the columns of a step (CSV of `scan`, the step values
// of a `batch` row, the arrays of the Python Scan) and of the star as understood. One list, so
// every output names and fills them the same way. An undefined value is an empty cell (CSV) or
// null (JSON); numbers are written shortest round-trip by the writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "marivolt/scan.hpp"

namespace marivolt {

// Empty (undefined), a number, a flag, a text or a count.
using Cell = std::variant<std::monostate, double, bool, std::string, std::int64_t>;
using Fields = std::vector<std::pair<std::string_view, Cell>>;

// step, distance_ly, luminosity_lsun, mass_msun, radius_rsun, central_temperature_k,
// central_density_kg_m3, nuclear_ratio, verdict, age_yr, core_lifetime_yr, white_dwarf,
// red_dwarf, red_giant.
const std::vector<std::string_view>& stepcolumns();
// The values of stepcolumns() for one step; a step that is not ok has only its step number
// and distance, every other cell empty.
Fields stepfields(const Step& step);

// name, distance_ly, range_percent, structure, vmag, type, class, teff_k, x, y, z, mu, cno.
const std::vector<std::string_view>& starcolumns();
Fields starfields(const Star& star);

// Text of a cell for CSV: "" for empty, shortest() for numbers, "true"/"false" for flags,
// decimal digits for counts.
std::string celltext(const Cell& cell);

}  // namespace marivolt
