// One catalogue row through the engine: the header's layout (which column is which field and
// what the output columns are called), and a row's cells -> StarRequest -> star -> scan -> the
// output values. Usable without the command: the Python package computes its rows with it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "marivolt/outputs.hpp"
#include "rows/catalogue_input.hpp"

namespace marivolt {

// A cell's value as a refusal shows it (control bytes escaped, long values cut, quoted where
// spaces at either end would hide): the words of a catalogue's refusals, for the front ends
// that take fields as text.
std::string batchshownvalue(std::string_view value);

// The header is not a catalogue's (no distance, vmag or teff/type column, a column named
// twice, two columns for one field, no header at all). std::invalid_argument, so that Python
// sees a ValueError.
class NotACatalogue : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The settings of the error bars for a whole run: the number of draws, their seed and the
// percentiles written per quantity (default 16, 50, 84).
struct BatchErrorSettings {
  std::optional<double> samples, seed;
  std::optional<std::vector<double>> quantiles;
  bool any() const { return samples || seed || quantiles; }
};

// Error settings for a header without an error column: a usage error of the run.
class ErrorsWithoutErrorColumn : public NotACatalogue {
 public:
  using NotACatalogue::NotACatalogue;
};

struct BatchLayout {
  std::vector<std::string> header;   // the input columns as they came
  std::vector<std::string> columns;  // every output column, the input's first
  std::vector<int> index;            // per field of fields(): its input column, or -1
  // The star's columns from `starat` on (their names as the output table has them; a star
  // column that meets an input column of the same name is written star_NAME), the nominal
  // step's columns from `stepat` on, then from `zamsat` on the PosAge count and
  // the ZAMS columns. A header with a distance column in another unit than light-years has
  // its twins (distance_pc after distance_ly, zams_distance_pc after zams_distance_ly, ...),
  // blank in the rows that gave another distance; with `all` the step has every column of
  // --columns all after red_giant.
  std::vector<std::string_view> starnames, stepnames, zamsnames;
  std::size_t starat = 0, stepat = 0, zamsat = 0;
  bool all = false;
  // With an error column in the header: after the ZAMS columns, <quantity>_<qNN> for each
  // quantity and percentile, then p_past_zams, blank in rows without error cells.
  bool errors = false;
  BatchErrorSettings errorsettings;
  std::vector<double> quantiles;
  std::vector<std::string> quantities;
  std::size_t errorsat = 0;  // index of the first error column in `columns`
  // For standard error: a column that names no field but is near one ("vmg": vmag?); the
  // columns' fields where a name, a unit or --map chose them ("Plx -> parallax_mas (unit mas)").
  std::vector<std::string> notes;
  // Put before the name column's values: "HIP " for a HIP column, "Gaia DR3 " for source_id.
  std::string nameprefix;
  // A run over several files has a `file` column before `line`: the file a row comes from, by
  // CatalogueRecord::file, named as `files` name them. See addfilecolumn().
  bool file = false;
  std::vector<std::string> files;
  // Where the computed columns begin: `line`, then status, error, warnings.
  std::size_t lineat() const { return header.size() + (file ? 1 : 0); }
};

// Adds the `file` column before `line` (an input column of that name becomes input_file),
// for rows from `files`, in that order.
void addfilecolumn(BatchLayout& layout, std::vector<std::string> files);

// The most columns a catalogue's header may have.
inline constexpr std::size_t kMaxBatchColumns = 10000;

// The header's names are matched in any case, blanks around them ignored. Throws
// NotACatalogue (naming the columns found and the names expected when no column names a
// field; with the nearest field's name where a required one is missing), also for error
// settings without an error column.
BatchLayout batchlayout(const std::vector<std::string>& header,
                        const BatchErrorSettings& errors = {}, bool allcolumns = false);
// The same with the units the file states and --map's (COLUMN, FIELD) pairs. A column is the
// field its name (or alias) names, moved by its unit to the field of that unit (a parallax in
// mas is parallax_mas); a unit none of the field's kind has is refused, naming the column and
// the unit. Of several columns that could name the star (name, main_id, HIP, source_id) the
// first of that list is the name; the others pass through.
BatchLayout batchlayout(const std::vector<InputColumn>& columns,
                        const std::vector<std::pair<std::string, std::string>>& map,
                        const BatchErrorSettings& errors = {}, bool allcolumns = false);

enum class RowStatus { ok, luminositylimit, modelundefined, error };
const char* rowstatusname(
    RowStatus status);  // "ok", "luminosity_limit", "model_undefined", "error"

struct BatchRow {
  long line = 0;
  RowStatus status = RowStatus::error;
  std::string error;
  std::vector<OutputValue> values;  // one per BatchLayout::columns
  // What the engine noted about the star (a class range read as its first class, a giant
  // class without a giant temperature), for standard error.
  std::vector<std::string> notes;
  // The row drew parallax_nearer_than_proxima (batch's summary counts such rows).
  bool nearer_than_proxima = false;
};

// The input cells as the output repeats them: the row's cells cut or padded to the header's
// width; none for a record that is not well-formed (`readerror` set).
std::vector<std::string> batchinputcells(const BatchLayout& layout,
                                         const std::vector<std::string>& cells,
                                         std::string_view readerror = {});

// Why the luminosity limit stopped a scan at `stop`, with the limit applied: "no model: at
// step 0 (1050000 ly) L/Lsun = 1.80473e+20 is above the limit of 1e+07 for a stable star"
// (a row's error cell, and the command line's explanation).
std::string luminositylimitreason(const Step& stop);

// The output row for one input row. `readerror` is the reader's complaint about the record,
// if any; it makes the row an error row. A row the luminosity limit stopped has its reason in
// `error`, as a row that did not model. `rowindex` is the row's index among the data rows
// from 0: with the seed, it keys the row's draws.
// `file` is the row's file (CatalogueRecord::file) where the layout has a file column.
BatchRow computebatchrow(const BatchLayout& layout, const std::vector<std::string>& cells,
                         long line, std::string_view readerror = {}, std::uint64_t rowindex = 0,
                         std::size_t file = 0);

// The same for one row given as (column, value) pairs, the header being their names; a header
// that is not a catalogue's throws NotACatalogue. Returns the output columns with the values.
std::vector<std::pair<std::string, OutputValue>> computebatchrow(
    const std::vector<std::pair<std::string, std::string>>& cells, long line);

}  // namespace marivolt
