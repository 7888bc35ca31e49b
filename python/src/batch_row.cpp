/*
 * Turns one catalogue row into one row of output cells: the text becomes a StarRequest,
 * buildstar() checks it, scan() and findzams() model it, and the results are placed by column
 * name. batchcolumns() fixes the layout, and the kinds and the row cells follow its order, so an
 * index means the same column in all three. catalogueproblem() judges the header alone; a refused
 * row comes back as cells with status "error". Apart from the two lists, built on first use,
 * nothing is kept between calls.
 */
#include "batch_row.hpp"

#include <algorithm>
#include <array>

#include "io/strict_number.hpp"
#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"

namespace marivolt::python {

namespace {

// Index into ScanResult::steps of the one step whose values fill the row, so a scan needs at least
// 11 steps to supply it.
constexpr int kNominalStep = 10;

constexpr std::array<std::string_view, 5> kDistanceColumns = {"ly", "pc", "parallax",
                                                              "parallax_mas", "au"};

bool has(const std::vector<std::string>& header, std::string_view name) {
  return std::find(header.begin(), header.end(), name) != header.end();
}

// The request of a row, or the refusal of its first bad cell.
Result<StarRequest> requestfrom(const std::vector<std::string>& header,
                                const std::vector<std::string>& cells) {
  StarRequest r;
  // Stops at the shorter of the two: a short row leaves its last fields unset, and cells beyond
  // the header are ignored.
  for (std::size_t c = 0; c < header.size() && c < cells.size(); ++c) {
    const std::string& column = header[c];
    const std::string& cell = cells[c];
    // An empty cell counts as not given, so buildstar() applies its default or reports the field
    // as missing.
    if (cell.empty()) continue;
    std::optional<double>* number = nullptr;
    std::optional<std::string>* text = nullptr;
    if (column == "ly")
      number = &r.ly;
    else if (column == "pc")
      number = &r.pc;
    else if (column == "parallax")
      number = &r.parallax;
    else if (column == "parallax_mas")
      number = &r.parallax_mas;
    else if (column == "au")
      number = &r.au;
    else if (column == "vmag")
      number = &r.vmag;
    else if (column == "teff")
      number = &r.teff;
    else if (column == "structure")
      number = &r.structure;
    else if (column == "range")
      number = &r.range;
    else if (column == "x")
      number = &r.x;
    else if (column == "y")
      number = &r.y;
    else if (column == "cno")
      number = &r.cno;
    else if (column == "name")
      text = &r.name;
    else if (column == "type")
      text = &r.type;
    else if (column == "class")
      text = &r.cls;
    else if (column == "chemistry")
      text = &r.chemistry;
    // A column matched by no name above leaves both pointers null and is skipped, so a catalogue
    // may carry extra columns.
    if (number != nullptr) {
      const std::optional<double> v = parsestrictnumber(cell);
      if (!v) return FieldError{column, cell, "is not a number"};
      *number = v;
    } else if (text != nullptr) {
      *text = cell;
    }
  }
  return r;
}

}  // namespace

const std::vector<std::string_view>& batchcolumns() {
  static const std::vector<std::string_view> columns = [] {
    std::vector<std::string_view> c = {"line", "status", "error", "type", "class", "teff_k",
                                       "x",    "y",      "z",     "mu",   "cno"};
    // The row stands for a single step, so the step's own index is left out; batchrow() skips the
    // same name when it copies the fields.
    for (std::string_view s : stepcolumns())
      if (s != "step") c.push_back(s);
    for (std::string_view s :
         {"posage_steps", "zams_distance_ly", "zams_in_range", "zams_kind", "zams_side"})
      c.push_back(s);
    return c;
  }();
  return columns;
}

// One sample cell per column, where the type matters and not the value. Columns not named here
// count as numbers, so a new text or boolean column must be added to the tests below.
const std::vector<Cell>& batchcolumnkinds() {
  static const std::vector<Cell> kinds = [] {
    std::vector<Cell> k;
    for (std::string_view c : batchcolumns()) {
      if (c == "status" || c == "error" || c == "type" || c == "class" || c == "verdict" ||
          c == "zams_kind" || c == "zams_side")
        k.emplace_back(std::string());
      else if (c == "white_dwarf" || c == "red_dwarf" || c == "red_giant" || c == "zams_in_range")
        k.emplace_back(false);
      else
        k.emplace_back(0.0);
    }
    return k;
  }();
  return kinds;
}

// Returns the first problem found, or nothing. Repeated names are refused even for columns that
// are not read; for those that are, the later cell would overwrite the earlier. Several distance
// columns may stand side by side, since buildstar() checks row by row that exactly one is filled.
std::optional<std::string> catalogueproblem(const std::vector<std::string>& header) {
  for (std::size_t i = 0; i < header.size(); ++i)
    for (std::size_t j = i + 1; j < header.size(); ++j)
      if (header[i] == header[j]) return "the column " + header[i] + " is named twice";
  if (std::none_of(kDistanceColumns.begin(), kDistanceColumns.end(),
                   [&](std::string_view c) { return has(header, c); }))
    return "no distance column (ly, pc, parallax, parallax_mas or au)";
  if (!has(header, "vmag")) return "no vmag column";
  if (!has(header, "teff") && !has(header, "type")) return "no teff or type column";
  return std::nullopt;
}

std::vector<Cell> batchrow(const std::vector<std::string>& header,
                           const std::vector<std::string>& cells, long line) {
  const auto& columns = batchcolumns();
  std::vector<Cell> out(columns.size());
  // The name must be in batchcolumns(): the search result is used as an index without a check.
  auto set = [&](std::string_view column, Cell value) {
    const auto at = std::find(columns.begin(), columns.end(), column);
    out[static_cast<std::size_t>(at - columns.begin())] = std::move(value);
  };
  set("line", static_cast<double>(line));
  const Result<StarRequest> request = requestfrom(header, cells);
  if (!request) {
    set("status", std::string("error"));
    set("error", request.error().message());
    return out;
  }
  const Result<BuiltStar> built = buildstar(*request);
  if (!built) {
    set("status", std::string("error"));
    set("error", built.error().message());
    return out;
  }
  const ScanResult result = scan(built->star);
  const Zams zams = findzams(result);
  // The limit is tested before undefined(), so a stopped scan reports luminosity_limit whatever
  // its steps hold.
  const bool limit = result.end == ScanEnd::luminositylimit;
  set("status", std::string(limit                ? "luminosity_limit"
                            : result.undefined() ? "model_undefined"
                                                 : "ok"));
  for (const auto& [name, cell] : starfields(built->star))
    if (name == "type" || name == "class" || name == "teff_k" || name == "x" || name == "y" ||
        name == "z" || name == "mu" || name == "cno")
      set(name, cell);
  // A stopped scan ends in a step with only part of its model set, so the step columns and
  // posage_steps stay at their default. With model_undefined they are still filled.
  if (!limit && result.steps.size() > static_cast<std::size_t>(kNominalStep)) {
    for (const auto& [name, cell] : stepfields(result.steps[kNominalStep]))
      if (name != "step") set(name, cell);
    int posage = 0;
    // Counts over the whole scan, not just the reported step; steps whose model is not finite add
    // nothing.
    for (const Step& step : result.steps)
      if (step.status == StepStatus::ok && step.posage()) ++posage;
    set("posage_steps", static_cast<double>(posage));
  }
  // Runs for a stopped scan too. Without a crossing or jump the distance cell keeps its default,
  // which sets it apart from a real number.
  if (zams.distance) set("zams_distance_ly", *zams.distance);
  set("zams_in_range", zams.inrange());
  set("zams_kind", std::string(zamskindname(zams.kind)));
  if (zams.side != ZamsSide::none) set("zams_side", std::string(zamssidename(zams.side)));
  return out;
}

}  // namespace marivolt::python
