// The output quantities, each declared once: its name (the CSV column, the JSON key, the
// Python property), unit, meaning, where it is written and how it is read from the engine's
// records. The scan's CSV and JSON, a catalogue row's columns, the Python Star and Scan, the
// help screens, `marivolt fields --outputs` and the manual are all made from this table, so a
// new quantity is one entry here plus the record member it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"

namespace marivolt {

// A written value: empty (undefined: an empty CSV cell, JSON null, Python None or NaN), a
// number, a flag, a text or a count.
using OutputValue = std::variant<std::monostate, double, bool, std::string, std::int64_t>;
// Named values in the order they are written.
using OutputRow = std::vector<std::pair<std::string_view, OutputValue>>;

// The block of the outputs a quantity belongs to; each writer takes its blocks' entries in
// the table's order.
enum class OutputSection {
  row,       // a catalogue row's own columns: line, status, error, warnings
  star,      // the star as understood
  step,      // each step of the scan (a catalogue row: its nominal step)
  step_all,  // each step, only with --columns all
  zams,      // the ZAMS distance and the search for it
  errors,    // the error bars' summary (with error options or error columns)
};

// Where a quantity is written: a set of these bits.
namespace output_place {
inline constexpr unsigned scan_csv = 1u << 0;   // marivolt scan --format csv: its header
inline constexpr unsigned scan_json = 1u << 1;  // marivolt scan --format json
inline constexpr unsigned batch = 1u << 2;      // marivolt batch: a column of every row
inline constexpr unsigned python = 1u << 3;     // a property of the Python Star or Scan
}  // namespace output_place

// What a quantity is read from: the star, and where the section has them the step, the
// scan and its ZAMS search.
struct OutputRecords {
  const Star& star;
  const Step* step = nullptr;
  const ScanResult* result = nullptr;
  const Zams* zams = nullptr;
};

struct OutputQuantity {
  std::string_view name;          // "luminosity_lsun"
  std::string_view unit = {};     // "Lsun", "K", "kg/m^3"; empty for none
  std::string_view meaning = {};  // one line, for the help screens, the listing and the manual
  // The column's heading in the tables for people (scan's table, the web page's tables and
  // tips): "L/Lsun", "Tc K", its unit after it where the heading does not say it already;
  // empty where no such table shows it. A distance's twins take the field table's heading
  // of their unit (distance_field(unit).heading: "parallax mas").
  std::string_view heading = {};
  OutputSection section = OutputSection::step;
  unsigned places = 0;  // output_place bits
  // A distance in light-years (its name ends in _ly) with a twin per other unit: the same
  // distance in the unit the star's distance was given in (distance_pc, zams_distance_au,
  // ...), written after it where the star was given so (in a catalogue: where the header has
  // that distance column).
  bool twins = false;
  // Set for a step whose model is undefined too (the step's place, not its model).
  bool always = false;
  // Summarised by the error bars: the percentiles <name>_<qNN> over the draws.
  bool summarized = false;
  // The key in its JSON object where it differs from the name ("distance_ly" in "zams"), and
  // the Python property's name where it differs ("cls" for "class"); empty: the name.
  std::string_view json_key = {};
  std::string_view python_name = {};
  // The value from the records; a number that is not finite is written as empty. Null for
  // the values a catalogue row or the error bars give themselves (line, error, the
  // percentiles).
  OutputValue (*read)(const OutputRecords&) = nullptr;
};

// Every quantity, in the order of the outputs.
std::span<const OutputQuantity> output_quantities();
const OutputQuantity* find_output(std::string_view name, OutputSection section);
// "row", "star", "step", "step_all", "zams", "errors".
std::string_view output_section_name(OutputSection section);

// One concrete name a quantity is written under: the quantity itself, a distance twin, or a
// percentile of a summarised quantity.
struct OutputName {
  std::string name;
  std::string unit;
  std::string meaning;
  const OutputQuantity* quantity = nullptr;
  std::string heading;  // empty where the quantity has none (the percentiles have none)
};
// Every concrete name in the table's order, twins after their quantity and the percentiles
// expanded for `percentiles` (a catalogue's default 16, 50, 84 when empty).
std::vector<OutputName> output_names(std::span<const double> percentiles = {});

// The name, unit and meaning of a quantity's twin in `unit` (not ly).
std::string output_twin_name(const OutputQuantity& quantity, DistanceUnit unit);
// "distance_pc", "distance_parallax", "distance_parallax_mas", "distance_au"; empty for ly.
std::string_view distance_twin_name(DistanceUnit unit);
// The same with "zams_" before it.
std::string_view zams_twin_name(DistanceUnit unit);
// The unit of a distance in `unit`: "ly", "pc", "arcsec", "mas", "AU".
std::string_view distance_unit_symbol(DistanceUnit unit);
// Light-years in the unit the star's distance was given in: at the nominal distance exactly
// the value given, elsewhere through the builders' own conversion (lightyears_to).
double distance_as_given(const Star& star, double lightyears);

// Which columns a step has: the default ones, and with `all` every further quantity the
// report prints for a step; with a distance given in another unit than light-years,
// distance_<unit> after distance_ly.
struct StepColumns {
  DistanceUnit unit = DistanceUnit::ly;
  bool all = false;
};
// The columns a star's outputs have: its distance unit's twin.
StepColumns step_columns_of(const Star& star, bool all = false);
std::vector<std::string_view> step_columns(const StepColumns& columns = {});
// The columns --columns all adds after the default ones, in that order.
std::vector<std::string_view> all_step_columns();
// The values of step_columns() for one step; a step that is not ok has only its step number
// and place, every other cell empty.
OutputRow step_outputs(const Step& step);
// The values of step_columns(step_columns_of(star, all)) for one step of `star`'s scan.
OutputRow step_outputs(const Step& step, const Star& star, bool all);

// The star as understood, in scan's JSON "star": name, distance_ly (and its twin), ...
std::vector<std::string_view> star_columns();
OutputRow star_outputs(const Star& star);
// The star's columns of a catalogue row (type, class, teff_k, x, ...).
std::vector<std::string_view> batch_star_columns();

// The ZAMS block of one scan and its search: the count of PosAge steps, zams_distance_ly,
// its twin for the star's unit, zams_in_range, ...; named as a catalogue's columns.
OutputRow zams_outputs(const ScanResult& result, const Zams& zams);

// The quantities the error bars summarise, in order; for a distance given in another unit
// their twins after them (distance_pc, zams_distance_pc).
std::vector<std::string_view> summarized_quantities(DistanceUnit unit);

// Text of a value for CSV: "" for empty, shortest() for numbers, "true"/"false" for flags,
// decimal digits for counts.
std::string output_text(const OutputValue& value);

}  // namespace marivolt
