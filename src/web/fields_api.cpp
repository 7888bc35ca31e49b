#include "web/fields_api.hpp"

#include <nlohmann/json.hpp>

namespace marivolt::web {

// Stand-in until the engine's field table is in: the fields `scan` takes, in the table's JSON
// form.
std::string fieldtablejson() {
  using J = nlohmann::ordered_json;
  struct F {
    const char* name;
    const char* kind;
    const char* unit;
    J def;
    J allowed;
    const char* help;
    const char* group;
  };
  const F fields[] = {
      {"ly", "number", "ly", nullptr, nullptr, "nominal distance in light-years", "distance"},
      {"pc", "number", "pc", nullptr, nullptr, "distance in parsecs (3.26 ly each)", "distance"},
      {"parallax", "number", "arcsec", nullptr, nullptr, "parallax in arc-seconds", "distance"},
      {"parallax_mas", "number", "mas", nullptr, nullptr, "parallax in milli-arc-seconds",
       "distance"},
      {"au", "number", "au", nullptr, nullptr, "distance in astronomical units", "distance"},
      {"range", "choice", "%", 5, J::array({5, 10, 20, 40, 1, 0.1}),
       "range scanned around the distance, percent", "distance"},
      {"name", "text", nullptr, "star", nullptr, "name, at most 49 characters", "star"},
      {"vmag", "number", "mag", nullptr, nullptr, "apparent visual magnitude", "star"},
      {"structure", "choice", nullptr, 3, J::array({3, 1.5, 3.5}),
       "polytrope index: 3, 1.5 (light stars) or 3.5", "star"},
      {"teff", "number", "K", nullptr, nullptr, "surface temperature, kelvin", "temperature"},
      {"type", "text", nullptr, nullptr, nullptr,
       "spectral type O B A F G K M or V (the sun), subtype 0-10: A1, G2", "temperature"},
      {"class", "choice", nullptr, "V", J::array({"I", "II", "III", "IV", "V", "ZAMS", "VI", "VII"}),
       "luminosity class, with type", "temperature"},
      {"chemistry", "choice", nullptr, "clayton",
       J::array({"schwarzschild", "brask", "experimental", "clayton"}), "chemistry preset",
       "chemistry"},
      {"x", "number", nullptr, nullptr, J{{"min", 0}, {"max", 1}}, "hydrogen mass fraction",
       "chemistry"},
      {"y", "number", nullptr, nullptr, J{{"min", 0}, {"max", 1}},
       "helium mass fraction (Z = 1 - X - Y)", "chemistry"},
      {"cno", "number", nullptr, nullptr, J{{"min", 0}, {"max", 1}},
       "carbon + nitrogen + oxygen mass fraction, at most Z", "chemistry"},
  };
  J table = J::array();
  for (const F& f : fields) {
    J entry;
    entry["name"] = f.name;
    entry["kind"] = f.kind;
    entry["unit"] = f.unit ? J(f.unit) : J(nullptr);
    entry["default"] = f.def;
    entry["allowed"] = f.allowed;
    entry["aliases"] = J::array();
    entry["help"] = f.help;
    entry["group"] = f.group;
    table.push_back(std::move(entry));
  }
  return table.dump(2) + "\n";
}

}  // namespace marivolt::web
