#include "rows/batch_row.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "io/ascii_case.hpp"
#include "io/escaped_controls.hpp"
#include "io/format.hpp"
#include "io/nearest_name.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/outputs.hpp"
#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"
#include "marivolt/uncertainty.hpp"

namespace marivolt {

namespace {

// The output after the input columns: the row's own columns (line, status, error, warnings),
// the star's, then the step's and the ZAMS columns (BatchLayout::stepnames, zamsnames), all
// from the output table.
std::vector<std::string_view> rowcolumns() {
  std::vector<std::string_view> names;
  for (const OutputQuantity& q : output_quantities())
    if (q.section == OutputSection::row && (q.places & output_place::batch) != 0)
      names.push_back(q.name);
  return names;
}
constexpr std::size_t kStatusAt = 1, kErrorAt = 2, kWarningsAt = 3;

// A value as a message shows it: control bytes escaped, long ones cut, quoted only where the
// bare text would hide something (empty, or spaces at either end).
std::string shown(std::string_view value) {
  constexpr std::size_t kShown = 40;
  std::string s = escapedcontrols(value.substr(0, kShown), Newlines::escaped);
  if (s.empty() || s.front() == ' ' || s.back() == ' ') s = '"' + s + '"';
  if (value.size() > kShown) s += "... (" + std::to_string(value.size()) + " bytes)";
  return s;
}

std::string_view trimmedname(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

OutputValue pick(const OutputRow& fields, std::string_view name) {
  for (const auto& [key, cell] : fields)
    if (key == name) return cell;
  return {};
}

// Why a row's model is undefined, in the words of the scan's table.
std::string modelundefinedreason(const ScanResult& result) {
  int count = 0;
  const Step* first = nullptr;
  for (const Step& step : result.steps)
    if (step.status == StepStatus::model_undefined) {
      ++count;
      if (first == nullptr) first = &step;
    }
  if (first == nullptr) return "no model: the model is not a finite number";
  return format(
      "no model: the model is not a finite number at %d of the %zu steps (first at "
      "step %d, %s ly)",
      count, result.steps.size(), first->index, shortest(first->distance_ly).c_str());
}

}  // namespace

std::string luminositylimitreason(const Step& stop) {
  return format(
      "no model: at step %d (%s ly) L/Lsun = %.6g is above the limit of %.6g for a "
      "stable star",
      stop.index, shortest(stop.distance_ly).c_str(), stop.model.luminosity_lsun, kLuminosityLimit);
}

namespace {

// The measurement errors' columns: "ly_error, pc_error, ..., teff_error".
std::string errorcolumns() {
  std::string list;
  for (const Field& f : fields())
    if (!f.error_of.empty() && f.catalogue)
      list += (list.empty() ? "" : ", ") + std::string(f.name);
  return list;
}

}  // namespace

std::string batchshownvalue(std::string_view value) {
  return shown(value);
}

const char* rowstatusname(RowStatus status) {
  switch (status) {
    case RowStatus::ok:
      return "ok";
    case RowStatus::luminositylimit:
      return "luminosity_limit";
    case RowStatus::modelundefined:
      return "model_undefined";
    case RowStatus::error:
      break;
  }
  return "error";
}

namespace {

// The columns that may name the star, in the order one is taken over the others, and what is
// put before their values.
struct NameColumn {
  std::string_view column, prefix;
};
constexpr NameColumn kNameColumns[] = {
    {"name", ""}, {"main_id", ""}, {"hip", "HIP "}, {"source_id", "Gaia DR3 "}};

// A unit as the files write it, in the field table's words: "" where the file says the column
// has none, nullopt for a unit not known here.
std::optional<std::string_view> canonicalunit(std::string_view unit) {
  unit = trimmedname(unit);
  // What files write for "no unit"; the units are the field table's, with their spellings.
  for (std::string_view none : {"", "-", "---", "dimensionless"})
    if (unit == none) return std::string_view();
  return field_unit_named(unit);
}

// The field a column of `unit` gives when its name names `f`; throws where the unit is not
// one `f`'s kind has.
std::size_t fieldbyunit(std::size_t f, const InputColumn& column) {
  const Field& field = fields()[f];
  if (field.unit.empty() || field.kind != FieldKind::number) return f;
  const std::optional<std::string_view> unit = canonicalunit(column.unit);
  if (unit && (unit->empty() || *unit == field.unit)) return f;
  std::vector<std::string_view> units = {field.unit};
  for (std::size_t g = 0; g < fields().size(); ++g) {
    const Field& other = fields()[g];
    if (g == f || other.group != field.group || !other.catalogue || other.unit.empty() ||
        field_dimension(other).empty() || field_dimension(other) != field_dimension(field))
      continue;
    if (unit && *unit == other.unit) return g;
    units.push_back(other.unit);
  }
  std::string allowed;
  for (std::size_t i = 0; i < units.size(); ++i)
    allowed += std::string(i == 0                  ? ""
                           : i + 1 == units.size() ? " or "
                                                   : ", ") +
               std::string(units[i]);
  throw NotACatalogue("the column " + shown(column.name) + " is in " + shown(column.unit) +
                      ", a unit " + std::string(field.name) + " is not given in (" + allowed +
                      "; --map " + std::string(trimmedname(column.name)) +
                      "=FIELD says which field it is)");
}

}  // namespace

BatchLayout batchlayout(const std::vector<std::string>& header, const BatchErrorSettings& errors,
                        bool allcolumns) {
  std::vector<InputColumn> columns;
  columns.reserve(header.size());
  for (const std::string& name : header) columns.push_back(InputColumn{name, {}, {}});
  return batchlayout(columns, {}, errors, allcolumns);
}

BatchLayout batchlayout(const std::vector<InputColumn>& columns,
                        const std::vector<std::pair<std::string, std::string>>& map,
                        const BatchErrorSettings& errors, bool allcolumns) {
  std::vector<std::string> header;
  header.reserve(columns.size());
  for (const InputColumn& c : columns) header.push_back(c.name);
  if (header.empty()) throw NotACatalogue("no header row");
  if (header.size() > kMaxBatchColumns)
    throw NotACatalogue("the header has " + std::to_string(header.size()) +
                        " columns, more than the " + std::to_string(kMaxBatchColumns) +
                        " a catalogue may have");
  BatchLayout layout;
  layout.header = header;
  layout.index.assign(fields().size(), -1);
  std::unordered_map<std::string, std::size_t> at;  // lower-case name -> its column
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = asciilower(trimmedname(header[i]));
    const auto [seen, fresh] = at.emplace(name, i);
    if (!fresh)
      throw NotACatalogue("the column " + shown(header[i]) + " is named twice (columns " +
                          std::to_string(seen->second + 1) + " and " + std::to_string(i + 1) + ")");
  }
  // --map first: its columns are the fields it names, whatever their names say.
  std::vector<std::optional<std::size_t>> chosen(header.size());
  std::vector<bool> mapped(header.size(), false);
  for (const auto& [column, fieldname] : map) {
    const std::string what = "--map " + column + "=" + fieldname;
    const auto c = at.find(asciilower(trimmedname(column)));
    if (c == at.end()) {
      std::vector<std::string> names(header.begin(), header.end());
      const std::optional<std::string> near = nearestname(column, names);
      throw NotACatalogue(what + ": the header has no column " + shown(column) +
                          (near ? "; did you mean " + *near + "?" : ""));
    }
    const std::optional<std::size_t> f = field_index(fieldname);
    if (!f || !fields()[*f].catalogue) {
      std::vector<std::string> names;
      for (const Field& field : fields())
        if (field.catalogue) names.emplace_back(field.name);
      const std::optional<std::string> near = nearestname(fieldname, names);
      throw NotACatalogue(what + ": " + shown(fieldname) + " is not a catalogue field" +
                          (near ? "; did you mean " + *near + "?" : " (see marivolt fields)"));
    }
    if (mapped[c->second])
      throw NotACatalogue(what + ": the column " + shown(column) + " is mapped twice");
    const InputColumn& input = columns[c->second];
    const Field& field = fields()[*f];
    if (!field.unit.empty() && field.kind == FieldKind::number) {
      const std::optional<std::string_view> unit = canonicalunit(input.unit);
      if (!unit || (!unit->empty() && *unit != field.unit))
        throw NotACatalogue(what + ": the column " + shown(input.name) + " is in " +
                            shown(input.unit) + ", " + std::string(field.name) + " in " +
                            std::string(field.unit));
    }
    chosen[c->second] = *f;
    mapped[c->second] = true;
  }
  // Then the names (and units) of the others; of the name columns the first of kNameColumns.
  const std::size_t namefield = *field_index("name");
  std::optional<std::size_t> namecolumn;
  for (std::size_t i = 0; i < header.size(); ++i)
    if (mapped[i] && chosen[i] == namefield) namecolumn = i;
  if (!namecolumn)
    for (const NameColumn& n : kNameColumns)
      if (const auto c = at.find(std::string(n.column)); c != at.end() && !mapped[c->second]) {
        namecolumn = c->second;
        layout.nameprefix = n.prefix;
        break;
      }
  std::vector<bool> namelike(header.size(), false);
  for (const NameColumn& n : kNameColumns)
    if (const auto c = at.find(std::string(n.column)); c != at.end()) namelike[c->second] = true;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (mapped[i]) continue;
    if (namelike[i]) {
      if (namecolumn && i == *namecolumn) chosen[i] = namefield;
      continue;
    }
    const std::optional<std::size_t> f = field_of_column(asciilower(trimmedname(header[i])));
    if (f && *f != namefield) chosen[i] = fieldbyunit(*f, columns[i]);
  }
  std::vector<std::size_t> unknown;  // the columns that name no field
  bool anyother = false;             // a column's field told by its unit, --map or a name's prefix
  std::string mapping;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (!chosen[i]) {
      if (!namelike[i]) unknown.push_back(i);
      continue;
    }
    const std::size_t f = *chosen[i];
    const int before = layout.index[f];
    if (before >= 0)
      throw NotACatalogue("the columns " + shown(header[before]) + " and " + shown(header[i]) +
                          " both give the field " + std::string(fields()[f].name) + " (columns " +
                          std::to_string(before + 1) + " and " + std::to_string(i + 1) + ")");
    layout.index[f] = static_cast<int>(i);
    const std::string_view name = trimmedname(header[i]);
    const std::optional<std::string_view> unit = canonicalunit(columns[i].unit);
    const bool withunit = !fields()[f].unit.empty() && unit && !unit->empty();
    anyother = anyother || mapped[i] || withunit || (f == namefield && !layout.nameprefix.empty());
    mapping +=
        (mapping.empty() ? "" : ", ") + std::string(name) + " -> " + std::string(fields()[f].name);
    if (withunit) mapping += " (unit " + std::string(*unit) + ")";
    if (f == namefield && !layout.nameprefix.empty())
      mapping += " (as \"" + layout.nameprefix + "...\")";
    if (mapped[i]) mapping += " (--map)";
  }
  if (anyother) layout.notes.push_back("columns: " + mapping);
  if (unknown.size() == header.size()) {
    std::string found, expected;
    for (std::size_t i = 0; i < header.size() && i < 20; ++i)
      found += (i == 0 ? "" : ", ") + shown(header[i]);
    if (header.size() > 20) found += ", ... (" + std::to_string(header.size()) + " columns)";
    for (const Field& f : fields())
      if (f.catalogue) expected += (expected.empty() ? "" : ", ") + std::string(f.name);
    throw NotACatalogue("no column of the header names a field: found " + found +
                        "; expected columns among " + expected +
                        " (or their aliases; see marivolt fields)");
  }
  // A column that names no field but is near a field's name, or an alias, that no column
  // gives: a likely typing error, said as a note (the column still passes through). Not for
  // a distance beside a distance column, nor teff or type beside the other ("pm" is not pc).
  bool anydistance = false;
  for (std::size_t f = 0; f < fields().size(); ++f)
    anydistance =
        anydistance || (fields()[f].group == FieldGroup::distance && layout.index[f] >= 0);
  const bool anytemperature =
      layout.index[*field_index("teff")] >= 0 || layout.index[*field_index("type")] >= 0;
  std::vector<std::string> names;
  std::vector<std::size_t> nameof;  // the field of each of `names`
  for (std::size_t f = 0; f < fields().size(); ++f) {
    const Field& field = fields()[f];
    if (!field.catalogue || layout.index[f] >= 0) continue;
    if (field.group == FieldGroup::distance && anydistance) continue;
    if ((field.name == "teff" || field.name == "type") && anytemperature) continue;
    names.emplace_back(fields()[f].name);
    nameof.push_back(f);
    for (std::string_view alias : fields()[f].aliases) {
      names.emplace_back(alias);
      nameof.push_back(f);
    }
  }
  std::vector<std::string> hintfor(fields().size());  // per field: the column near it
  for (std::size_t i : unknown) {
    const std::string name(trimmedname(header[i]));
    const std::optional<std::string> near = nearestname(name, names);
    if (!near) continue;
    layout.notes.push_back("the column " + shown(header[i]) +
                           " names no field and passes through; did you mean " + *near + "?");
    const std::size_t f = nameof[std::find(names.begin(), names.end(), *near) - names.begin()];
    if (hintfor[f].empty())
      hintfor[f] = " (the column " + shown(header[i]) + ": did you mean " + *near + "?)";
  }
  auto has = [&](std::string_view field) { return layout.index[*field_index(field)] >= 0; };
  auto hint = [&](const std::vector<const Field*>& wanted) {
    for (const Field* w : wanted)
      if (!hintfor[*field_index(w->name)].empty()) return hintfor[*field_index(w->name)];
    return std::string();
  };
  // A rule that asks for a field in every row asks for one of its columns in the header.
  for (const FieldRule& rule : field_rules()) {
    if (rule.kind != FieldRuleKind::required && rule.kind != FieldRuleKind::exactly_one) continue;
    const std::vector<const Field*> wanted = detail::rule_fields(rule);
    bool found = false;
    std::string names;
    for (const Field* f : wanted) {
      found = found || has(f->name);
      names += (names.empty() ? "" : rule.label.empty() ? " or " : ", ") + std::string(f->name);
    }
    if (found) continue;
    throw NotACatalogue(rule.label.empty()
                            ? "no " + names + " column" + hint(wanted)
                            : "no " + std::string(rule.label) +
                                  " column: the header needs one of " + names + hint(wanted));
  }

  // A field that a required one may be given as goes with its partner (gmag with bp_rp): when
  // the header has no other way to the required field, every row would lack the partner.
  for (const FieldRule& rule : field_rules()) {
    if (rule.kind != FieldRuleKind::goes_with) continue;
    const Field* field = find_field(rule.fields[0]);
    const Field* with = find_field(rule.fields[1]);
    const FieldRule* one = detail::exactly_one_rule(*field);
    if (one == nullptr || !has(field->name) || has(with->name)) continue;
    bool otherway = false;
    for (const Field* f : detail::rule_fields(*one))
      otherway = otherway || (f != field && has(f->name));
    if (!otherway)
      throw NotACatalogue("the column " + shown(header[layout.index[*field_index(field->name)]]) +
                          " needs a " + std::string(with->name) + " column beside it" +
                          hint({with}));
  }

  // The computed columns keep their names; a star column that meets an input column of the
  // same name becomes star_NAME, and an input column that meets any output name input_NAME.
  std::vector<std::string> computed;
  for (std::string_view s : rowcolumns()) computed.emplace_back(s);
  layout.starat = header.size() + computed.size();
  layout.starnames = batch_star_columns();
  for (std::string_view s : layout.starnames) {
    const std::string name(s);
    computed.push_back(at.count(name) != 0 ? "star_" + name : name);
  }
  layout.all = allcolumns;
  for (std::string_view c : step_columns(StepColumns{DistanceUnit::ly, allcolumns})) {
    if (c == "step") continue;
    layout.stepnames.push_back(c);
    if (c != "distance_ly") continue;
    for (DistanceUnit unit : twin_units())
      if (has(distance_field_name(unit))) layout.stepnames.push_back(distance_twin_name(unit));
  }
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != OutputSection::zams || (q.places & output_place::batch) == 0) continue;
    layout.zamsnames.push_back(q.name);
    if (q.twins)
      for (DistanceUnit unit : twin_units())
        if (has(distance_field_name(unit))) layout.zamsnames.push_back(zams_twin_name(unit));
  }
  layout.stepat = header.size() + computed.size();
  for (std::string_view s : layout.stepnames) computed.emplace_back(s);
  layout.zamsat = header.size() + computed.size();
  for (std::string_view s : layout.zamsnames) computed.emplace_back(s);

  for (std::size_t f = 0; f < fields().size(); ++f)
    layout.errors =
        layout.errors || (fields()[f].group == FieldGroup::errors && layout.index[f] >= 0);
  if (errors.any() && !layout.errors)
    throw ErrorsWithoutErrorColumn(std::string(errors.samples ? "--samples"
                                               : errors.seed  ? "--seed"
                                                              : "--quantiles") +
                                   ": needs an error column in the catalogue: one of " +
                                   errorcolumns());
  if (layout.errors) {
    layout.errorsettings = errors;
    layout.quantiles = errors.quantiles.value_or(std::vector<double>{16, 50, 84});
    for (std::string_view q : quantity_names(DistanceUnit::ly)) layout.quantities.emplace_back(q);
    for (DistanceUnit unit : twin_units()) {
      if (!has(distance_field_name(unit))) continue;
      const std::vector<std::string_view> names = quantity_names(unit);
      for (std::size_t i = quantity_names(DistanceUnit::ly).size(); i < names.size(); ++i)
        layout.quantities.emplace_back(names[i]);
    }
    layout.errorsat = header.size() + computed.size();
    for (const std::string& q : layout.quantities)
      for (double p : layout.quantiles) computed.push_back(q + "_" + percentile_key(p));
    computed.emplace_back("p_past_zams");
    // The draws without a model, by why, as scan's JSON counts them.
    for (const char* count : {"draws_dropped", "draws_luminosity_limit", "draws_undefined"})
      computed.emplace_back(count);
  }

  std::unordered_set<std::string> taken;  // lower case
  for (const std::string& c : computed) taken.insert(asciilower(c));
  for (const std::string& h : header) {
    std::string out = h;
    while (!taken.insert(asciilower(out)).second) out = "input_" + out;
    layout.columns.push_back(std::move(out));
  }
  layout.columns.insert(layout.columns.end(), computed.begin(), computed.end());
  return layout;
}

std::vector<std::string> batchinputcells(const BatchLayout& layout,
                                         const std::vector<std::string>& cells,
                                         std::string_view readerror) {
  std::vector<std::string> input(layout.header.size());
  if (!readerror.empty()) return input;
  for (std::size_t i = 0; i < input.size() && i < cells.size(); ++i) input[i] = cells[i];
  return input;
}

namespace {

// The row's request, or the message for the first cell refused, in the table's order.
std::variant<StarRequest, std::string> readrequest(const BatchLayout& layout,
                                                   const std::vector<std::string>& cells) {
  StarRequest request;
  for (std::size_t f = 0; f < fields().size(); ++f) {
    const int i = layout.index[f];
    // Empty or null: missing, which an optional field takes as its default.
    if (i < 0 || static_cast<std::size_t>(i) >= cells.size() || cells[i].empty() ||
        cells[i] == "null")
      continue;
    const Field& field = fields()[f];
    const std::string prefixed = field.name == "name" && !layout.nameprefix.empty()
                                     ? layout.nameprefix + cells[i]
                                     : std::string();
    const std::string_view text = prefixed.empty() ? std::string_view(cells[i]) : prefixed;
    const std::string problem = field_refusal(field, text);
    // The column as the header spells it, blanks around it dropped.
    if (!problem.empty())
      return std::string(trimmedname(layout.header[i])) + ": " + shown(text) + " " +
             std::string(problem);
    set_field(request, field, text);
  }
  return request;
}

// The engine's refusal in the catalogue's words: the column as the header spells it.
std::string refusal(const BatchLayout& layout, const FieldError& e) {
  std::string label = e.field;
  if (const std::optional<std::size_t> f = field_index(e.field); f && layout.index[*f] >= 0)
    label = trimmedname(layout.header[layout.index[*f]]);
  FieldError safe = e;
  if (safe.value.size() > 40 ||
      safe.value.find_first_of(std::string_view("\0\r\n\t", 4)) != std::string::npos)
    safe.value = shown(safe.value);
  return safe.message(label);
}

}  // namespace

namespace {

// The error columns of a row whose request has error cells: its draws and their summary.
// The message of the first error field refused, or empty.
std::string fillerrors(const BatchLayout& layout, StarRequest request, const Star& star,
                       const Zams& zams, std::uint64_t rowindex, BatchRow& row) {
  request.samples = layout.errorsettings.samples;
  request.seed = layout.errorsettings.seed;
  const auto plan = build_errors(request);
  if (!plan) return refusal(layout, plan.error());
  if (!*plan) return {};
  ErrorPlan errorplan = **plan;
  errorplan.settings.row = rowindex;
  const DrawPlan draws(star, zams, errorplan);
  const std::vector<Draw> all = draw_all(draws);
  const Uncertainty u = summarize(errorplan, all, layout.quantiles);
  std::size_t at = layout.errorsat;
  for (const std::string& name : layout.quantities) {
    const QuantitySummary* q = u.find(name);
    for (std::size_t i = 0; i < layout.quantiles.size(); ++i, ++at)
      if (q && std::isfinite(q->percentiles[i])) row.values[at] = q->percentiles[i];
  }
  if (std::isfinite(u.p_past_zams)) row.values[at] = u.p_past_zams;
  row.values[++at] = static_cast<std::int64_t>(u.dropped);
  row.values[++at] = static_cast<std::int64_t>(u.luminosity_limit);
  row.values[++at] = static_cast<std::int64_t>(u.undefined);
  // An empty percentile says why in the row's error cell.
  std::string why;
  if (u.dropped + u.luminosity_limit + u.undefined == u.samples) {
    why = "no draw has a model (" + std::to_string(u.dropped) + " dropped, " +
          std::to_string(u.luminosity_limit) + " above the luminosity limit, " +
          std::to_string(u.undefined) + " undefined): the percentiles and p_past_zams are empty";
  } else {
    std::vector<std::string_view> none;
    for (const std::string& name : layout.quantities)
      // A twin of another unit than the row's distance (distance_pc for a row in ly) is not
      // the row's: empty as it should be.
      if (const QuantitySummary* q = u.find(name); q != nullptr && q->count == 0)
        none.push_back(name);
    for (std::size_t i = 0; i < none.size(); ++i)
      why += std::string(i == 0                 ? ""
                         : i + 1 == none.size() ? " and "
                                                : ", ") +
             std::string(none[i]);
    if (!none.empty())
      why = "the percentiles of " + why +
            (none.size() == 1 ? " are empty: no draw has one" : " are empty: no draw has them");
  }
  if (!why.empty()) row.error = row.error.empty() ? why : row.error + "; " + why;
  return {};
}

}  // namespace

void addfilecolumn(BatchLayout& layout, std::vector<std::string> files) {
  const std::size_t n = layout.header.size();
  std::unordered_set<std::string> taken;  // lower case
  for (const std::string& c : layout.columns) taken.insert(asciilower(c));
  for (std::size_t i = 0; i < n; ++i) {
    if (asciilower(layout.columns[i]) != "file") continue;
    std::string out = layout.columns[i];
    while (!taken.insert(asciilower(out)).second) out = "input_" + out;
    layout.columns[i] = std::move(out);
  }
  layout.columns.insert(layout.columns.begin() + static_cast<std::ptrdiff_t>(n), "file");
  for (std::size_t* at : {&layout.starat, &layout.stepat, &layout.zamsat, &layout.errorsat})
    if (*at >= n) ++*at;
  layout.file = true;
  layout.files = std::move(files);
}

BatchRow computebatchrow(const BatchLayout& layout, const std::vector<std::string>& cells,
                         long line, std::string_view readerror, std::uint64_t rowindex,
                         std::size_t file) {
  const std::size_t n = layout.lineat();
  BatchRow row;
  row.line = line;
  row.values.resize(layout.columns.size());
  std::vector<std::string> input = batchinputcells(layout, cells, readerror);
  for (std::size_t i = 0; i < layout.header.size(); ++i) row.values[i] = std::move(input[i]);
  if (layout.file) row.values[n - 1] = file < layout.files.size() ? layout.files[file] : "";
  row.values[n] = static_cast<std::int64_t>(line);

  auto finish = [&]() {
    row.values[n + kStatusAt] = std::string(rowstatusname(row.status));
    if (!row.error.empty()) row.values[n + kErrorAt] = row.error;
    return std::move(row);
  };
  if (!readerror.empty()) {
    row.error = std::string(readerror);
    return finish();
  }
  if (const std::size_t width = layout.header.size(); cells.size() != width) {
    row.error = "the row has " + std::to_string(cells.size()) +
                (cells.size() == 1 ? " cell" : " cells") + ", the header " + std::to_string(width) +
                (cells.size() > width ? " (the extra cells are not shown)" : "");
    return finish();
  }
  auto request = readrequest(layout, cells);
  if (auto* message = std::get_if<std::string>(&request)) {
    row.error = std::move(*message);
    return finish();
  }
  const Result<BuiltStar> built = build_star(std::get<StarRequest>(request));
  if (!built) {
    row.error = refusal(layout, built.error());
    return finish();
  }
  const Star& star = built->star;
  row.notes = built->notes;
  const OutputRow starf = star_outputs(star);
  for (std::size_t i = 0; i < layout.starnames.size(); ++i)
    row.values[layout.starat + i] = pick(starf, layout.starnames[i]);

  const ScanResult result = scan(star);
  row.status = result.end == ScanEnd::luminosity_limit ? RowStatus::luminositylimit
               : result.undefined()                    ? RowStatus::modelundefined
                                                       : RowStatus::ok;
  row.values[n + kWarningsAt] =
      find_output("warnings", OutputSection::row)->read(OutputRecords{star, nullptr, &result});
  // A parallax no star but the Sun could have: most likely a column of milliarcseconds (as
  // Gaia's) named parallax. Said once a catalogue (the notes are said once per text).
  if (const auto* codes = std::get_if<std::string>(&row.values[n + kWarningsAt]);
      codes != nullptr && codes->find("parallax_nearer_than_proxima") != std::string::npos) {
    row.nearer_than_proxima = true;
    row.notes.push_back(
        "a parallax is larger than Proxima Centauri's 0.7685 arcsec (warning "
        "parallax_nearer_than_proxima): if the parallax column holds milliarcseconds, as "
        "Gaia's does, name it parallax_mas");
  }
  constexpr std::size_t kNominal = 10;
  if (result.steps.size() > kNominal) {
    const OutputRow stepf = step_outputs(result.steps[kNominal], star, layout.all);
    for (std::size_t i = 0; i < layout.stepnames.size(); ++i)
      row.values[layout.stepat + i] = pick(stepf, layout.stepnames[i]);
  }
  if (row.status == RowStatus::luminositylimit && !result.steps.empty())
    row.error = luminositylimitreason(result.steps.back());
  if (row.status == RowStatus::modelundefined) row.error = modelundefinedreason(result);
  const Zams zams = find_zams(result);
  const OutputRow zamsf = zams_outputs(result, zams);
  for (std::size_t i = 0; i < layout.zamsnames.size(); ++i)
    row.values[layout.zamsat + i] = pick(zamsf, layout.zamsnames[i]);
  if (layout.errors && has_error_fields(std::get<StarRequest>(request))) {
    std::string refused =
        fillerrors(layout, std::get<StarRequest>(request), star, zams, rowindex, row);
    if (!refused.empty()) {
      // A refused error cell makes the row an error row, with nothing computed shown.
      BatchRow bad;
      bad.line = line;
      bad.values.resize(layout.columns.size());
      for (std::size_t i = 0; i <= n; ++i) bad.values[i] = std::move(row.values[i]);
      row = std::move(bad);
      row.error = std::move(refused);
      return finish();
    }
  }
  return finish();
}

std::vector<std::pair<std::string, OutputValue>> computebatchrow(
    const std::vector<std::pair<std::string, std::string>>& cells, long line) {
  std::vector<std::string> header, values;
  for (const auto& [name, value] : cells) {
    header.push_back(name);
    values.push_back(value);
  }
  const BatchLayout layout = batchlayout(header);
  BatchRow row = computebatchrow(layout, values, line);
  std::vector<std::pair<std::string, OutputValue>> out;
  out.reserve(layout.columns.size());
  for (std::size_t i = 0; i < layout.columns.size(); ++i)
    out.emplace_back(layout.columns[i], std::move(row.values[i]));
  return out;
}

}  // namespace marivolt
