#include "render/scan_output.hpp"

#include "render/csv_output.hpp"
#include "render/json_output.hpp"
#include "render/scan_plot.hpp"
#include "render/scan_text.hpp"
#include "render/table.hpp"

namespace marivolt {

std::optional<ScanFormat> scanformatnamed(std::string_view name) {
  if (name == "table") return ScanFormat::table;
  if (name == "csv") return ScanFormat::csv;
  if (name == "json") return ScanFormat::json;
  if (name == "svg") return ScanFormat::svg;
  if (name == "report") return ScanFormat::report;
  return std::nullopt;
}

std::string scanoutput(const ScanResult& result, const Zams& zams, ScanFormat format) {
  switch (format) {
    case ScanFormat::csv:
      return scancsv(result);
    case ScanFormat::json:
      return scanjsontext(result, zams);
    case ScanFormat::svg:
      return scanplotsvg(result, zams);
    case ScanFormat::report:
      return scanreporttext(result);
    case ScanFormat::table:
      break;
  }
  return scantable(result, zams);
}

}  // namespace marivolt
