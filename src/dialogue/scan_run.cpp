#include "dialogue/scan_run.hpp"

#include "console/program_exit.hpp"
#include "dialogue/bolometric_probe.hpp"
#include "render/scan_text.hpp"

namespace marivolt {

void processmsmodels(EntryState& s, Console& console, Report& report) {
  ScanRecord record;
  processmsmodels(s, console, report, record);
}

void processmsmodels(EntryState& s, Console& console, Report& report, ScanRecord& record) {
  const ScanResult result =
      detail::scan(starof(s), [&console](double bc, int i) { bcprobe(console, bc, i); });
  record = recordof(result);
  writescanconsole(console, result);
  writescanreport(report, result);
  if (result.end == ScanEnd::luminosity_limit) throw ProgramExit{1};
}

}  // namespace marivolt
