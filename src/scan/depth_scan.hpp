// The depth scan: the star at twenty distances around the nominal one, with the model, the
// nuclear luminosity, the ratio and its verdict, the classification and the core analysis of
// each step, the console lines and the complete report.
#pragma once

#include "io/console.hpp"
#include "io/report.hpp"
#include "scan/summary.hpp"
#include "state/model_state.hpp"

namespace marivolt {

struct Classification {
  int wdwarfflag = 0;
  int reddwarf = 0;
  int redgiant = 0;
};

// White dwarf, red dwarf and red giant flags from L/Lsun, M/Msun, R/Rsun and T (K).
Classification classify(double lratio, double mratiobest, double rratio, double tsurface);

// The step's report lines after the nuclear luminosity: distance, ratio Lnuc/Lobserved with
// its age verdict (a ratio of exactly 1 is a positive age) and the classification lines.
void writestepverdict(Report& report, int j, double distance, double nucstarratio, double errorsec,
                      double lightyears, const Classification& flags);
// The step's line on the console.
void writestepconsole(Console& console, int j, double r, double ratio, double errorsec,
                      const Classification& flags);

// Runs the scan for the star in `s`, writing to the open `report`. May throw ProgramExit
// (luminosity limit) or EndOfInput (the correction probe found no answer).
void processmsmodels(ModelState& s, Console& console, Report& report);
// The same, leaving what the scan kept of every step in `record` (filled up to the step that
// ended the scan, when one did).
void processmsmodels(ModelState& s, Console& console, Report& report, ScanRecord& record);

}  // namespace marivolt
