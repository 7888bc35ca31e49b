/*
 * Turns the quoted errors of one star's measurements into a Monte Carlo spread of its modelled
 * quantities. build_errors reads a request into an ErrorPlan, a DrawPlan built from that plan and
 * the nominal star perturbs the inputs for each draw and models the result, and summarize reduces
 * the draws to means, deviations, percentiles and flag fractions. Random numbers come from a
 * counter-based generator keyed by seed and row, so a draw depends on its index and not on the
 * draws made before it. The DrawPlan constructor first measures how the zero-age crossing moves,
 * which lets each draw solve for its own crossing from a close guess instead of a full scan.
 */
#include "marivolt/uncertainty.hpp"

#include <Random123/philox.h>

#include <Random123/uniform.hpp>
#include <algorithm>
#include <boost/math/special_functions/erf.hpp>
#include <cmath>
#include <string>

#include "engine/zams_warm.hpp"
#include "marivolt/constants.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/outputs.hpp"
#include "scan/depth_scan.hpp"

namespace marivolt {

std::string_view distance_field_name(DistanceUnit unit) {
  return distance_field(unit).name;
}

Result<double> lightyears_from(DistanceUnit unit, double value) {
  return distance_field(unit).lightyears(value);
}

double lightyears_to(DistanceUnit unit, double lightyears) {
  return distance_field(unit).from_lightyears(lightyears);
}

bool has_error_fields(const StarRequest& r) {
  for (const Field& f : fields())
    if (f.group == FieldGroup::errors && has_field(r, f)) return true;
  return false;
}

// Has three outcomes: an error when a rule or bound is broken, an empty optional when the request
// holds no error field, and otherwise a filled plan. Callers must tell the empty optional from a
// failure.
Result<std::optional<ErrorPlan>> build_errors(const StarRequest& request) {
  if (!has_error_fields(request)) return std::optional<ErrorPlan>{};
  // Each error with its value, the draws' settings with an error: the table's rules.
  if (const std::optional<FieldRuleBreach> breach = check_field_rules(request, FieldRules::errors))
    return field_rule_error(*breach, request);
  // Bounds are checked before the plan is filled, so the loops below can dereference the numbers
  // without testing them again.
  for (const Field& f : fields()) {
    if (f.group != FieldGroup::errors || !has_field(request, f)) continue;
    const Result<double> value = bounded_field(request, f);
    if (!value) return value.error();
  }

  ErrorPlan plan;
  // The distance stays in the unit it was given in, because its error is quoted in that unit;
  // draw() converts to light years only after perturbing it.
  for (const Field* d : distance_fields()) {
    if (!has_field(request, *d)) continue;
    plan.errors.unit = *d->distance_unit;
    plan.errors.distance = *(request.*d->number);
  }
  const StarRequest& star = request;
  // One Gaia field is enough to choose Gaia over Tycho, and one Tycho field to choose Tycho over a
  // plain V. A missing partner reads as 0.
  if (star.gmag || star.bp_rp) {
    plan.errors.from = MagnitudeSource::gaia;
    plan.errors.magnitude = star.gmag.value_or(0.0);
    plan.errors.colour = star.bp_rp.value_or(0.0);
  } else if (star.btmag || star.vtmag) {
    plan.errors.from = MagnitudeSource::tycho;
    plan.errors.magnitude = star.vtmag.value_or(0.0);
    // For Tycho the colour slot holds BT itself, not a colour index; drawn_vmag passes it on as
    // the first argument of vmag_from_tycho.
    plan.errors.colour = star.btmag.value_or(0.0);
  } else {
    plan.errors.magnitude = star.vmag.value_or(0.0);
  }
  plan.errors.av = star.av.value_or(0.0);
  for (const Field& f : fields()) {
    if (f.error_of.empty() || !has_field(request, f)) continue;
    const double error = *(request.*f.number);
    // The first name in error_of must be a known field, since the lookup is dereferenced
    // unchecked. Testing its unit lets one branch serve the error of every distance field.
    if (find_field(f.error_of[0])->distance_unit)
      plan.errors.distance_error = error;
    else if (f.name == "vmag_error" || f.name == "gmag_error" || f.name == "vtmag_error")
      plan.errors.vmag_error = error;  // the error of the magnitude given, whichever it is
    else if (f.name == "bp_rp_error" || f.name == "btmag_error")
      plan.errors.colour_error = error;
    else if (f.name == "av_error")
      plan.errors.av_error = error;
    else if (f.name == "teff_error")
      plan.errors.teff_error = error;
  }
  // Settings missing from the request keep the defaults that ErrorPlan starts with.
  if (request.samples) plan.settings.samples = static_cast<int>(*request.samples);
  if (request.seed) plan.settings.seed = static_cast<std::uint64_t>(*request.seed);
  return std::optional<ErrorPlan>{plan};
}

// p must lie strictly between 0 and 1, as the ends map to infinities. For p = 0.5 the argument is
// 1 and the result 0; for p = 0.8413 the result is about 1.
double normal_quantile(double p) {
  // Phi^-1(p) = -sqrt(2) erfc^-1(2 p); erfc_inv keeps its precision in both tails.
  return -1.4142135623730951 * boost::math::erfc_inv(2 * p);
}

// A pure function of its four arguments: seed and row form the key, draw and word the counter.
// Changing the order of these slots would change the results for a given seed.
std::array<std::uint64_t, 4> draw_bits(std::uint64_t seed, std::uint64_t row, std::uint64_t draw,
                                       std::uint64_t word) {
  const r123::Philox4x64 philox;
  const r123::Philox4x64::ctr_type counter = {{draw, word, 0, 0}};
  const r123::Philox4x64::key_type key = {{seed, row}};
  const r123::Philox4x64::ctr_type bits = philox(counter, key);
  return {bits.v[0], bits.v[1], bits.v[2], bits.v[3]};
}

// Each deviate has its own fixed output word, so giving one measurement an error leaves the
// deviates of the others as they were. u01fixedpt excludes both 0 and 1, which keeps
// normal_quantile finite.
Deviates draw_deviates(std::uint64_t seed, std::uint64_t row, std::uint64_t draw) {
  const std::array<std::uint64_t, 4> bits = draw_bits(seed, row, draw);
  Deviates d;
  d.distance = normal_quantile(r123::u01fixedpt<double>(bits[0]));
  d.vmag = normal_quantile(r123::u01fixedpt<double>(bits[1]));
  d.teff = normal_quantile(r123::u01fixedpt<double>(bits[2]));
  return d;
}

PhotometryDeviates draw_photometry_deviates(std::uint64_t seed, std::uint64_t row,
                                            std::uint64_t draw) {
  // Word 1 selects another block of the same draw, so these deviates do not reuse the bits behind
  // the distance, magnitude and temperature.
  const std::array<std::uint64_t, 4> bits = draw_bits(seed, row, draw, 1);
  PhotometryDeviates d;
  d.av = normal_quantile(r123::u01fixedpt<double>(bits[0]));
  d.colour = normal_quantile(r123::u01fixedpt<double>(bits[1]));
  d.scatter = normal_quantile(r123::u01fixedpt<double>(bits[2]));
  return d;
}

// Interpolates linearly between the two nearest ranks. The input must be ascending and p within 0
// to 100. For {1, 2, 3, 4} and p = 50, h is 1.5, so the result is 2 + 0.5 * (3 - 2) = 2.5.
double percentile(std::span<const double> sorted, double p) {
  const std::size_t n = sorted.size();
  if (n == 0) return NAN;
  const double h = static_cast<double>(n - 1) * (p / 100);
  const double floor = std::floor(h);
  std::size_t lo = static_cast<std::size_t>(floor);
  // Catches p = 100 and a single value, where sorted[lo + 1] would lie past the end.
  if (lo >= n - 1) return sorted[n - 1];
  const double x = sorted[lo], y = sorted[lo + 1];
  return x + (h - floor) * (y - x);
}

// Welford's update: m2 gathers the squared deviations without storing the values or subtracting
// large sums. The second factor must use the mean already updated. Adding 2, 4, 6 gives mean 4 and
// m2 = 0 + 2 + 6 = 8.
void RunningMoments::add(double x) {
  ++count;
  const double delta = x - mean;
  mean += delta / static_cast<double>(count);
  m2 += delta * (x - mean);
}

// Sample deviation with count - 1 as divisor, so 2, 4, 6 give sqrt(8 / 2) = 2. A single value
// reports 0 rather than dividing by zero.
double RunningMoments::std() const {
  if (count == 0) return NAN;
  if (count == 1) return 0.0;
  return std::sqrt(m2 / static_cast<double>(count - 1));
}

namespace {

constexpr double kLn10Over5 = 0.46051701859880914;  // ln 10 / 5: magnitudes to ln distance

// Lets the solver see a failed model as no value, so it does not take the ratio of such a step for
// a real one.
std::optional<double> ratioof(const Step& step) {
  if (step.status != StepStatus::ok) return std::nullopt;
  return step.nuclear_ratio;
}

}  // namespace

DrawPlan::DrawPlan(const Star& star, const Zams& nominalzams, const ErrorPlan& plan)
    : star_(star), nominalzams_(nominalzams), plan_(plan) {
  const MeasurementErrors& e = plan_.errors;
  // With no nominal crossing there is nothing to start from, and with magnitude and temperature
  // fixed the crossing cannot move. A distance error alone does not shift it.
  if (!nominalzams_.distance_ly || (!e.varies_vmag() && e.teff_error == 0)) return;
  // The warm start's slope and how the crossing moves with the temperature, from the nominal
  // star: one model beside its crossing and a solve on each side of its temperature.
  const double a = *nominalzams_.distance_ly;
  const Step beside = DistanceModels(star_).ratioat(a * 1.001);
  ++setupevaluations_;
  // The slope is d ln(ratio) / d ln(distance); a ratio that falls by 0.7% over this 0.1% step
  // gives about -7. Both ratios must be positive for the logarithms.
  if (beside.status == StepStatus::ok && beside.nuclear_ratio > 0 && nominalzams_.ratio_near > 0)
    slope_ = (std::log(beside.nuclear_ratio) - std::log(nominalzams_.ratio_near)) / std::log(1.001);
  // The first test rejects zero and NaN, the second infinities, so the solver receives a finite
  // nonzero slope.
  if (!(slope_ < 0 || slope_ > 0) || !std::isfinite(slope_)) slope_ = -7.0;
  if (e.teff_error > 0) {
    double ends[2] = {0.0, 0.0};
    const double dt[2] = {-e.teff_error, e.teff_error};
    bool both = true;
    for (int i = 0; i < 2 && both; ++i) {
      Star t = star_;
      t.teff_k = star_.teff_k + dt[i];
      // An error as large as the temperature itself would put the lower side at or below 0 K, for
      // example 3000 K with an error of 3500 K. The shift is then not measured.
      if (!(t.teff_k > 0)) {
        both = false;
        break;
      }
      int n = 0;
      const DistanceModels models(t);
      const auto z =
          warmzams([&models](double d) { return ratioof(models.ratioat(d)); }, a, slope_, 40, &n);
      setupevaluations_ += n;
      if (z) ends[i] = z->a;
      both = both && z.has_value();
    }
    // A central difference of ln(distance) per kelvin, spanning twice the error; zams_for
    // multiplies it by the drawn temperature offset.
    if (both) teffshift_ = (std::log(ends[1]) - std::log(ends[0])) / (2 * e.teff_error);
  }
}

std::optional<double> DrawPlan::zams_for(const Star& drawn, double vmagshift, double teffshift,
                                         int& evaluations) const {
  const MeasurementErrors& e = plan_.errors;
  if (!e.varies_vmag() && e.teff_error == 0) return nominalzams_.distance_ly;
  if (nominalzams_.distance_ly) {
    // At a fixed luminosity, a star fainter by dm lies farther by 10^(dm/5), so a shift of 0.1 mag
    // moves the guess out by about 4.7%. The temperature term is added in the same logarithm.
    const double guess =
        *nominalzams_.distance_ly * std::exp(kLn10Over5 * vmagshift + teffshift_ * teffshift);
    int n = 0;
    const DistanceModels models(drawn);
    const auto z =
        warmzams([&models](double d) { return ratioof(models.ratioat(d)); }, guess, slope_, 40, &n);
    // Counted before the test, so the work of a failed warm start is still reported along with
    // that of the full search.
    evaluations += n;
    if (z) return z->a;
  }
  // No crossing to start from, or the warm start lost it: the full search, as for any star.
  const ScanResult result = scan(drawn);
  const Zams z = find_zams(result);
  evaluations += static_cast<int>(result.steps.size()) + z.evaluations;
  return z.distance_ly;
}

double DrawPlan::drawn_vmag(int index, double z) const {
  const MeasurementErrors& e = plan_.errors;
  // A V given as it is, with no extinction drawn: the nominal V and its error alone.
  if (e.from == MagnitudeSource::vmag && e.colour_error == 0 && e.av_error == 0)
    return star_.vmag + e.vmag_error * z;
  const PhotometryDeviates p = draw_photometry_deviates(plan_.settings.seed, plan_.settings.row,
                                                        static_cast<std::uint64_t>(index));
  // The perturbation is applied to the magnitudes as measured and the conversion to V comes after
  // it, so a colour error passes through the colour relation. Extinction is taken off last.
  const double magnitude = e.magnitude + e.vmag_error * z;
  const double colour = e.colour + e.colour_error * p.colour;
  double v = magnitude;
  // The scatter of the Gaia relation is added even when the quoted errors are zero, so Gaia draws
  // vary in V regardless.
  if (e.from == MagnitudeSource::gaia)
    v = vmag_from_gaia(magnitude, colour) + kGaiaScatter * p.scatter;
  if (e.from == MagnitudeSource::tycho) v = vmag_from_tycho(colour, magnitude);
  return v - (e.av + e.av_error * p.av);
}

Draw DrawPlan::draw(int index) const {
  const MeasurementErrors& e = plan_.errors;
  const Deviates z =
      draw_deviates(plan_.settings.seed, plan_.settings.row, static_cast<std::uint64_t>(index));
  Draw out;
  out.index = index;
  out.distance = e.distance + e.distance_error * z.distance;
  out.vmag = drawn_vmag(index, z.vmag);
  out.teff_k = star_.teff_k + e.teff_error * z.teff;
  const Result<double> ly = lightyears_from(e.unit, out.distance);
  // A draw whose distance cannot be converted or whose temperature is not positive is kept with
  // status dropped, so summarize can count it.
  if (!ly || !(out.teff_k > 0)) {
    out.status = DrawStatus::dropped;
    out.distance_ly = ly ? *ly : NAN;
    return out;
  }
  out.distance_ly = *ly;
  Star drawn = star_;
  drawn.vmag = out.vmag;
  drawn.teff_k = out.teff_k;

  const Step step = model_at(drawn, out.distance_ly);
  out.evaluations = 1;
  out.status = step.status == StepStatus::ok                 ? DrawStatus::ok
               : step.status == StepStatus::luminosity_limit ? DrawStatus::luminosity_limit
                                                             : DrawStatus::undefined;
  if (out.status == DrawStatus::ok) {
    out.luminosity_lsun = step.model.luminosity_lsun;
    out.mass_msun = step.model.mass_msun;
    out.radius_rsun = step.model.radius_rsun;
    out.central_temperature_k = step.model.central_temperature_k;
    out.central_density_kg_m3 = step.model.central_density_kg_m3;
    out.nuclear_ratio = step.nuclear_ratio;
    out.core_lifetime_yr = step.core.core_lifetime_yr;
    if (step.positive_age()) out.age_yr = step.core.age_yr;
    out.white_dwarf = step.flags.white_dwarf;
    out.red_dwarf = step.flags.red_dwarf;
    out.red_giant = step.flags.red_giant;
  }
  // Runs for draws over the luminosity limit or undefined as well, since the crossing does not
  // depend on whether the model at the drawn distance succeeded.
  out.zams_distance_ly =
      zams_for(drawn, out.vmag - star_.vmag, out.teff_k - star_.teff_k, out.evaluations);
  return out;
}

std::vector<Draw> draw_all(const DrawPlan& plan) {
  std::vector<Draw> draws;
  draws.reserve(static_cast<std::size_t>(plan.plan().settings.samples));
  for (int i = 0; i < plan.plan().settings.samples; ++i) draws.push_back(plan.draw(i));
  return draws;
}

const std::vector<double>& default_percentiles() {
  static const std::vector<double> p = {2.5, 16, 50, 84, 97.5};
  return p;
}

// Pads the whole part to two digits and replaces the point by an underscore: 2.5 becomes q02_5, 16
// becomes q16 and 97.5 becomes q97_5.
std::string percentile_key(double p) {
  std::string text = shortest(p);
  std::string whole = text, decimals;
  if (const auto dot = text.find('.'); dot != std::string::npos) {
    whole = text.substr(0, dot);
    decimals = text.substr(dot + 1);
  }
  if (whole.size() < 2) whole.insert(0, 2 - whole.size(), '0');
  return "q" + whole + (decimals.empty() ? "" : "_" + decimals);
}

std::vector<std::string_view> quantity_names(DistanceUnit unit) {
  return summarized_quantities(unit);
}

// The order of tests matters. Distances are answered for every draw not dropped, the modelled
// quantities only for ok draws, and distance_ly must be matched before the distance_ prefix that
// it also carries.
std::optional<double> quantity_of(const Draw& draw, std::string_view name, DistanceUnit unit) {
  if (draw.status == DrawStatus::dropped) return std::nullopt;
  if (name.starts_with("zams_distance_")) {
    if (!draw.zams_distance_ly) return std::nullopt;
    return name == "zams_distance_ly" ? *draw.zams_distance_ly
                                      : lightyears_to(unit, *draw.zams_distance_ly);
  }
  if (name == "distance_ly") return draw.distance_ly;
  if (name.starts_with("distance_")) return draw.distance;
  if (draw.status != DrawStatus::ok) return std::nullopt;
  if (name == "luminosity_lsun") return draw.luminosity_lsun;
  if (name == "mass_msun") return draw.mass_msun;
  if (name == "radius_rsun") return draw.radius_rsun;
  if (name == "central_temperature_k") return draw.central_temperature_k;
  if (name == "central_density_kg_m3") return draw.central_density_kg_m3;
  if (name == "nuclear_ratio") return draw.nuclear_ratio;
  if (name == "age_yr") return draw.age_yr;
  return std::nullopt;
}

const QuantitySummary* Uncertainty::find(std::string_view name) const {
  for (const QuantitySummary& q : quantities)
    if (q.name == name) return &q;
  return nullptr;
}

Uncertainty summarize(const ErrorPlan& plan, std::span<const Draw> draws,
                      const std::vector<double>& asked) {
  Uncertainty u;
  u.samples = static_cast<int>(draws.size());
  u.seed = plan.settings.seed;
  u.unit = plan.errors.unit;
  u.asked = asked;
  int modelled = 0, past = 0, wd = 0, rd = 0, rg = 0;
  for (const Draw& d : draws) {
    u.evaluations += d.evaluations;
    switch (d.status) {
      // These continue statements leave the switch and move on to the next draw, so only ok draws
      // reach the tallies below.
      case DrawStatus::dropped:
        ++u.dropped;
        continue;
      case DrawStatus::luminosity_limit:
        ++u.luminosity_limit;
        continue;
      case DrawStatus::undefined:
        ++u.undefined;
        continue;
      case DrawStatus::ok:
        break;
    }
    ++modelled;
    // Written as a negation so that a ratio of exactly 1, or NaN, counts as past.
    past += !(d.nuclear_ratio < 1);
    wd += d.white_dwarf;
    rd += d.red_dwarf;
    rg += d.red_giant;
  }
  // Fractions are taken over the ok draws, not all samples: with 1000 samples of which 800 are ok,
  // 200 flagged draws give 0.25. With no ok draw the result is NAN.
  auto fraction = [modelled](int n) {
    return modelled == 0 ? NAN : static_cast<double>(n) / modelled;
  };
  u.p_past_zams = fraction(past);
  u.fraction_white_dwarf = fraction(wd);
  u.fraction_red_dwarf = fraction(rd);
  u.fraction_red_giant = fraction(rg);

  std::vector<double> values;
  values.reserve(draws.size());
  for (std::string_view name : quantity_names(plan.errors.unit)) {
    QuantitySummary q;
    q.name = name;
    values.clear();
    RunningMoments moments;
    for (const Draw& d : draws) {
      const std::optional<double> v = quantity_of(d, name, u.unit);
      // Leaving out missing and non-finite values keeps the sort well defined, as NaN has no
      // order. The count can therefore differ from one quantity to the next.
      if (!v || !std::isfinite(*v)) continue;
      values.push_back(*v);
      moments.add(*v);
    }
    std::sort(values.begin(), values.end());
    q.count = moments.count;
    for (double p : asked) q.percentiles.push_back(percentile(values, p));
    q.mean = moments.count ? moments.mean : NAN;
    q.std = moments.std();
    u.quantities.push_back(std::move(q));
  }
  return u;
}

}  // namespace marivolt
