#include "dialogue/scan_run.hpp"

#include "dialogue/bolometric_probe.hpp"
#include "io/program_exit.hpp"
#include "render/scan_text.hpp"
#include "scan/depth_scan.hpp"

namespace marivolt {

Star starfromstate(const ModelState& s, int chemistry) {
  Star star;
  star.name = s.sp.starname;
  star.lightyears = s.lightyears;
  star.scanscale = s.scanscale;
  star.percent = s.percent;
  star.structure = s.starform;
  star.vmag = s.visualmag;
  star.spectcode = s.sp.spectcode;
  star.spectnumber = s.sp.spectnumber;
  star.classification = s.sp.classification;
  star.surftemp = s.sp.surftemp;
  star.equiv = s.sp.equiv == 1;
  star.chemistry.preset = chemistry;
  star.chemistry.x = s.chemx;
  star.chemistry.y = s.chemy;
  star.chemistry.z = s.chemz;
  star.chemistry.mu = s.chemmu;
  star.chemistry.cno = s.real_xcno;
  star.chemistry.distribution = s.x;
  return star;
}

void processmsmodels(ModelState& s, Console& console, Report& report) {
  ScanRecord record;
  processmsmodels(s, console, report, record);
}

void processmsmodels(ModelState& s, Console& console, Report& report, ScanRecord& record) {
  record = ScanRecord{};
  // The scan works on a state of its own built from the star; the dialogue's keeps the last
  // step's values, as a scan that ran in it would have left them.
  ModelState work = s;
  const ScanResult result =
      scanstate(work, [&console](double bc, int i) { bcprobe(console, bc, i); });
  s = work;
  for (const Step& step : result.steps) {
    const auto i = static_cast<std::size_t>(step.index);
    record.distance[i] = step.distance;
    record.errorsec[i] = step.errorsec;
    record.nucstarratio[i] = step.ratio;
    record.staroldie[i] = step.core.starage;
    record.lifetimes[i] = step.core.corelifetime;
  }
  writescanconsole(console, result);
  writescanreport(report, result);
  if (result.end == ScanEnd::luminositylimit) throw ProgramExit{1};
}

}  // namespace marivolt
