// The scan as the interactive program shows it: the console lines and the report file
// "marivolt.txt", rendered from a finished scan result. The same text, byte for byte, that the
// dialogue has always printed while it computed.
#pragma once

#include <string>

#include "console/console.hpp"
#include "console/report.hpp"
#include "marivolt/scan.hpp"

namespace marivolt {

// The console lines: headers, one line per step; for a scan stopped by the luminosity limit,
// the lines up to that step and then the error explanation.
void writescanconsole(Console& console, const ScanResult& result);
// Only the luminosity-limit explanation ("!Error!" ... "-> EXIT MARIVOLT."), for the command
// line's standard error. Prints nothing for a complete scan.
void writeluminosityerror(Console& console, const ScanResult& result);
// The report in the marivolt.txt layout; a stopped scan ends after the first lines of the
// stopping step, as the file the program leaves behind does.
void writescanreport(Report& report, const ScanResult& result);
// The report as text.
std::string scanreporttext(const ScanResult& result);

}  // namespace marivolt
