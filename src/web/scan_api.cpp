#include "web/scan_api.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "io/format.hpp"
#include "io/nearest_name.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/outputs.hpp"
#include "marivolt/scan.hpp"
#include "marivolt/uncertainty.hpp"
#include "render/draws_plot.hpp"
#include "render/json_output.hpp"
#include "render/scan_plot.hpp"
#include "render/table.hpp"
#include "render/uncertainty_output.hpp"
#include "rows/batch_row.hpp"

namespace marivolt::web {

namespace {

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentdecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexdigit(text[i + 1]), lo = hexdigit(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The measurement errors: "ly_error, pc_error, ... or teff_error".
std::string errorfieldlist() {
  std::vector<std::string_view> names;
  for (const Field& f : marivolt::fields())
    if (!f.error_of.empty()) names.push_back(f.name);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  return list;
}

std::string sixdigits(double v) {
  return format("%.6g", v);
}

// The star's line at the head of the page, with the type, class and temperature as they were
// read, and the V where it was derived or dimmed: "Sirius, A1 V, Teff 10265 K, at 8.7 ly
// (2.6687 pc)", "B, DA2 VII, Teff 25200 K, V 8.3 from Gaia G, BP-RP, at 8.6 ly".
std::string starheading(const Star& star) {
  std::string line = star.name + ", " + spectral_type_name(star.type) + " " +
                     luminosity_class_name(star.luminosity_class) + ", Teff " +
                     sixdigits(star.teff_k) + " K";
  if (star.vmag_from == MagnitudeSource::gaia)
    line += ", V " + sixdigits(star.vmag_used) + " from Gaia G, BP-RP";
  if (star.vmag_from == MagnitudeSource::tycho)
    line += ", V " + sixdigits(star.vmag_used) + " from Tycho BT, VT";
  if (star.av != 0) line += ", A_V " + sixdigits(star.av);
  line += ", at " + sixdigits(star.distance_ly) + " ly";
  const char* unit = nullptr;
  switch (star.distance_unit) {
    case DistanceUnit::pc:
      unit = " pc";
      break;
    case DistanceUnit::parallax:
      unit = " arcsec parallax";
      break;
    case DistanceUnit::parallax_mas:
      unit = " mas parallax";
      break;
    case DistanceUnit::au:
      unit = " au";
      break;
    case DistanceUnit::ly:
      break;
  }
  if (unit != nullptr)
    line += " (" + sixdigits(distance_as_given(star, star.distance_ly)) + unit + ")";
  return line;
}

nlohmann::ordered_json marksjson(const std::vector<ScanPlotMark>& marks) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const ScanPlotMark& m : marks) out.push_back({{"step", m.step}, {"x", m.x}, {"y", m.y}});
  return out;
}

// Everything the page shows of one star, so that one request draws it: the star's line, the
// ZAMS note, the verdict at the nominal distance, the table's cells, the notes and warnings,
// the error-bar block and both pictures with the place of each step in them.
std::string pagejson(const ScanResult& result, const Zams& zams, const Uncertainty* errors,
                     const std::vector<std::string>& notes) {
  const ScanTableCells cells = scantablecells(result, zams);
  nlohmann::ordered_json page;
  page["name"] = result.star.name;
  page["heading"] = starheading(result.star);
  page["zams_note"] = cells.zams_note;
  page["verdict"] = nullptr;
  for (const auto& row : cells.rows)
    if (row[0] == std::to_string(kScanSteps / 2) && row[7] != "undefined")
      page["verdict"] = "At the nominal distance: " + row[7] + " (" + cells.head[6] + " " + row[6] +
                        ")" + (row[7] == "PosAge" ? ", age " + row[8] + " yr" : std::string());
  page["status"] = scanstatus(result);
  page["notes"] = notes;
  page["remarks"] = cells.remarks;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (const ScanWarning& w : scan_warnings(result))
    warnings.push_back({{"code", w.code}, {"message", w.message}});
  page["warnings"] = std::move(warnings);
  page["columns"] = cells.head;
  page["steps"] = cells.rows;
  page["uncertainty"] = errors != nullptr;
  page["errorbars"] = nullptr;
  if (errors != nullptr) {
    std::string block = uncertaintytable(*errors);
    while (!block.empty() && block.back() == '\n') block.pop_back();
    if (!block.empty() && block.front() == '\n') block.erase(0, 1);
    page["errorbars"] = block;
  }
  std::vector<ScanPlotMark> wide, narrow;
  page["svg"] = scanplotsvg(result, zams, errors, ScanPlotLayout::wide, &wide);
  page["svg_narrow"] = scanplotsvg(result, zams, errors, ScanPlotLayout::narrow, &narrow);
  page["marks"] = marksjson(wide);
  page["marks_narrow"] = marksjson(narrow);
  return page.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::variant<FieldTexts, ApiError> parseform(std::string_view text) {
  FieldTexts fields;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const auto name = percentdecoded(pair.substr(0, eq));
    const auto value =
        percentdecoded(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!name || !value)
      return apierror(400, "the query " + batchshownvalue(pair) +
                               " has a % not followed by two hexadecimal digits");
    fields.emplace_back(std::move(*name), std::move(*value));
  }
  return fields;
}

std::variant<FieldTexts, ApiError> parsejsonfields(std::string_view text) {
  const nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
  if (body.is_discarded() || !body.is_object())
    return apierror(400, "the body is not a JSON object of fields");
  FieldTexts fields;
  for (const auto& [name, value] : body.items()) {
    if (value.is_null()) continue;
    if (value.is_string()) {
      fields.emplace_back(name, value.get<std::string>());
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
      fields.emplace_back(name, value.dump());
    } else if (value.is_number_float()) {
      fields.emplace_back(name, shortest(value.get<double>()));
    } else {
      ApiError e = apierror(400, "is not a string or a number");
      e.field = name;
      e.message = name + ": is not a string or a number";
      return e;
    }
  }
  return fields;
}

std::variant<ScanAnswer, ApiError> answerscan(const FieldTexts& fields, int maxsamples) {
  ScanAnswer answer;
  StarRequest request;
  std::vector<std::string> seen;
  // The text of each field as given, for a refusal that names the value typed ("2.0", not
  // the engine's "2").
  std::vector<std::pair<std::string, std::string>> typed;
  for (const auto& [name, text] : fields) {
    for (const std::string& s : seen)
      if (s == name) {
        ApiError e = apierror(400, "given more than once; give it once");
        e.field = name;
        e.message = batchshownvalue(name) + ": given more than once; give it once";
        return e;
      }
    seen.push_back(name);
    if (name == "format") {
      answer.draws = text == "draws";
      answer.page = text == "page";
      const auto format = answer.draws  ? std::optional(ScanFormat::svg)
                          : answer.page ? std::optional(ScanFormat::json)
                                        : scanformatnamed(text);
      if (!format)
        return apierror(FieldError{"format", batchshownvalue(text),
                                   "is not one of json, csv, table, svg, report, draws, page"});
      answer.format = *format;
      continue;
    }
    if (name == "layout") {
      if (text != "wide" && text != "narrow" && !text.empty())
        return apierror(FieldError{"layout", batchshownvalue(text), "is not one of wide, narrow"});
      answer.narrow = text == "narrow";
      continue;
    }
    if (name == "columns") {
      if (text != "default" && text != "all" && !text.empty())
        return apierror(FieldError{"columns", batchshownvalue(text), "is not one of default, all"});
      answer.allcolumns = text == "all";
      continue;
    }
    const Field* field = find_field(name);
    if (field == nullptr) {
      // With the nearest name, as the command line's options and Python's keywords have it.
      std::vector<std::string> known = {"format", "columns", "layout"};
      for (const Field& f : marivolt::fields()) known.emplace_back(f.name);
      std::optional<std::string> near = nearestname(name, known);
      // A catalogue column's alias (cls, spectral_type) is the field it stands for.
      for (const Field& f : marivolt::fields())
        for (const std::string_view alias : f.aliases)
          if (alias == name) near = std::string(f.name);
      const std::string problem = "is not a field" +
                                  (near ? "; did you mean " + *near + "?" : std::string()) +
                                  " (GET /api/fields lists them)";
      ApiError e = apierror(400, problem);
      e.field = name;
      e.message = batchshownvalue(name) + ": " + problem;
      return e;
    }
    // An empty value is a field left blank: its default, as in a catalogue.
    if (text.empty()) continue;
    const std::string problem = field_refusal(*field, text);
    if (!problem.empty())
      return apierror(FieldError{name, batchshownvalue(text), std::string(problem)});
    set_field(request, *field, text);
    if (field->number != nullptr) typed.emplace_back(name, text);
  }
  // As `scan --columns all` is refused with the table: only CSV and JSON have the columns.
  if (answer.allcolumns &&
      (answer.draws || answer.page ||
       (answer.format != ScanFormat::csv && answer.format != ScanFormat::json)))
    return apierror(FieldError{"columns", "all",
                               "is for format=csv or json only (the table, the report and the "
                               "pictures have their own columns)"});
  const Result<BuiltStar> built = build_star(request);
  if (!built) {
    FieldError error = built.error();
    for (const auto& [name, text] : typed)
      if (error.field == name) error.value = batchshownvalue(text);
    if (error.value.size() > 40 ||
        error.value.find_first_of(std::string_view("\0\r\n\t", 4)) != std::string::npos)
      error.value = batchshownvalue(error.value);
    return apierror(error);
  }
  // The error fields: refused as the star's are, drawn (row 0, as a single scan) when given.
  const auto errorplan = build_errors(request);
  if (!errorplan) {
    FieldError error = errorplan.error();
    for (const auto& [name, text] : typed)
      if (error.field == name) error.value = batchshownvalue(text);
    return apierror(error);
  }
  if (*errorplan && (*errorplan)->settings.samples > maxsamples) {
    const std::string given = std::to_string((*errorplan)->settings.samples);
    return apierror(FieldError{"samples", given,
                               "is more than this server draws for one request (at most " +
                                   std::to_string(maxsamples) + "; see serve --max-samples)"});
  }
  if (answer.narrow && !answer.draws && answer.format != ScanFormat::svg)
    return apierror(FieldError{"layout", "narrow",
                               "is for format=svg or draws only (format=page holds both layouts)"});
  // As `scan --plot-draws` is refused without an error to draw from.
  if (answer.draws && !*errorplan)
    return apierror(
        FieldError{"format", "draws", "needs an error field (" + errorfieldlist() + ")"});
  answer.notes = built->notes;
  answer.starname = built->star.name;
  const ScanResult result = scan(built->star);
  const Zams zams = find_zams(result);
  for (const ScanWarning& w : scan_warnings(result))
    answer.warnings.push_back(w.code + ": " + w.message);
  std::optional<Uncertainty> errors;
  std::vector<Draw> draws;
  if (*errorplan) {
    const DrawPlan plan(built->star, zams, **errorplan);
    draws = draw_all(plan);
    errors = summarize(**errorplan, draws);
  }
  const Uncertainty* bars = errors ? &*errors : nullptr;
  if (answer.page)
    answer.body = pagejson(result, zams, bars, answer.notes);
  else if (answer.draws)
    answer.body = drawsplotsvg(draws, built->star.name,
                               answer.narrow ? DrawsPlotLayout::narrow : DrawsPlotLayout::wide);
  else if (answer.narrow)
    answer.body = scanplotsvg(result, zams, bars, ScanPlotLayout::narrow);
  else
    answer.body = scanoutput(result, zams, answer.format, bars, answer.allcolumns);
  return answer;
}

}  // namespace marivolt::web
