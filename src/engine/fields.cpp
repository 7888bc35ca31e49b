// The table of include/marivolt/fields.hpp. The help lines are those of `marivolt scan
// --help`; the allowed values and defaults are the ones buildstar() applies.
#include "marivolt/fields.hpp"

#include <array>

#include "io/strict_number.hpp"

namespace marivolt {

namespace {

using namespace std::string_view_literals;

constexpr FieldValue kRanges[] = {5.0, 10.0, 20.0, 40.0, 1.0, 0.1};
constexpr FieldValue kStructures[] = {3.0, 1.5, 3.5};
constexpr FieldValue kClasses[] = {"I"sv, "II"sv,   "III"sv, "IV"sv,
                                   "V"sv, "ZAMS"sv, "VI"sv,  "VII"sv};
constexpr FieldValue kChemistries[] = {"schwarzschild"sv, "brask"sv, "experimental"sv, "clayton"sv};
constexpr FieldRange kFraction{0.0, 1.0};
constexpr FieldRange kSamples{10.0, 1000000.0};
constexpr FieldRange kSeed{0.0, 9007199254740992.0};

// Other catalogues' names: VizieR's (Plx, e_Plx, SpType, HIP) and the Gaia archive's
// (source_id, parallax_error, teff_gspphot), SIMBAD's main_id and sp_type.
constexpr std::string_view kNameAliases[] = {"main_id", "hip", "source_id"};
constexpr std::string_view kParallaxAliases[] = {"plx"};
constexpr std::string_view kParallaxErrorAliases[] = {"e_plx"};
constexpr std::string_view kVmagErrorAliases[] = {"e_vmag"};
constexpr std::string_view kTeffAliases[] = {"teff_gspphot"};
constexpr std::string_view kTypeAliases[] = {"spectral_type", "sptype", "sp_type"};
constexpr std::string_view kClassAliases[] = {"cls", "luminosity_class"};

using K = FieldKind;
using G = FieldGroup;

const Field kFields[] = {
    {.name = "ly",
     .kind = K::number,
     .group = G::distance,
     .unit = "ly",
     .metavar = "LY",
     .help = "nominal distance in light-years",
     .number = &StarRequest::ly,
     .lightyears = lightyearsfromly},
    {.name = "pc",
     .kind = K::number,
     .group = G::distance,
     .unit = "pc",
     .metavar = "PC",
     .help = "distance in parsecs (3.26 ly each)",
     .number = &StarRequest::pc,
     .lightyears = lightyearsfrompc},
    {.name = "parallax",
     .kind = K::number,
     .group = G::distance,
     .unit = "arcsec",
     .aliases = kParallaxAliases,
     .metavar = "ARCSEC",
     .help = "parallax in arc-seconds",
     .number = &StarRequest::parallax,
     .lightyears = lightyearsfromparallax},
    {.name = "parallax_mas",
     .kind = K::number,
     .group = G::distance,
     .unit = "mas",
     .metavar = "MAS",
     .help = "parallax in milli-arc-seconds",
     .number = &StarRequest::parallax_mas,
     .lightyears = lightyearsfromparallaxmas},
    {.name = "au",
     .kind = K::number,
     .group = G::distance,
     .unit = "au",
     .metavar = "AU",
     .help = "distance in astronomical units",
     .number = &StarRequest::au,
     .lightyears = lightyearsfromau},
    {.name = "name",
     .kind = K::text,
     .group = G::star,
     .default_value = "star"sv,
     .aliases = kNameAliases,
     .metavar = "NAME",
     .help = "name, at most 49 characters (default: star)",
     .text = &StarRequest::name},
    {.name = "vmag",
     .kind = K::number,
     .group = G::star,
     .unit = "mag",
     .metavar = "M",
     .help = "apparent visual magnitude (required)",
     .number = &StarRequest::vmag},
    {.name = "structure",
     .kind = K::choice,
     .group = G::star,
     .default_value = 3.0,
     .choices = kStructures,
     .metavar = "N",
     .help = "polytrope index: 3 (default), 1.5 (light stars) or 3.5",
     .number = &StarRequest::structure},
    {.name = "range",
     .kind = K::choice,
     .group = G::star,
     .unit = "%",
     .default_value = 5.0,
     .choices = kRanges,
     .metavar = "PCT",
     .help = "range scanned, percent: 5 (default), 10, 20, 40, 1 or 0.1",
     .number = &StarRequest::range},
    {.name = "teff",
     .kind = K::number,
     .group = G::temperature,
     .unit = "K",
     .aliases = kTeffAliases,
     .metavar = "K",
     .help = "surface temperature, kelvin",
     .number = &StarRequest::teff},
    {.name = "type",
     .kind = K::text,
     .group = G::temperature,
     .aliases = kTypeAliases,
     .metavar = "T",
     .help = "type O B A F G K M or V (the sun), subtype 0-10, class: A1, G2V",
     .text = &StarRequest::type},
    {.name = "class",
     .kind = K::choice,
     .group = G::temperature,
     .default_value = "V"sv,
     .choices = kClasses,
     .aliases = kClassAliases,
     .metavar = "C",
     .help = "class, with {type}: I II III IV V ZAMS VI VII (default V)",
     .default_stands_alone = false,
     .text = &StarRequest::cls},
    {.name = "chemistry",
     .kind = K::choice,
     .group = G::chemistry,
     .default_value = "clayton"sv,
     .choices = kChemistries,
     .metavar = "NAME",
     .help = "schwarzschild, brask, experimental, clayton (or 1, 2, 4, 5)",
     .default_stands_alone = false,
     .text = &StarRequest::chemistry},
    {.name = "x",
     .kind = K::number,
     .group = G::chemistry,
     .range = kFraction,
     .metavar = "X",
     .help = "hydrogen mass fraction",
     .number = &StarRequest::x},
    {.name = "y",
     .kind = K::number,
     .group = G::chemistry,
     .range = kFraction,
     .metavar = "Y",
     .help = "helium mass fraction (Z = 1 - X - Y)",
     .number = &StarRequest::y},
    {.name = "cno",
     .kind = K::number,
     .group = G::chemistry,
     .range = kFraction,
     .metavar = "C",
     .help = "carbon + nitrogen + oxygen mass fraction, at most Z",
     .number = &StarRequest::cno},
    {.name = "ly_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "ly",
     .metavar = "LY",
     .help = "error of {ly}, light-years",
     .number = &StarRequest::ly_error},
    {.name = "pc_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "pc",
     .metavar = "PC",
     .help = "error of {pc}, parsecs",
     .number = &StarRequest::pc_error},
    {.name = "parallax_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "arcsec",
     .aliases = kParallaxErrorAliases,
     .metavar = "ARCSEC",
     .help = "error of {parallax}, arc-seconds",
     .number = &StarRequest::parallax_error},
    {.name = "parallax_mas_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mas",
     .metavar = "MAS",
     .help = "error of {parallax_mas}, milli-arc-seconds",
     .number = &StarRequest::parallax_mas_error},
    {.name = "au_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "au",
     .metavar = "AU",
     .help = "error of {au}, astronomical units",
     .number = &StarRequest::au_error},
    {.name = "vmag_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mag",
     .aliases = kVmagErrorAliases,
     .metavar = "M",
     .help = "error of {vmag}, magnitudes",
     .number = &StarRequest::vmag_error},
    {.name = "teff_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "K",
     .metavar = "K",
     .help = "error of the temperature ({teff}, or the one {type} gives), kelvin",
     .number = &StarRequest::teff_error},
    {.name = "samples",
     .kind = K::number,
     .group = G::errors,
     .default_value = 1000.0,
     .range = kSamples,
     .metavar = "N",
     .help = "number of draws, 10 to 1000000 (default 1000)",
     .default_stands_alone = false,
     .catalogue = false,
     .number = &StarRequest::samples},
    {.name = "seed",
     .kind = K::number,
     .group = G::errors,
     .default_value = 1.0,
     .range = kSeed,
     .metavar = "S",
     .help = "seed of the draws, a whole number 0 to 2^53 (default 1)",
     .default_stands_alone = false,
     .catalogue = false,
     .number = &StarRequest::seed},
};

struct GroupInfo {
  FieldGroup group;
  std::string_view name, title, rule;
};
constexpr GroupInfo kGroups[] = {
    {G::distance, "distance", "Distance", "exactly one of {fields}"},
    {G::star, "star", "Star", ""},
    {G::temperature, "temperature", "Temperature", "one of {teff}, {type}"},
    {G::chemistry, "chemistry", "Chemistry", "a preset, or all of {x} {y} {cno}; default clayton"},
    {G::errors, "errors", "Errors", "one sigma, 0 for exact; {samples} and {seed} are not catalogue columns"},
};
// The groups in the order of kGroups.
constexpr auto kGroupOrder = [] {
  std::array<FieldGroup, std::size(kGroups)> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = kGroups[i].group;
  return order;
}();

const GroupInfo& info(FieldGroup group) {
  for (const GroupInfo& g : kGroups)
    if (g.group == group) return g;
  return kGroups[0];
}

}  // namespace

std::span<const Field> fields() {
  return kFields;
}

std::optional<std::size_t> fieldindex(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kFields); ++i)
    if (kFields[i].name == name) return i;
  return std::nullopt;
}

const Field* findfield(std::string_view name) {
  const std::optional<std::size_t> i = fieldindex(name);
  return i ? &kFields[*i] : nullptr;
}

std::string_view fieldgroupname(FieldGroup group) {
  return info(group).name;
}

std::string_view fieldgrouptitle(FieldGroup group) {
  return info(group).title;
}

std::string_view fieldgrouprule(FieldGroup group) {
  return info(group).rule;
}

std::span<const FieldGroup> fieldgroups() {
  return kGroupOrder;
}

std::string optionname(const Field& field) {
  std::string option = "--" + std::string(field.name);
  for (char& c : option)
    if (c == '_') c = '-';
  return option;
}

std::string keywordname(const Field& field) {
  // `class` is a Python keyword; `cls` is what Python programmers write in its place.
  if (field.name == "class") return "cls";
  return std::string(field.name);
}

std::optional<std::size_t> fieldofcolumn(std::string_view lowercasename) {
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if (!kFields[i].catalogue) continue;
    if (kFields[i].name == lowercasename) return i;
    for (std::string_view alias : kFields[i].aliases)
      if (alias == lowercasename) return i;
  }
  return std::nullopt;
}

std::string fieldvaluetext(const FieldValue& value) {
  if (const double* d = std::get_if<double>(&value)) return shortest(*d);
  return std::string(std::get<std::string_view>(value));
}

bool setfield(StarRequest& request, const Field& field, std::string_view text) {
  if (field.number != nullptr) {
    const std::optional<double> value = parsestrictnumber(text);
    if (!value) return false;
    request.*field.number = *value;
    return true;
  }
  request.*field.text = std::string(text);
  return true;
}

std::string_view fieldrefusal(const Field& field, std::string_view text) {
  if (field.number != nullptr) return strictnumberproblem(text);
  if (text.find('\0') != std::string_view::npos) return "contains a NUL byte";
  return {};
}

bool hasfield(const StarRequest& request, const Field& field) {
  if (field.number != nullptr) return (request.*field.number).has_value();
  return (request.*field.text).has_value();
}

}  // namespace marivolt
