#include "scan/depth_scan.hpp"

#include <array>
#include <cmath>

#include "reference/constants.hpp"
#include "scan/core_age.hpp"

namespace marivolt {

namespace {

constexpr double kLyPerParsec = constants::lightyearsperparsec;

bool inbox(const ClassBox& box, double tptr, double logl) {
  return box.tlo <= tptr && tptr <= box.thi && logl <= box.ltop;
}

bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

Classification classify(double lratio, double mratiobest, double rratio, double tsurface) {
  Classification c;
  const double tptr = std::log10(tsurface);
  const double logl = std::log10(lratio);
  if (rratio < 0.03 && mratiobest >= 0.22) c.wdwarfflag = 1;
  for (const ClassBox& box : kWhiteDwarfBoxes)
    if (inbox(box, tptr, logl)) c.wdwarfflag = 1;
  if (inbox(kRedDwarfBox, tptr, logl)) c.reddwarf = 1;
  const GiantRegion& g = kRedGiantRegion;
  if (g.llo < logl && logl < g.lhi && g.tlo < tptr && tptr < g.thi) c.redgiant = 1;
  return c;
}

Step scanstep(const Polytrope& polytrope, const Star& star, int index, double r, double claynormx,
              const BolometricProbe& probe, const Kernels& kernels) {
  Step step;
  step.index = index;
  step.distance = r;
  step.errorsec = kLyPerParsec / star.lightyears - kLyPerParsec / r;
  step.model = starmodel(polytrope, star, r, probe, kernels.findbeta);
  if (overlimit(step.model)) {
    step.status = StepStatus::luminositylimit;
    return step;
  }
  const StarStep& m = step.model;
  step.flags = classify(m.lratio, m.mratiobest, m.rratio, m.tsurface);
  step.nuclear = kernels.nuclear(polytrope, m, star.chemistry);
  step.ratio = step.nuclear.total / m.lratio;
  step.core = coreage(polytrope, m, star.chemistry, step.ratio, claynormx);
  const CoreAge& c = step.core;
  if (!finite({m.lratio, m.mratiobest, m.rratio, m.rstar, m.mstar, m.densitycentral,
               m.pressurecentral, m.beta, m.tc, step.ratio, c.masscorekg, c.starage,
               c.corelifetime}))
    step.status = StepStatus::undefined;
  return step;
}

ScanResult scanwith(const Star& star, const BolometricProbe& probe, const Kernels& kernels) {
  const Polytrope& polytrope = polytropeof(star.structure);
  ScanResult result;
  result.star = star;
  result.steps.reserve(kScanSteps);
  double claynormx = 0.0;
  for (int j = 0; j < kScanSteps; ++j) {
    result.steps.push_back(
        scanstep(polytrope, star, j, stepdistance(star, j), claynormx, probe, kernels));
    const Step& step = result.steps.back();
    if (step.status == StepStatus::luminositylimit) {
      result.end = ScanEnd::luminositylimit;
      break;
    }
    claynormx = step.core.claynormx;
  }
  return result;
}

double stepdistance(const Star& star, int j) {
  // From the far end inwards: step 10 is the nominal distance, step 19 one step short of the
  // near end of the range.
  const double deltad = star.lightyears / 200;
  return star.lightyears + (kScanSteps * deltad * star.scanscale) / 2 - j * deltad * star.scanscale;
}

ScanResult scan(const Star& star, const BolometricProbe& probe) {
  return scanwith(star, probe, kEngineKernels);
}

Step modelat(const Star& star, double distance, const BolometricProbe& probe) {
  return scanstep(polytropeof(star.structure), star, -1, distance, 0.0, probe);
}

bool ScanResult::undefined() const {
  for (const Step& step : steps)
    if (step.status == StepStatus::undefined) return true;
  return false;
}

}  // namespace marivolt
