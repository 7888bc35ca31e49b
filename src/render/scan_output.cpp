/*
 * Turns a format name into an enum value and one finished scan into text in that format. Each case
 * hands the result to its own writer and returns the string; the table case leaves the switch and
 * is built below it. Error bars change the JSON, plot and table, while CSV and report ignore them.
 */
#include "render/scan_output.hpp"

#include "render/csv_output.hpp"
#include "render/json_output.hpp"
#include "render/scan_plot.hpp"
#include "render/scan_text.hpp"
#include "render/table.hpp"
#include "render/uncertainty_output.hpp"

namespace marivolt {

std::optional<ScanFormat> scanformatnamed(std::string_view name) {
  if (name == "table") return ScanFormat::table;
  if (name == "csv") return ScanFormat::csv;
  if (name == "json") return ScanFormat::json;
  if (name == "svg") return ScanFormat::svg;
  if (name == "report") return ScanFormat::report;
  return std::nullopt;
}

std::string scanoutput(const ScanResult& result, const Zams& zams, ScanFormat format,
                       const Uncertainty* errors, bool allcolumns) {
  switch (format) {
    case ScanFormat::csv:
      return scancsv(result, allcolumns);
    case ScanFormat::json: {
      if (!errors) return scanjsontext(result, zams, allcolumns);
      nlohmann::ordered_json json = scanjson(result, zams, allcolumns);
      // The ordered object keeps insertion order, so status and warnings are taken out and added
      // again to land after uncertainty. Moving warnings must come before the erase that drops its
      // key.
      nlohmann::ordered_json warnings = std::move(json["warnings"]);
      json.erase("status");
      json.erase("warnings");
      json["uncertainty"] = uncertaintyjson(*errors);
      json["status"] = scanstatus(result);
      json["warnings"] = std::move(warnings);
      // Invalid UTF-8, say in a star name, is replaced instead of making dump throw.
      return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
    case ScanFormat::svg:
      return scanplotsvg(result, zams, errors);
    case ScanFormat::report:
      return scanreporttext(result);
    case ScanFormat::table:
      break;
  }
  if (errors) return scantable(result, zams) + uncertaintytable(*errors);
  return scantable(result, zams);
}

}  // namespace marivolt
