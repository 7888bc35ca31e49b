// The hydrogen-burning core (hotter than 10^7 K) of the step's model, the hydrogen it must have
// burnt for the nuclear luminosity to match the observed one, the star's age and the maximum
// core lifetime.
#pragma once

#include "io/report.hpp"
#include "state/model_state.hpp"

namespace marivolt {

struct CoreAge {
  double masscorekg = 0.0;
  double starage = 0.0;       // years
  double corelifetime = 0.0;  // years
  double chemmucore = 0.0;
};

// Reads the step's results in `s` and the step's ratio Lnuc/Lobserved; sets rhcore, claynormx
// and delh and writes the step's core and age lines.
CoreAge coreage(ModelState& s, Report& report, double nucstarratio);

}  // namespace marivolt
