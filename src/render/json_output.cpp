#include "render/json_output.hpp"

#include <cmath>
#include <variant>

namespace marivolt {

const char* scanstatus(const ScanResult& result) {
  if (result.end == ScanEnd::luminosity_limit) return "luminosity_limit";
  if (result.undefined()) return "model_undefined";
  return "ok";
}

nlohmann::ordered_json jsonobject(const OutputRow& fields) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, cell] : fields) {
    nlohmann::ordered_json& value = object[std::string(key)];
    if (const auto* d = std::get_if<double>(&cell)) {
      if (key == "step")
        value = static_cast<int>(*d);
      else if (std::isfinite(*d))
        value = *d;
    } else if (const auto* b = std::get_if<bool>(&cell)) {
      value = *b;
    } else if (const auto* s = std::get_if<std::string>(&cell)) {
      value = *s;
    } else if (const auto* k = std::get_if<std::int64_t>(&cell)) {
      value = *k;
    }  // an empty cell stays null
  }
  return object;
}

OutputRow zamskeyed(const Zams& zams, const Star& star, unsigned place) {
  ScanResult result;
  result.star = star;
  OutputRow row;
  for (auto& [name, value] : zams_outputs(result, zams)) {
    const OutputQuantity* q = find_output(name, OutputSection::zams);
    if (q == nullptr) {  // a twin: distance_pc for zams_distance_pc
      row.emplace_back(name.substr(std::string_view("zams_").size()), std::move(value));
      continue;
    }
    if ((q->places & place) == 0) continue;
    row.emplace_back(q->json_key.empty() ? q->name : q->json_key, std::move(value));
  }
  return row;
}

nlohmann::ordered_json zamsjson(const Zams& zams, const Star& star) {
  return jsonobject(zamskeyed(zams, star, output_place::scan_json));
}

nlohmann::ordered_json warningsjson(const std::vector<ScanWarning>& warnings) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ScanWarning& w : warnings)
    list.push_back(nlohmann::ordered_json{{"code", w.code}, {"message", w.message}});
  return list;
}

nlohmann::ordered_json scanjson(const ScanResult& result, const Zams& zams, bool all) {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (const Step& step : result.steps)
    if (step.status != StepStatus::luminosity_limit)
      steps.push_back(jsonobject(step_outputs(step, result.star, all)));
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["star"] = jsonobject(star_outputs(result.star));
  object["steps"] = std::move(steps);
  object["zams"] = zamsjson(zams, result.star);
  object["status"] = scanstatus(result);
  object["warnings"] = warningsjson(scan_warnings(result));
  return object;
}

std::string scanjsontext(const ScanResult& result, const Zams& zams, bool all) {
  return scanjson(result, zams, all)
             .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
         "\n";
}

}  // namespace marivolt
