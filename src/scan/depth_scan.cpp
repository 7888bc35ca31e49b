#include "scan/depth_scan.hpp"

#include <array>
#include <cmath>
#include <span>

#include "marivolt/constants.hpp"
#include "scan/core_age.hpp"

namespace marivolt {

namespace {

constexpr double kLyPerParsec = constants::lightyearsperparsec;

bool inbox(const ClassBox& box, double log_teff, double log_luminosity) {
  return box.tlo <= log_teff && log_teff <= box.thi && log_luminosity <= box.ltop;
}

bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool inwhitedwarfregion(double log_luminosity, double msun, double rsun, double log_teff) {
  bool in_white_dwarf_box = rsun < 0.03 && msun >= 0.22;
  for (const ClassBox& box : kWhiteDwarfBoxes)
    if (inbox(box, log_teff, log_luminosity)) in_white_dwarf_box = true;
  return in_white_dwarf_box;
}

}  // namespace

bool in_white_dwarf_region(double lsun, double msun, double rsun, double teff_k) {
  return inwhitedwarfregion(std::log10(lsun), msun, rsun, std::log10(teff_k));
}

Classification classify(double luminosity_lsun, double mass_msun, double radius_rsun,
                        double teff_k) {
  const double log_teff = std::log10(teff_k);
  const double log_luminosity = std::log10(luminosity_lsun);
  const bool in_white_dwarf_box =
      inwhitedwarfregion(log_luminosity, mass_msun, radius_rsun, log_teff);
  const bool in_red_dwarf_box = inbox(kRedDwarfBox, log_teff, log_luminosity);
  const GiantRegion& g = kRedGiantRegion;
  Classification c;
  // A white dwarf in the red-dwarf box is a red white dwarf; the red-dwarf box alone is nothing.
  c.white_dwarf = in_white_dwarf_box && !in_red_dwarf_box;
  c.red_white_dwarf = in_white_dwarf_box && in_red_dwarf_box;
  c.red_dwarf = in_red_dwarf_box;
  c.red_giant =
      g.llo < log_luminosity && log_luminosity < g.lhi && g.tlo < log_teff && log_teff < g.thi;
  return c;
}

namespace {

// A step up to its model: where it lies, and the model, stopped at the luminosity limit.
Step modelstep(const Polytrope& polytrope, const Star& star, int index, double r,
               const TemperatureTerms& terms, const Kernels& kernels,
               ModelDetail detail = ModelDetail::all) {
  Step step;
  step.index = index;
  step.distance_ly = r;
  step.percent_from_nominal = (r - star.distance_ly) / star.distance_ly * 100;
  step.parallax_error_arcsec = kLyPerParsec / star.distance_ly - kLyPerParsec / r;
  step.model = starmodelwith(polytrope, star, r, terms, kernels.findbeta, detail);
  if (overlimit(step.model)) step.status = StepStatus::luminosity_limit;
  return step;
}

// The rest of a step below the limit, from its nuclear luminosity: flags (not for
// ModelDetail::ratio: they decide nothing else), ratios and core.
void finishstep(const Polytrope& polytrope, const Star& star, Step& step,
                double previous_normalised_x, ModelDetail detail = ModelDetail::all) {
  const StarModel& m = step.model;
  if (detail == ModelDetail::all)
    step.flags = classify(m.luminosity_lsun, m.mass_msun, m.radius_rsun, m.teff_k);
  step.pp_ratio = step.nuclear.pp_lsun / m.luminosity_lsun;
  step.nuclear_ratio = step.nuclear.nuclear_lsun / m.luminosity_lsun;
  step.core = coreage(polytrope, m, star.chemistry, step.nuclear_ratio, previous_normalised_x);
  const CoreAge& c = step.core;
  if (!finite({m.luminosity_lsun, m.mass_msun, m.radius_rsun, m.radius_m, m.mass_kg,
               m.central_density_kg_m3, m.central_pressure_pa, m.beta, m.central_temperature_k,
               step.nuclear_ratio, c.core_mass_kg, c.age_yr, c.core_lifetime_yr}))
    step.status = StepStatus::model_undefined;
}

// One step from its temperature terms: the model, and below the limit the rest.
Step onestep(const Polytrope& polytrope, const Star& star, int index, double r,
             double previous_normalised_x, const TemperatureTerms& terms, const Kernels& kernels,
             ModelDetail detail) {
  Step step = modelstep(polytrope, star, index, r, terms, kernels, detail);
  if (step.status == StepStatus::luminosity_limit) return step;
  step.nuclear = kernels.nuclear(polytrope, step.model, star.chemistry);
  finishstep(polytrope, star, step, previous_normalised_x, detail);
  return step;
}

}  // namespace

Step scanstep(const Polytrope& polytrope, const Star& star, int index, double r,
              double previous_normalised_x, const BolometricProbe& probe, const Kernels& kernels) {
  return onestep(polytrope, star, index, r, previous_normalised_x, temperatureterms(star, probe),
                 kernels, ModelDetail::all);
}

ScanResult scanwith(const Star& star, const BolometricProbe& probe, const Kernels& kernels) {
  const Polytrope& polytrope = polytropeof(star.structure);
  ScanResult result;
  result.star = star;
  result.steps.reserve(kScanSteps);
  // Every model first, up to the first beyond the luminosity limit, which ends the scan. The
  // temperature's terms are the same at every step; a probe sees each step's.
  const TemperatureTerms terms = temperatureterms(star, probe);
  for (int j = 0; j < kScanSteps; ++j) {
    const TemperatureTerms t = probe && j > 0 ? temperatureterms(star, probe) : terms;
    result.steps.push_back(modelstep(polytrope, star, j, step_distance(star, j), t, kernels));
    if (result.steps.back().status == StepStatus::luminosity_limit) {
      result.end = ScanEnd::luminosity_limit;
      break;
    }
  }
  // Then the nuclear luminosities of the models below the limit, the engine's all together.
  const std::size_t modelled =
      result.steps.size() - (result.end == ScanEnd::luminosity_limit ? 1 : 0);
  std::array<StarModel, kScanSteps> models;
  std::array<Nuclear, kScanSteps> nuclear;
  for (std::size_t j = 0; j < modelled; ++j) models[j] = result.steps[j].model;
  if (kernels.nuclear == kEngineKernels.nuclear) {
    nuclearluminosities(polytrope, std::span(models).first(modelled), star.chemistry,
                        std::span(nuclear).first(modelled));
  } else {
    for (std::size_t j = 0; j < modelled; ++j)
      nuclear[j] = kernels.nuclear(polytrope, models[j], star.chemistry);
  }
  // The core of each step takes the X of the step before.
  double previous_normalised_x = 0.0;
  for (std::size_t j = 0; j < modelled; ++j) {
    Step& step = result.steps[j];
    step.nuclear = nuclear[j];
    finishstep(polytrope, star, step, previous_normalised_x);
    previous_normalised_x = step.core.normalised_x;
  }
  return result;
}

double step_distance(const Star& star, int j) {
  // From the far end inwards: step 10 is the nominal distance, step 19 one step short of the
  // near end of the range.
  const double deltad = star.distance_ly / 200;
  return star.distance_ly + (kScanSteps * deltad * star.range_scale) / 2 -
         j * deltad * star.range_scale;
}

ScanResult scan(const Star& star) {
  return scanwith(star, {}, kEngineKernels);
}

ScanResult detail::scan(const Star& star, const BolometricProbe& probe) {
  return scanwith(star, probe, kEngineKernels);
}

Step model_at(const Star& star, double distance) {
  return scanstep(polytropeof(star.structure), star, -1, distance, 0.0, {});
}

DistanceModels::DistanceModels(const Star& star)
    : star_(star), polytrope_(polytropeof(star.structure)), terms_(temperatureterms(star)) {}

Step DistanceModels::at(double distance) const {
  return onestep(polytrope_, star_, -1, distance, 0.0, terms_, kEngineKernels, ModelDetail::all);
}

Step DistanceModels::ratioat(double distance) const {
  return onestep(polytrope_, star_, -1, distance, 0.0, terms_, kEngineKernels, ModelDetail::ratio);
}

bool ScanResult::undefined() const {
  for (const Step& step : steps)
    if (step.status == StepStatus::model_undefined) return true;
  return false;
}

}  // namespace marivolt
