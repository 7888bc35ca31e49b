// The validity warnings of a scan: what the polytrope and its fixed tables were asked about
// but cannot vouch for. Decided here from the star and the steps; the front ends say them.
#include <array>
#include <cmath>

#include "io/format.hpp"
#include "marivolt/scan.hpp"
#include "reference/bolometric.hpp"
#include "reference/type_temperatures.hpp"

namespace marivolt {

namespace {

// The order is tied to the messages array in scan_warnings, which pairs code and message by index.
// A new kind must take the same position in both.
constexpr std::array<ScanWarningKind, 8> kKinds = {{
    {"parallax_nearer_than_proxima",
     "the parallax is larger than Proxima Centauri's 0.7685 arcsec (768.5 mas): no star but the "
     "Sun is nearer, so the value is likely in another unit (milliarcseconds given as "
     "parallax)"},
    {"tycho_v_for_m_type",
     "V comes from Tycho BT and VT through V = VT - 0.090 (BT - VT), which does not hold for M "
     "types"},
    {"teff_outside_tables",
     "the surface temperature lies outside the bolometric-correction or spectral-type table; "
     "the table's end value stands in"},
    {"age_beyond_universe", "the age at some step with an age (PosAge) is above 13.8 Gyr"},
    {"radius_beyond_1000_rsun", "the radius at some step is above 1000 Rsun"},
    {"mass_outside_0.08_150_msun", "the mass at some step lies outside 0.08 to 150 Msun"},
    {"white_dwarf_flag_without_class_vii",
     "the white-dwarf flag is set at some step of a star whose class is not VII (the "
     "classification's regions also take in cool dwarfs)"},
    {"luminosity_limit",
     "a step is brighter than 10^7 Lsun, the limit of a stable star; the scan stopped there"},
}};

// The steps whose model was computed (not stopped by the luminosity limit).
int modelled(const ScanResult& result) {
  // Steps with an undefined model still count here; the total serves as the denominator in the
  // radius, mass and white-dwarf messages.
  int n = 0;
  for (const Step& step : result.steps) n += step.status != StepStatus::luminosity_limit ? 1 : 0;
  return n;
}

// The steps where `value` gives a finite number for which `beyond` holds: how many, and the
// step with the smallest and the largest such value.
struct Beyond {
  // least and most point into the steps of the scan result, so they hold only while that result
  // lives unchanged. Both are null exactly when count is 0.
  int count = 0;
  const Step* least = nullptr;
  const Step* most = nullptr;
};

// value must return an optional double, and beyond takes the plain number. Missing and non-finite
// values are passed over, so an undefined quantity cannot trigger a warning.
template <typename Value, typename Test>
Beyond stepsbeyond(const ScanResult& result, Value value, Test beyond) {
  Beyond b;
  for (const Step& step : result.steps) {
    if (step.status == StepStatus::luminosity_limit) continue;
    const std::optional<double> v = value(step);
    if (!v || !std::isfinite(*v) || !beyond(*v)) continue;
    ++b.count;
    // Dereferencing value(*b.least) is sound because a step is stored only after its value was
    // found present. The strict comparison keeps the first step among equals.
    if (b.least == nullptr || *v < *value(*b.least)) b.least = &step;
    if (b.most == nullptr || *v > *value(*b.most)) b.most = &step;
  }
  return b;
}

// The noun follows the total, not the count: 1 of the 40 steps, but 1 of the 1 step.
std::string stepcount(int count, int of) {
  return format("%d of the %d %s", count, of, of == 1 ? "step" : "steps");
}

// A number for a sentence: whole from 1000 to ten million (6752, 93720), else `digits`
// significant figures (0.0423, 9.55, 2.4e+07).
std::string figures(double v, int digits = 3) {
  const double a = std::fabs(v);
  return a >= 1000 && a < 1e7 ? format("%.0f", v) : format("%.*g", digits, v);
}

// A temperature in kelvin: whole kelvin, or three figures for the absurd ones.
std::string kelvin(double t) {
  return t < 1e7 ? format("%.0f", t) : format("%.3g", t);
}

// Compares with the bolometric table in log10 and with the type table in kelvin, each in the
// table's own scale. A temperature exactly at an end counts as inside.
std::string temperaturewarning(const Star& star) {
  const double t = star.teff_k;
  // A missing, zero or negative temperature has no usable logarithm, so it gives no message here.
  if (!std::isfinite(t) || t <= 0) return {};
  const BolometricSpan bc = bolometric_span();
  // The limits in kelvin are needed only for the sentence; a log limit of 3.5, for instance, would
  // print as 3162 K.
  const double bccool = std::pow(10.0, bc.coolest_log_teff),
               bchot = std::pow(10.0, bc.hottest_log_teff);
  const double logt = std::log10(t);
  const bool outbc = logt < bc.coolest_log_teff || logt > bc.hottest_log_teff;
  const TemperatureSpan types = typetablespan();
  const bool outtypes = t < types.coolest_k || t > types.hottest_k;
  if (!outbc && !outtypes) return {};
  std::string tables;
  if (outbc) tables = format("the bolometric-correction table (%.0f to %.0f K)", bccool, bchot);
  // Appends to what the first table left, so a temperature outside both reads as one list joined
  // by "and".
  if (outtypes)
    tables += format("%sthe spectral-type table (%.0f to %.0f K)", outbc ? " and " : "",
                     types.coolest_k, types.hottest_k);
  return format("The surface temperature of %s K lies outside %s; %s.", kelvin(t).c_str(),
                tables.c_str(),
                outbc && outtypes ? "their end values stand in" : "its end value stands in");
}

// Tests the number as typed, in its own unit, so the limit is scaled by 1000 for milliarcseconds.
// A value of 24.8 given as parallax triggers the message, while 24.8 given as parallax_mas does
// not.
std::string parallaxwarning(const Star& star) {
  const double given = star.distance_given;
  if (star.distance_unit == DistanceUnit::parallax && given > kProximaParallaxArcsec)
    return format(
        "The parallax of %s arcsec is larger than Proxima Centauri's %g arcsec, and no star but "
        "the Sun is nearer: is the value in milliarcseconds? Then give it as parallax_mas.",
        figures(given, 4).c_str(), kProximaParallaxArcsec);
  if (star.distance_unit == DistanceUnit::parallax_mas && given > kProximaParallaxArcsec * 1000)
    return format(
        "The parallax of %s mas is larger than Proxima Centauri's %g mas, and no star but the "
        "Sun is nearer: is the value in milliarcseconds, as parallax_mas takes it?",
        figures(given, 4).c_str(), kProximaParallaxArcsec * 1000);
  return {};
}

// Both conditions are needed: an M star with a V from another source is not affected, nor is a
// Tycho V of another type.
std::string tychowarning(const Star& star) {
  if (star.vmag_from != MagnitudeSource::tycho || star.type.letter != 'M') return {};
  return format(
      "V = %s comes from Tycho BT and VT through V = VT - 0.090 (BT - VT), which does not hold "
      "for an M type (%s).",
      figures(star.vmag_used, 4).c_str(), spectral_type_name(star.type).c_str());
}

// Counts its own denominator, the ok steps with a positive age, because a share of all steps would
// include ones that have no age to judge.
std::string agewarning(const ScanResult& result) {
  int aged = 0;
  for (const Step& step : result.steps)
    aged += step.status == StepStatus::ok && step.positive_age() ? 1 : 0;
  const Beyond b = stepsbeyond(
      result,
      [](const Step& s) -> std::optional<double> {
        // Must match the condition that builds aged above, otherwise the count could exceed its
        // total.
        if (s.status != StepStatus::ok || !s.positive_age()) return std::nullopt;
        return s.core.age_yr;
      },
      [](double age) { return age > kUniverseAgeYr; });
  if (b.count == 0) return {};
  // b.most is non-null here because the count is above zero.
  return format(
      "The age is above the %.1f Gyr of the universe at %d of the %d %s with an age "
      "(PosAge), up to %s Gyr (at %s ly).",
      kUniverseAgeYr / 1e9, b.count, aged, aged == 1 ? "step" : "steps",
      figures(b.most->core.age_yr / 1e9).c_str(), figures(b.most->distance_ly, 4).c_str());
}

// of is the total from modelled(), passed in so that this message and the mass one share a
// denominator.
std::string radiuswarning(const ScanResult& result, int of) {
  const Beyond b = stepsbeyond(
      result, [](const Step& s) -> std::optional<double> { return s.model.radius_rsun; },
      [](double r) { return r > kLargestRadiusRsun; });
  if (b.count == 0) return {};
  return format("The radius is above %.0f Rsun at %s, up to %s Rsun (at %s ly).",
                kLargestRadiusRsun, stepcount(b.count, of).c_str(),
                figures(b.most->model.radius_rsun, 4).c_str(),
                figures(b.most->distance_ly, 4).c_str());
}

std::string masswarning(const ScanResult& result, int of) {
  const Beyond b = stepsbeyond(
      result, [](const Step& s) -> std::optional<double> { return s.model.mass_msun; },
      [](double m) { return m < kLightestMassMsun || m > kHeaviestMassMsun; });
  if (b.count == 0) return {};
  const double least = b.least->model.mass_msun, most = b.most->model.mass_msun;
  // A single step outside, or several of equal mass, prints one figure instead of a range with
  // equal ends.
  const std::string masses =
      least == most ? format("%.3g Msun", least) : format("%.3g to %.3g Msun", least, most);
  return format("The mass lies outside %g to %g Msun at %s (%s).", kLightestMassMsun,
                kHeaviestMassMsun, stepcount(b.count, of).c_str(), masses.c_str());
}

std::string whitedwarfwarning(const ScanResult& result, int of) {
  // For class VII the flag is what one expects, so no step needs checking.
  if (result.star.luminosity_class == LuminosityClass::white_dwarf) return {};
  int count = 0;
  for (const Step& step : result.steps) {
    if (step.status != StepStatus::ok) continue;
    // A step in the white-dwarf region carries one of the two white-dwarf flags.
    if (step.flags.white_dwarf || step.flags.red_white_dwarf) ++count;
  }
  if (count == 0) return {};
  return format(
      "The white-dwarf flag is set at %s of a class %s star, not VII: the "
      "classification's regions also take in cool dwarfs.",
      stepcount(count, of).c_str(), luminosity_class_name(result.star.luminosity_class).c_str());
}

std::string luminositywarning(const ScanResult& result) {
  // The scan ends on the step that crossed the limit, so the last step is the one to quote. The
  // empty check guards back(), which is undefined on an empty vector.
  if (result.end != ScanEnd::luminosity_limit || result.steps.empty()) return {};
  const Step& last = result.steps.back();
  return format(
      "The luminosity of %.3g Lsun at step %d (%s ly) is above the limit of %.3g "
      "Lsun for a stable star; the scan stopped there.",
      last.model.luminosity_lsun, last.index, figures(last.distance_ly, 4).c_str(),
      kLuminosityLimit);
}

}  // namespace

// The span views a constant with static storage, so callers may keep it for the life of the
// program.
std::span<const ScanWarningKind> scan_warning_kinds() {
  return kKinds;
}

std::vector<ScanWarning> scan_warnings(const ScanResult& result) {
  const int of = modelled(result);
  // Each helper returns an empty string when its warning does not apply, which the loop below
  // takes as the signal to skip it. Warnings thus come out in the order of kKinds.
  const std::array<std::string, kKinds.size()> messages = {
      parallaxwarning(result.star),    tychowarning(result.star),
      temperaturewarning(result.star), agewarning(result),
      radiuswarning(result, of),       masswarning(result, of),
      whitedwarfwarning(result, of),   luminositywarning(result),
  };
  std::vector<ScanWarning> warnings;
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (!messages[i].empty()) warnings.push_back({std::string(kKinds[i].code), messages[i]});
  return warnings;
}

}  // namespace marivolt
