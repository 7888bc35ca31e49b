// The lines one scan step writes: the model's report lines, the nuclear and verdict lines, the
// core and age lines and the step's console line, and the luminosity-limit explanation.
#pragma once

#include "console/console.hpp"
#include "console/report.hpp"
#include "marivolt/scan.hpp"

namespace marivolt {

// The mass-dependent report lines: the carbon-cycle line (or the bare newline) and the
// pre-supernova verdict, for a mass of mass_msun. On their own because exp() never returns the
// exact thresholds 2 and 6.23 from the model's luminosity formula.
const char* carboncycleline(double mass_msun);
const char* presupernovaline(double mass_msun);

// The model's report lines; for a model above the luminosity limit only the first two.
void writestarmodel(Report& report, const StarModel& st, double structure);
// The explanation of a luminosity above kLuminosityLimit for the star at r light-years with
// visual magnitude m.
void writeluminositylimit(Console& console, const StarModel& st, char spectcode,
                          double spectnumber);

// The step's report lines after the nuclear luminosity: distance, ratio Lnuc/Lobserved with
// its age verdict (a ratio of exactly 1 is a positive age) and the classification lines, for a
// scan around nominal_ly.
void writestepverdict(Report& report, const Step& step, double nominal_ly);
// The step's line on the console.
void writestepconsole(Console& console, const Step& step);

// The core and age lines of a step with ratio Lnuc/Lobserved `ratio`.
struct CoreLines {
  double ratio;
  double hydrogen_lsun;    // Lnuc of pp + CNO
  double luminosity_lsun;  // L/Lsun observed
  Chemistry chemistry;     // the mantle's
};
void writecoreage(Report& report, const CoreAge& core, const CoreLines& in);

}  // namespace marivolt
