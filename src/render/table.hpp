// The scan for people reading a terminal: a heading with the star as the program understood
// it, one aligned row per step and the ZAMS distance line. Numbers are rounded to six
// significant digits here; the CSV and JSON writers carry the full values.
#pragma once

#include <string>
#include <vector>

#include "marivolt/scan.hpp"

namespace marivolt {

std::string scantable(const ScanResult& result, const Zams& zams);

// The table's cells as it rounds them, for a writer that lays them out itself (the web page):
// the column headings (the distance's in the unit the star was given in), one row per step
// below the luminosity limit, the lines after the rows (the limit, undefined steps) and the
// ZAMS note in the given unit.
struct ScanTableCells {
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> remarks;
  std::string zams_note;
};
ScanTableCells scantablecells(const ScanResult& result, const Zams& zams);

}  // namespace marivolt
