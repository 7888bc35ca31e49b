// The scan for people reading a terminal: a heading with the star as the program understood
// it, one aligned row per step and the ZAMS distance line. Numbers are rounded to six
// significant digits here; the CSV and JSON writers carry the full values.
#pragma once

#include <string>

#include "marivolt/scan.hpp"

namespace marivolt {

std::string scantable(const ScanResult& result, const Zams& zams);

}  // namespace marivolt
