#include "render/columns.hpp"

#include <cmath>

#include "reference/polytrope.hpp"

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

Fields stepfields(const Step& step) {
  Fields f;
  f.reserve(14);
  f.emplace_back("step", static_cast<double>(step.index));
  f.emplace_back("distance_ly", number(step.distance_ly));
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
  f.emplace_back("age_yr", value(step.core.age_yr));
  f.emplace_back("core_lifetime_yr", value(step.core.core_lifetime_yr));
  f.emplace_back("white_dwarf", ok ? Cell{step.flags.white_dwarf} : Cell{});
  f.emplace_back("red_dwarf", ok ? Cell{step.flags.red_dwarf} : Cell{});
  f.emplace_back("red_giant", ok ? Cell{step.flags.red_giant} : Cell{});
  return f;
}

const std::vector<std::string_view>& starcolumns() {
  static const std::vector<std::string_view> columns = {
      "name", "distance_ly", "range_percent", "structure", "vmag",
      "type", "class",       "teff_k",        "x",         "y",
      "z",    "mu",          "cno",
  };
  return columns;
}

Fields starfields(const Star& star) {
  Fields f;
  f.reserve(13);
  f.emplace_back("name", star.name);
  f.emplace_back("distance_ly", number(star.distance_ly));
  f.emplace_back("range_percent", number(star.range_percent));
  f.emplace_back("structure", star.structure);
  f.emplace_back("vmag", number(star.vmag));
  f.emplace_back("type", spectraltypename(star.type.letter, star.type.subtype));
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
