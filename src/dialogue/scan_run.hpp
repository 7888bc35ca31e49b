// The depth scan as the dialogue runs it: the star it entered scanned by the engine, the scan's
// console lines and report written, and the luminosity limit ending the program.
#pragma once

#include "console/console.hpp"
#include "console/report.hpp"
#include "dialogue/entry_state.hpp"
#include "marivolt/scan.hpp"
#include "render/summary.hpp"

namespace marivolt {

// Scans the star in `s`, writes the console lines and the report. A scan stopped by the
// luminosity limit has written its lines and the explanation when this throws ProgramExit{1}.
void processmsmodels(EntryState& s, Console& console, Report& report);
// The same, leaving what the summary keeps of every step in `record`.
void processmsmodels(EntryState& s, Console& console, Report& report, ScanRecord& record);

}  // namespace marivolt
