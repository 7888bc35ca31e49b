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
  f.emplace_back("distance_ly", number(step.distance));
  const bool ok = step.status == StepStatus::ok;
  auto value = [ok](double v) { return ok ? number(v) : Cell{}; };
  f.emplace_back("luminosity_lsun", value(step.model.lratio));
  f.emplace_back("mass_msun", value(step.model.mratiobest));
  f.emplace_back("radius_rsun", value(step.model.rratio));
  f.emplace_back("central_temperature_k", value(step.model.tc));
  f.emplace_back("central_density_kg_m3", value(step.model.densitycentral));
  f.emplace_back("nuclear_ratio", value(step.ratio));
  f.emplace_back("verdict", ok ? Cell{std::string(step.posage() ? "PosAge" : "NegAge")} : Cell{});
  f.emplace_back("age_yr", value(step.core.starage));
  f.emplace_back("core_lifetime_yr", value(step.core.corelifetime));
  f.emplace_back("white_dwarf", ok ? Cell{step.flags.whitedwarf()} : Cell{});
  f.emplace_back("red_dwarf", ok ? Cell{step.flags.isreddwarf()} : Cell{});
  f.emplace_back("red_giant", ok ? Cell{step.flags.isredgiant()} : Cell{});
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

double polytropeindex(int structure) {
  return polytropeof(structure).index;
}

Fields starfields(const Star& star) {
  Fields f;
  f.reserve(13);
  f.emplace_back("name", star.name);
  f.emplace_back("distance_ly", number(star.lightyears));
  f.emplace_back("range_percent", number(star.percent));
  f.emplace_back("structure", polytropeindex(star.structure));
  f.emplace_back("vmag", number(star.vmag));
  f.emplace_back("type", spectraltypename(star.spectcode, star.spectnumber));
  f.emplace_back("class", luminosityclassname(star.classification));
  f.emplace_back("teff_k", number(star.surftemp));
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
