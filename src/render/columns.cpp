#include "render/columns.hpp"

#include <cmath>

#include "marivolt/uncertainty.hpp"

namespace marivolt {

namespace {

Cell number(double v) {
  if (!std::isfinite(v)) return std::monostate{};
  return v;
}

}  // namespace

const std::vector<std::string_view>& stepcolumns() {
  static const std::vector<std::string_view> columns = {
      "step",
      "distance_ly",
      "luminosity_lsun",
      "mass_msun",
      "radius_rsun",
      "central_temperature_k",
      "central_density_kg_m3",
      "nuclear_ratio",
      "verdict",
      "age_yr",
      "core_lifetime_yr",
      "white_dwarf",
      "red_dwarf",
      "red_giant",
  };
  return columns;
}

namespace {

// The default columns of one step, after "step" and "distance_ly" (and its twin).
void stepvalues(Fields& f, const Step& step) {
  const bool ok = step.status == StepStatus::ok;
  auto value = [ok](double v) { return ok ? number(v) : Cell{}; };
  f.emplace_back("luminosity_lsun", value(step.model.luminosity_lsun));
  f.emplace_back("mass_msun", value(step.model.mass_msun));
  f.emplace_back("radius_rsun", value(step.model.radius_rsun));
  f.emplace_back("central_temperature_k", value(step.model.central_temperature_k));
  f.emplace_back("central_density_kg_m3", value(step.model.central_density_kg_m3));
  f.emplace_back("nuclear_ratio", value(step.nuclear_ratio));
  f.emplace_back("verdict",
                 ok ? Cell{std::string(step.positive_age() ? "PosAge" : "NegAge")} : Cell{});
  // A NegAge step has no age: the core's figure there is not one.
  f.emplace_back("age_yr", step.positive_age() ? value(step.core.age_yr) : Cell{});
  f.emplace_back("core_lifetime_yr", value(step.core.core_lifetime_yr));
  f.emplace_back("white_dwarf", ok ? Cell{step.flags.white_dwarf} : Cell{});
  f.emplace_back("red_dwarf", ok ? Cell{step.flags.red_dwarf_region} : Cell{});
  f.emplace_back("red_giant", ok ? Cell{step.flags.red_giant} : Cell{});
}

// The columns of --columns all, as the report prints them for a step.
void allvalues(Fields& f, const Step& step) {
  const bool ok = step.status == StepStatus::ok;
  auto value = [ok](double v) { return ok ? number(v) : Cell{}; };
  const StarModel& m = step.model;
  const Nuclear& n = step.nuclear;
  const CoreAge& c = step.core;
  f.emplace_back("percent_from_nominal", number(step.percent_from_nominal));
  f.emplace_back("parallax_error_arcsec", number(step.parallax_error_arcsec));
  f.emplace_back("bolometric_correction", value(m.bolometric_correction));
  f.emplace_back("absolute_vmag", value(m.absolute_vmag));
  f.emplace_back("absolute_bolometric", value(m.absolute_bolometric));
  f.emplace_back("luminosity_no_bc_lsun", value(m.luminosity_no_bc_lsun));
  f.emplace_back("mass_low_msun", value(m.mass_low_msun));
  f.emplace_back("mass_high_msun", value(m.mass_high_msun));
  f.emplace_back("mass_no_bc_msun", value(m.mass_no_bc_msun));
  f.emplace_back("mass_low_no_bc_msun", value(m.mass_low_no_bc_msun));
  f.emplace_back("mass_high_no_bc_msun", value(m.mass_high_no_bc_msun));
  f.emplace_back("radius_no_bc_rsun", value(m.radius_no_bc_rsun));
  f.emplace_back("lifetime_yr", value(m.lifetime_yr));
  f.emplace_back("radius_m", value(m.radius_m));
  f.emplace_back("mass_kg", value(m.mass_kg));
  f.emplace_back("mean_density_kg_m3", value(m.mean_density_kg_m3));
  f.emplace_back("central_pressure_pa", value(m.central_pressure_pa));
  f.emplace_back("beta", value(m.beta));
  f.emplace_back("radiation_fraction", value(m.radiation_fraction));
  f.emplace_back("gas_pressure_pa", value(m.gas_pressure_pa));
  f.emplace_back("radiation_pressure_pa", value(m.radiation_pressure_pa));
  f.emplace_back("radiation_gas_ratio", value(m.radiation_gas_ratio));
  f.emplace_back("eddington_fbeta", value(m.eddington_fbeta));
  f.emplace_back("central_radiation_pressure_pa", value(m.central_radiation_pressure_pa));
  f.emplace_back("binding_energy_j", value(m.binding_energy_j));
  f.emplace_back("pp_lsun", value(n.pp_lsun));
  f.emplace_back("cno_lsun", value(n.cno_lsun));
  f.emplace_back("triple_alpha_lsun", value(n.triple_alpha_lsun));
  f.emplace_back("hydrogen_lsun", value(n.hydrogen_lsun));
  f.emplace_back("nuclear_lsun", value(n.total_lsun));
  f.emplace_back("pp_ratio", value(step.pp_ratio));
  f.emplace_back("core_radius_rsun", value(c.core_radius_rsun));
  f.emplace_back("core_radius_fraction", value(c.core_radius_fraction));
  f.emplace_back("hydrogen_burnt", value(c.hydrogen_burnt));
  f.emplace_back("core_mass_kg", value(c.core_mass_kg));
  f.emplace_back("core_mass_msun", value(c.core_mass_msun));
  f.emplace_back("core_mass_fraction", value(c.core_mass_fraction));
  f.emplace_back("core_x", value(c.core_x));
  f.emplace_back("core_y", value(c.core_y));
  f.emplace_back("core_mu", value(c.core_mu));
}

}  // namespace

Fields stepfields(const Step& step) {
  Fields f;
  f.reserve(14);
  f.emplace_back("step", static_cast<double>(step.index));
  f.emplace_back("distance_ly", number(step.distance_ly));
  stepvalues(f, step);
  return f;
}

Fields stepfields(const Step& step, const Star& star, bool all) {
  Fields f;
  f.reserve(64);
  f.emplace_back("step", static_cast<double>(step.index));
  f.emplace_back("distance_ly", number(step.distance_ly));
  if (star.distance_unit != DistanceUnit::ly)
    f.emplace_back(distancetwinname(star.distance_unit),
                   number(distanceasgiven(star, step.distance_ly)));
  stepvalues(f, step);
  if (all) allvalues(f, step);
  return f;
}

const std::vector<std::string_view>& allstepcolumns() {
  static const std::vector<std::string_view> columns = [] {
    Fields f;
    allvalues(f, Step{});
    std::vector<std::string_view> names;
    for (const auto& [name, cell] : f) names.push_back(name);
    return names;
  }();
  return columns;
}

StepColumns stepcolumnsof(const Star& star, bool all) {
  return StepColumns{star.distance_unit, all};
}

std::vector<std::string_view> stepcolumns(const StepColumns& columns) {
  std::vector<std::string_view> names = stepcolumns();
  if (columns.unit != DistanceUnit::ly)
    names.insert(names.begin() + 2, distancetwinname(columns.unit));
  if (columns.all) names.insert(names.end(), allstepcolumns().begin(), allstepcolumns().end());
  return names;
}

std::string_view distancetwinname(DistanceUnit unit) {
  switch (unit) {
    case DistanceUnit::pc:
      return "distance_pc";
    case DistanceUnit::parallax:
      return "distance_parallax";
    case DistanceUnit::parallax_mas:
      return "distance_parallax_mas";
    case DistanceUnit::au:
      return "distance_au";
    case DistanceUnit::ly:
      break;
  }
  return {};
}

std::string_view zamstwinname(DistanceUnit unit) {
  switch (unit) {
    case DistanceUnit::pc:
      return "zams_distance_pc";
    case DistanceUnit::parallax:
      return "zams_distance_parallax";
    case DistanceUnit::parallax_mas:
      return "zams_distance_parallax_mas";
    case DistanceUnit::au:
      return "zams_distance_au";
    case DistanceUnit::ly:
      break;
  }
  return {};
}

double distanceasgiven(const Star& star, double lightyears) {
  if (star.distance_unit == DistanceUnit::ly) return lightyears;
  if (lightyears == star.distance_ly && star.distance_given > 0) return star.distance_given;
  return lightyearsto(star.distance_unit, lightyears);
}

const std::vector<std::string_view>& starcolumns() {
  static const std::vector<std::string_view> columns = {
      "name", "distance_ly", "range_percent", "structure", "vmag", "vmag_used", "vmag_from", "av",
      "type", "class",       "teff_k",        "x",         "y",    "z",         "mu",        "cno",
  };
  return columns;
}

Fields starfields(const Star& star) {
  Fields f;
  f.reserve(17);
  f.emplace_back("name", star.name);
  f.emplace_back("distance_ly", number(star.distance_ly));
  if (star.distance_unit != DistanceUnit::ly)
    f.emplace_back(distancetwinname(star.distance_unit),
                   number(distanceasgiven(star, star.distance_ly)));
  f.emplace_back("range_percent", number(star.range_percent));
  f.emplace_back("structure", star.structure);
  f.emplace_back("vmag", number(star.vmag));
  f.emplace_back("vmag_used", number(star.vmag_used));
  f.emplace_back("vmag_from", std::string(magnitudesourcename(star.vmag_from)));
  f.emplace_back("av", number(star.av));
  f.emplace_back("type", spectraltypename(star.type));
  f.emplace_back("class", luminosityclassname(star.luminosity_class));
  f.emplace_back("teff_k", number(star.teff_k));
  f.emplace_back("x", number(star.chemistry.x));
  f.emplace_back("y", number(star.chemistry.y));
  f.emplace_back("z", number(star.chemistry.z));
  f.emplace_back("mu", number(star.chemistry.mu));
  f.emplace_back("cno", number(star.chemistry.cno));
  return f;
}

std::string celltext(const Cell& cell) {
  if (const auto* d = std::get_if<double>(&cell)) return shortest(*d);
  if (const auto* b = std::get_if<bool>(&cell)) return *b ? "true" : "false";
  if (const auto* s = std::get_if<std::string>(&cell)) return *s;
  if (const auto* k = std::get_if<std::int64_t>(&cell)) return std::to_string(*k);
  return {};
}

}  // namespace marivolt
