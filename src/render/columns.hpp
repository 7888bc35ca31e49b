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
// and distance, every other cell empty. age_yr is empty for NegAge (no age); red_dwarf is
// the red-dwarf region (Classification::red_dwarf_region).
Fields stepfields(const Step& step);

// Which columns a step has: the default ones, and with `all` every further quantity the
// report prints for a step (allstepcolumns()); with a distance given in another unit than
// light-years, distance_<unit> after distance_ly.
struct StepColumns {
  DistanceUnit unit = DistanceUnit::ly;
  bool all = false;
};
// The columns a star's outputs have: its distance unit's twin.
StepColumns stepcolumnsof(const Star& star, bool all = false);
std::vector<std::string_view> stepcolumns(const StepColumns& columns);
// The values of stepcolumns(columns) for one step of `star`'s scan.
Fields stepfields(const Step& step, const Star& star, bool all);
// The columns --columns all adds after the default ones, in that order.
const std::vector<std::string_view>& allstepcolumns();

// "distance_pc", "distance_parallax", "distance_parallax_mas", "distance_au"; empty for ly.
std::string_view distancetwinname(DistanceUnit unit);
// The same with "zams_" before it.
std::string_view zamstwinname(DistanceUnit unit);
// Light-years in the unit the star's distance was given in: at the nominal distance exactly
// the value given, elsewhere through the builders' own conversion (lightyearsto).
double distanceasgiven(const Star& star, double lightyears);

// name, distance_ly, range_percent, structure, vmag (the V the model sees), vmag_used (the V
// given or derived, before extinction), vmag_from (vmag, gaia, tycho), av, type, class,
// teff_k, x, y, z, mu, cno;
// a star given in another unit has its twin (distance_pc, ...) after distance_ly.
const std::vector<std::string_view>& starcolumns();
Fields starfields(const Star& star);

// Text of a cell for CSV: "" for empty, shortest() for numbers, "true"/"false" for flags,
// decimal digits for counts.
std::string celltext(const Cell& cell);

}  // namespace marivolt
