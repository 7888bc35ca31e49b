// The scan in each of the forms `marivolt scan` writes: the table, CSV or JSON of its --format,
// the --plot picture and the --report text. One switch, so the command and the web server give
// the same bytes for the same star.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "marivolt/scan.hpp"
#include "marivolt/uncertainty.hpp"

namespace marivolt {

enum class ScanFormat { table, csv, json, svg, report };

// "table", "csv", "json", "svg", "report"; nullopt for any other name.
std::optional<ScanFormat> scanformatnamed(std::string_view name);
// With `errors` (the error bars of a star given with errors): the table's block "with errors",
// the JSON's "uncertainty" object before "status", and the picture's bands. With
// `allcolumns` the CSV and JSON steps have every column of --columns all.
std::string scanoutput(const ScanResult& result, const Zams& zams, ScanFormat format,
                       const Uncertainty* errors = nullptr, bool allcolumns = false);

}  // namespace marivolt
