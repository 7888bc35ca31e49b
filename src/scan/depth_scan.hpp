// The depth scan: the star at twenty distances around the nominal one, with the model, the
// nuclear luminosity, the ratio and its verdict, the classification and the core analysis of
// each step. The engine's scan(), modelat() and stepdistance() live here; the text the
// dialogue prints from a scan is in render/step_text and render/scan_text.
#pragma once

#include "marivolt/scan.hpp"
#include "state/model_state.hpp"

namespace marivolt {

// White dwarf, red dwarf and red giant flags from L/Lsun, M/Msun, R/Rsun and T (K).
Classification classify(double lratio, double mratiobest, double rratio, double tsurface);

// The working state of a scan of `star`: its inputs, the polytrope tables and the composition.
ModelState statefromstar(const Star& star);
// The star in `s`, with the chemistry menu's answer (a preset or kCustomChemistry).
Star starfromstate(const ModelState& s, int chemistry);

// One step of the scan of the star in `s` at r light-years: model, flags, nuclear luminosity,
// ratio and core. Leaves the step's working values in `s`, as the next step expects them.
Step computestep(ModelState& s, int index, double r, const BolometricProbe& probe);

// The scan of the star in `s` (msmodels set to 20), its chemistry named by the menu answer in
// s.chemistry; stops after a step above the luminosity limit.
ScanResult scanstate(ModelState& s, const BolometricProbe& probe);

}  // namespace marivolt
