// The depth scan as the dialogue runs it: the star it entered scanned by the engine, the scan's
// console lines and report written, and the luminosity limit ending the program.
#pragma once

#include "console/console.hpp"
#include "console/report.hpp"
#include "render/summary.hpp"
#include "scan/depth_scan.hpp"
#include "state/model_state.hpp"

namespace marivolt {

// Scans the star in `s`, writes the console lines and the report. A scan stopped by the
// luminosity limit has written its lines and the explanation when this throws ProgramExit{1}.
// Leaves msmodels at 20 and the step values of the last step in `s`.
void processmsmodels(ModelState& s, Console& console, Report& report);
// The same, leaving what the summary keeps of every step in `record`.
void processmsmodels(ModelState& s, Console& console, Report& report, ScanRecord& record);

}  // namespace marivolt
