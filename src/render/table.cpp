#include "render/table.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "io/format.hpp"
#include "marivolt/constants.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/outputs.hpp"

namespace marivolt {

namespace {

std::string number(double v) {
  return format("%.6g", v);
}

std::string flagsof(const Step& step) {
  std::string text;
  auto add = [&text](const char* flag) {
    if (!text.empty()) text += ", ";
    text += flag;
  };
  if (step.flags.white_dwarf) add("white dwarf");
  if (step.flags.red_dwarf) add("red dwarf");
  if (step.flags.red_giant) add("red giant");
  return text.empty() ? "-" : text;
}

// The distance column's heading and the distance as the star gave it, for people.
const char* distanceheading(DistanceUnit unit) {
  return distance_field(unit).heading.data();
}

// `value` in the unit's words ("parallax 379.21 mas"; "{} pc").
std::string inunit(DistanceUnit unit, const std::string& value) {
  const std::string_view pattern = distance_field(unit).given_as;
  const std::size_t at = pattern.find("{}");
  return std::string(pattern.substr(0, at)) + value + std::string(pattern.substr(at + 2));
}

std::string givendistance(const Star& star) {
  if (star.distance_unit == DistanceUnit::ly) return {};
  return inunit(star.distance_unit, number(distance_as_given(star, star.distance_ly))) + " = ";
}

// The ZAMS note with the distance also in the unit the star was given in: "ZAMS distance
// 7.79 ly = 2.39 pc (outside ...)".
std::string zamsnoteasgiven(const Zams& zams, const Star& star) {
  std::string note = zams_note(zams);
  if (star.distance_unit == DistanceUnit::ly || !zams.distance_ly ||
      !std::isfinite(*zams.distance_ly))
    return note;
  const std::string lead = "ZAMS distance ";
  const std::size_t ly = note.find(" ly", lead.size());
  if (!note.starts_with(lead) || ly == std::string::npos) return note;
  const std::string value = number(distance_as_given(star, *zams.distance_ly));
  const std::string given = inunit(star.distance_unit, value);
  note.insert(ly + 3, " = " + given);
  return note;
}

void heading(std::string& out, const Star& star) {
  const Chemistry& c = star.chemistry;
  const std::string type =
      spectral_type_name(star.type) + " " + luminosity_class_name(star.luminosity_class);
  out += star.name + "\n";
  if (star.distance_unit == DistanceUnit::pc)
    out +=
        format("  distance   %s%s ly, scanned +-%s %% in %d steps\n", givendistance(star).c_str(),
               number(star.distance_ly).c_str(), number(star.range_percent).c_str(), kScanSteps);
  else
    out += format("  distance   %s%s ly = %s pc, scanned +-%s %% in %d steps\n",
                  givendistance(star).c_str(), number(star.distance_ly).c_str(),
                  number(star.distance_ly / constants::lightyearsperparsec).c_str(),
                  number(star.range_percent).c_str(), kScanSteps);
  if (star.type_from_teff)
    out += format("  star       Teff %s K (type %s, its dwarf equivalent)\n",
                  number(star.teff_k).c_str(), type.c_str());
  else
    out += format("  star       type %s, Teff %s K\n", type.c_str(), number(star.teff_k).c_str());
  // The V as given stays as it always read; a V derived or dimmed says where it came from.
  std::string observed = "vmag " + number(star.vmag_used);
  if (star.vmag_from == MagnitudeSource::gaia)
    observed = "V " + number(star.vmag_used) + " from Gaia G, BP-RP";
  if (star.vmag_from == MagnitudeSource::tycho)
    observed = "V " + number(star.vmag_used) + " from Tycho BT, VT";
  if (star.av != 0)
    observed += ", A_V " + number(star.av) + " (the model sees V " + number(star.vmag) + ")";
  out += format("  observed   %s, polytrope n = %s\n", observed.c_str(),
                number(star.structure).c_str());
  out += format("  chemistry  %s: X %s, Y %s, Z %s, mu %s, CNO %s\n",
                chemistry_name(c.preset).c_str(), number(c.x).c_str(), number(c.y).c_str(),
                number(c.z).c_str(), number(c.mu).c_str(), number(c.cno).c_str());
}

using Row = std::vector<std::string>;

// The step quantities the table shows, in its order, headed as the output table heads them (the
// distance in the unit the star was given in); the flags follow them.
constexpr std::string_view kTableColumns[] = {
    "step",          "distance_ly", "luminosity_lsun",
    "mass_msun",     "radius_rsun", "central_temperature_k",
    "nuclear_ratio", "verdict",     "age_yr"};

// Columns after which text is aligned left (verdict and flags); the numbers align right.
bool leftaligned(std::size_t column) {
  return column == 7 || column == 9;
}

void rows(std::string& out, const std::vector<Row>& table) {
  std::vector<std::size_t> width(table.front().size(), 0);
  for (const Row& row : table)
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  for (const Row& row : table) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      const std::string pad(width[i] - row[i].size(), ' ');
      line += leftaligned(i) ? row[i] + pad : pad + row[i];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
}

}  // namespace

ScanTableCells scantablecells(const ScanResult& result, const Zams& zams) {
  ScanTableCells cells;
  const Star& star = result.star;
  auto distance = [&star](double ly) { return number(distance_as_given(star, ly)); };
  for (std::string_view name : kTableColumns)
    cells.head.emplace_back(name == "distance_ly"
                                ? distanceheading(star.distance_unit)
                                : find_output(name, OutputSection::step)->heading);
  // The verdict's flags, joined into one column: not a quantity of its own.
  cells.head.emplace_back("flags");
  const Step* stop = nullptr;
  for (const Step& step : result.steps) {
    if (step.status == StepStatus::luminosity_limit) {
      stop = &step;
      continue;
    }
    if (step.status == StepStatus::model_undefined) {
      cells.rows.push_back({std::to_string(step.index), distance(step.distance_ly), "-", "-", "-",
                            "-", "-", "undefined", "-", "-"});
      continue;
    }
    const StarModel& m = step.model;
    // The age is only meaningful where the nuclear luminosity covers the observed one.
    cells.rows.push_back({std::to_string(step.index), distance(step.distance_ly),
                          number(m.luminosity_lsun), number(m.mass_msun), number(m.radius_rsun),
                          number(m.central_temperature_k), number(step.nuclear_ratio),
                          step.positive_age() ? "PosAge" : "NegAge",
                          step.positive_age() ? number(step.core.age_yr) : "-", flagsof(step)});
  }
  if (stop != nullptr)
    cells.remarks.push_back(
        format("No model: at step %d (%s ly) L/Lsun = %s is above the limit of %s for a "
               "stable star.",
               stop->index, number(stop->distance_ly).c_str(),
               number(stop->model.luminosity_lsun).c_str(), number(kLuminosityLimit).c_str()));
  if (result.undefined())
    cells.remarks.push_back(
        "Undefined: the model at the steps marked undefined is not a finite number.");
  cells.zams_note = zamsnoteasgiven(zams, star);
  return cells;
}

std::string scantable(const ScanResult& result, const Zams& zams) {
  std::string out;
  heading(out, result.star);
  out += "\n";
  const ScanTableCells cells = scantablecells(result, zams);
  if (!cells.rows.empty()) {
    std::vector<Row> table = {cells.head};
    table.insert(table.end(), cells.rows.begin(), cells.rows.end());
    rows(out, table);
  }
  for (const std::string& remark : cells.remarks) out += remark + "\n";
  out += "\n" + cells.zams_note + "\n";
  return out;
}

}  // namespace marivolt
