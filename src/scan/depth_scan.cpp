#include "scan/depth_scan.hpp"

#include <array>
#include <cmath>

#include "model/star_model.hpp"
#include "nuclear/luminosity.hpp"
#include "reference/polytrope_tables.hpp"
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

ModelState statefromstar(const Star& star) {
  ModelState s;
  initpolytrope(s);
  s.sp.starname = star.name;
  s.sp.spectcode = star.spectcode;
  s.sp.spectnumber = star.spectnumber;
  s.sp.classification = star.classification;
  s.sp.surftemp = star.surftemp;
  s.sp.equiv = star.equiv ? 1 : 0;
  s.lightyears = star.lightyears;
  s.scanscale = star.scanscale;
  s.percent = star.percent;
  s.starform = star.structure;
  s.visualmag = star.vmag;
  s.surfacetemp = star.surftemp;
  s.chemx = star.chemistry.x;
  s.chemy = star.chemistry.y;
  s.chemz = star.chemistry.z;
  s.chemmu = star.chemistry.mu;
  s.real_xcno = star.chemistry.cno;
  s.x = star.chemistry.distribution;
  s.msmodels = 1;
  return s;
}

Step computestep(ModelState& s, int index, double r, const BolometricProbe& probe) {
  Step step;
  step.index = index;
  step.distance = r;
  step.errorsec = kLyPerParsec / s.lightyears - kLyPerParsec / r;
  step.model = computestar(s, r, probe);
  if (overlimit(step.model)) {
    step.status = StepStatus::luminositylimit;
    return step;
  }
  const StarStep& m = step.model;
  step.flags = classify(m.lratio, m.mratiobest, m.rratio, m.tsurface);

  nuclearluminosity(s, 0);
  step.nuclear.pp = s.scclaytonluminosity;
  step.nuclear.cno = s.cnoluminosity;
  step.nuclear.helium = s.heliumluminosity;
  step.nuclear.hydrogen = s.totalhluminosity;
  step.nuclear.total = s.totalluminosity;
  step.ratio = s.totalluminosity / m.lratio;

  step.core = computecoreage(s, step.ratio);
  const CoreAge& c = step.core;
  if (!finite({m.lratio, m.mratiobest, m.rratio, m.rstar, m.mstar, m.densitycentral,
               m.pressurecentral, m.beta, m.tc, step.ratio, c.masscorekg, c.starage,
               c.corelifetime}))
    step.status = StepStatus::undefined;
  return step;
}

ScanResult scanstate(ModelState& s, const BolometricProbe& probe) {
  ScanResult result;
  result.star = starfromstate(s, s.chemistry);
  s.msmodels = kScanSteps;
  result.steps.reserve(kScanSteps);
  for (int j = 0; j < kScanSteps; ++j) {
    result.steps.push_back(computestep(s, j, stepdistance(result.star, j), probe));
    if (result.steps.back().status == StepStatus::luminositylimit) {
      result.end = ScanEnd::luminositylimit;
      break;
    }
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
  ModelState s = statefromstar(star);
  ScanResult result = scanstate(s, probe);
  result.star = star;
  return result;
}

Step modelat(const Star& star, double distance, const BolometricProbe& probe) {
  ModelState s = statefromstar(star);
  return computestep(s, -1, distance, probe);
}

bool ScanResult::undefined() const {
  for (const Step& step : steps)
    if (step.status == StepStatus::undefined) return true;
  return false;
}

}  // namespace marivolt
