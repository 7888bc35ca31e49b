// The scan's steps as CSV: a header row of step_columns() and one row per step, numbers in
// shortest round-trip form, an undefined value an empty cell. Lines end in "\n".
#pragma once

#include <string>
#include <string_view>

#include "marivolt/outputs.hpp"
#include "marivolt/scan.hpp"

namespace marivolt {

// One field, quoted (RFC 4180) when it holds a comma, a quote or a line break.
std::string csvfield(std::string_view text);
// The fields of one row joined, with the line end.
std::string csvrow(const OutputRow& fields);
// The header and the rows of every step the scan modelled (a step stopped by the luminosity
// limit has no model and no row): the star's name first, then the step's columns
// (step_columns(step_columns_of(star, all))).
std::string scancsv(const ScanResult& result, bool all = false);

}  // namespace marivolt
