#include "render/uncertainty_output.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "io/format.hpp"
#include "marivolt/outputs.hpp"
#include "render/csv_output.hpp"

namespace marivolt {

namespace {

nlohmann::ordered_json numberorjson(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

// The table's rounding: six significant digits.
std::string rounded(double v) {
  if (!std::isfinite(v)) return "-";
  return format("%.6g", v);
}

OutputValue cellof(double v) {
  if (!std::isfinite(v)) return std::monostate{};
  return v;
}

OutputValue cellof(const std::optional<double>& v) {
  return v ? cellof(*v) : OutputValue{};
}

// The percentile p of q where it was asked for; NaN otherwise.
double at(const Uncertainty& u, const QuantitySummary& q, double p) {
  for (std::size_t i = 0; i < u.asked.size(); ++i)
    if (u.asked[i] == p) return q.percentiles[i];
  return NAN;
}

}  // namespace

const char* drawstatusname(DrawStatus status) {
  switch (status) {
    case DrawStatus::dropped:
      return "dropped";
    case DrawStatus::luminosity_limit:
      return "luminosity_limit";
    case DrawStatus::undefined:
      return "model_undefined";
    default:
      return "ok";
  }
}

nlohmann::ordered_json uncertaintyjson(const Uncertainty& u) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["samples"] = u.samples;
  o["dropped"] = u.dropped;
  o["luminosity_limit"] = u.luminosity_limit;
  o["undefined"] = u.undefined;
  o["seed"] = u.seed;
  o["p_past_zams"] = numberorjson(u.p_past_zams);
  o["fraction_white_dwarf"] = numberorjson(u.fraction_white_dwarf);
  o["fraction_red_dwarf"] = numberorjson(u.fraction_red_dwarf);
  o["fraction_red_giant"] = numberorjson(u.fraction_red_giant);
  nlohmann::ordered_json quantities = nlohmann::ordered_json::object();
  for (const QuantitySummary& q : u.quantities) {
    nlohmann::ordered_json one = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < u.asked.size(); ++i)
      one[percentile_key(u.asked[i])] = numberorjson(q.percentiles[i]);
    one["mean"] = numberorjson(q.mean);
    one["std"] = numberorjson(q.std);
    quantities[std::string(q.name)] = std::move(one);
  }
  o["quantities"] = std::move(quantities);
  return o;
}

std::string uncertaintytable(const Uncertainty& u) {
  std::string out = "\n";
  out += format(
      "with errors: %d draws, seed %s; %d dropped (distance or Teff <= 0), %d above the luminosity "
      "limit, %d undefined\n",
      u.samples, std::to_string(u.seed).c_str(), u.dropped, u.luminosity_limit, u.undefined);
  std::vector<std::vector<std::string>> rows = {{"quantity", "median", "16 %", "84 %", "draws"}};
  for (const QuantitySummary& q : u.quantities)
    rows.push_back({std::string(q.name), rounded(at(u, q, 50)), rounded(at(u, q, 16)),
                    rounded(at(u, q, 84)), std::to_string(q.count)});
  std::vector<std::size_t> width(rows.front().size(), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  for (const auto& row : rows) {
    std::string line = "  ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string pad(width[i] - row[i].size(), ' ');
      line += i == 0 ? row[i] + pad : "  " + pad + row[i];
    }
    out += line + "\n";
  }
  out += format("  past the ZAMS (Lnuc/Lobs >= 1): %s of the modelled draws\n",
                rounded(u.p_past_zams).c_str());
  if (const QuantitySummary* z = u.find("zams_distance_ly"); z && z->count > 0)
    out += format("  ZAMS distance %s ly, 16-84 %%: %s to %s ly\n", rounded(at(u, *z, 50)).c_str(),
                  rounded(at(u, *z, 16)).c_str(), rounded(at(u, *z, 84)).c_str());
  else
    out += "  ZAMS distance: none among the draws\n";
  return out;
}

std::string uncertaintycsv(const Uncertainty& u) {
  std::string out = "quantity";
  for (double p : u.asked) out += "," + percentile_key(p);
  out += ",mean,std\n";
  for (const QuantitySummary& q : u.quantities) {
    OutputRow row;
    row.emplace_back("quantity", std::string(q.name));
    for (double p : q.percentiles) row.emplace_back("", cellof(p));
    row.emplace_back("mean", cellof(q.mean));
    row.emplace_back("std", cellof(q.std));
    out += csvrow(row);
  }
  return out;
}

std::string drawscsv(DistanceUnit unit, std::span<const Draw> draws) {
  const bool twin = unit != DistanceUnit::ly;
  std::string out = "draw,distance_ly";
  if (twin) out += ",distance_" + std::string(distance_field_name(unit));
  out +=
      ",vmag,teff_k,status,luminosity_lsun,mass_msun,radius_rsun,central_temperature_k,"
      "central_density_kg_m3,nuclear_ratio,verdict,age_yr,core_lifetime_yr,white_dwarf,"
      "red_dwarf,red_giant,zams_distance_ly";
  if (twin) out += ",zams_distance_" + std::string(distance_field_name(unit));
  out += "\n";
  OutputRow row;
  for (const Draw& d : draws) {
    row.clear();
    const bool ok = d.status == DrawStatus::ok;
    auto value = [ok](double v) { return ok ? cellof(v) : OutputValue{}; };
    auto flag = [ok](bool b) { return ok ? OutputValue{b} : OutputValue{}; };
    row.emplace_back("draw", static_cast<double>(d.index));
    row.emplace_back("distance_ly", cellof(d.distance_ly));
    if (twin) row.emplace_back("distance", cellof(d.distance));
    row.emplace_back("vmag", cellof(d.vmag));
    row.emplace_back("teff_k", cellof(d.teff_k));
    row.emplace_back("status", std::string(drawstatusname(d.status)));
    row.emplace_back("luminosity_lsun", value(d.luminosity_lsun));
    row.emplace_back("mass_msun", value(d.mass_msun));
    row.emplace_back("radius_rsun", value(d.radius_rsun));
    row.emplace_back("central_temperature_k", value(d.central_temperature_k));
    row.emplace_back("central_density_kg_m3", value(d.central_density_kg_m3));
    row.emplace_back("nuclear_ratio", value(d.nuclear_ratio));
    row.emplace_back(
        "verdict",
        ok ? OutputValue{std::string(d.nuclear_ratio < 1 ? "NegAge" : "PosAge")} : OutputValue{});
    row.emplace_back("age_yr", ok ? cellof(d.age_yr) : OutputValue{});
    row.emplace_back("core_lifetime_yr", value(d.core_lifetime_yr));
    row.emplace_back("white_dwarf", flag(d.white_dwarf));
    row.emplace_back("red_dwarf", flag(d.red_dwarf));
    row.emplace_back("red_giant", flag(d.red_giant));
    row.emplace_back("zams_distance_ly", cellof(d.zams_distance_ly));
    if (twin)
      row.emplace_back("zams_distance", d.zams_distance_ly
                                            ? cellof(lightyears_to(unit, *d.zams_distance_ly))
                                            : OutputValue{});
    out += csvrow(row);
  }
  return out;
}

}  // namespace marivolt
