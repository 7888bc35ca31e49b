// A scan's steps as Python sees them: one numpy array per output column of `scan` (float64
// with NaN where a value is undefined, bool for the flags, str objects or None for the
// verdict), and one step as a dict of plain Python values.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "marivolt/scan.hpp"

namespace marivolt::python {

// The steps a front end shows: every step of a complete scan; none of a scan that the
// luminosity limit stopped (its stopping step has no model to show).
std::vector<const Step*> shownsteps(const ScanResult& result);

// {column: array} for the steps, in the column order of `scan`'s CSV (without its "name"):
// the star's distance twin, and with `all` every column of --columns all. "step" is int64;
// flags are False where the step is undefined (see definedarray); age_yr NaN for NegAge.
pybind11::dict steparrays(const std::vector<const Step*>& steps, const Star& star, bool all);
// True for each step whose model is defined (status ok).
pybind11::object definedarray(const std::vector<const Step*>& steps);

// {column: value} for one step (float, bool, str or None), plus "status".
pybind11::dict stepdict(const Step& step, const Star& star);

// "ok", "luminosity_limit" or "model_undefined".
const char* stepstatusname(StepStatus status);
const char* scanstatusname(const ScanResult& result);

}  // namespace marivolt::python
