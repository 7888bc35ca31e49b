// The error bars as text: a block for the scan table, the JSON "uncertainty" object, the CSV
// of the summary (one row per quantity) and the CSV of every draw. Values in, text out.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "marivolt/uncertainty.hpp"

namespace marivolt {

// {"samples", "dropped", "luminosity_limit", "undefined", "seed", "p_past_zams",
//  "fraction_white_dwarf", "fraction_red_dwarf", "fraction_red_giant",
//  "quantities": {"distance_ly": {"q02_5", ..., "mean", "std"}, ...}}; null for what no
// draw has.
nlohmann::ordered_json uncertaintyjson(const Uncertainty& u);
// The table's block "with errors": the median and 16-84 % interval of each quantity, the
// fraction past the ZAMS and the ZAMS distance's interval.
std::string uncertaintytable(const Uncertainty& u);
// quantity,q02_5,...,mean,std and one row per quantity; empty cells for what no draw has.
std::string uncertaintycsv(const Uncertainty& u);
// draw, the drawn inputs (distance_ly, the given unit's distance_<unit> where it is not ly,
// vmag, teff_k), status (ok, dropped, luminosity_limit, model_undefined), the step columns
// from luminosity_lsun to red_giant, zams_distance_ly and its zams_distance_<unit> twin.
std::string drawscsv(DistanceUnit unit, std::span<const Draw> draws);
const char* drawstatusname(DrawStatus status);

}  // namespace marivolt
