#include "dialogue/scan_run.hpp"

#include "console/program_exit.hpp"
#include "dialogue/bolometric_probe.hpp"
#include "render/scan_text.hpp"
#include "scan/depth_scan.hpp"

namespace marivolt {

void processmsmodels(ModelState& s, Console& console, Report& report) {
  ScanRecord record;
  processmsmodels(s, console, report, record);
}

void processmsmodels(ModelState& s, Console& console, Report& report, ScanRecord& record) {
  // The scan runs in the dialogue's state, which keeps the last step's values.
  const ScanResult result = scanstate(s, [&console](double bc, int i) { bcprobe(console, bc, i); });
  record = recordof(result);
  writescanconsole(console, result);
  writescanreport(report, result);
  if (result.end == ScanEnd::luminositylimit) throw ProgramExit{1};
}

}  // namespace marivolt
