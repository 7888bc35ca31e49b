// The table of include/marivolt/fields.hpp. The help lines are those of `marivolt scan
// --help`; the allowed values and defaults are the ones build_star() applies.
#include "marivolt/fields.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "io/strict_number.hpp"
#include "marivolt/constants.hpp"

namespace marivolt {

namespace {

using namespace std::string_view_literals;

constexpr FieldValue kRanges[] = {5.0, 10.0, 20.0, 40.0, 1.0, 0.1};
constexpr FieldValue kStructures[] = {3.0, 1.5, 3.5};
constexpr FieldValue kClasses[] = {"I"sv, "II"sv,   "III"sv, "IV"sv,
                                   "V"sv, "ZAMS"sv, "VI"sv,  "VII"sv};
constexpr FieldValue kChemistries[] = {"schwarzschild"sv, "brask"sv, "experimental"sv, "clayton"sv};
// Distances and temperatures above 0; fractions from 0 to 1; errors of 0 (exact) or more.
constexpr FieldBounds kPositive{.min = 0.0, .min_inclusive = false};
constexpr FieldBounds kFraction{.min = 0.0, .max = 1.0};
constexpr FieldBounds kNotNegative{.min = 0.0};
constexpr FieldBounds kError{.min = 0.0, .problem = "is not a finite error >= 0"};
constexpr FieldBounds kSamples{.min = 10.0, .max = 1000000.0, .whole = true};
constexpr FieldBounds kSeed{.min = 0.0, .max = 9007199254740992.0, .whole = true};

// The builders' conversions back from light-years: a parallax is inversely proportional to
// its light-years (one arc-second gives the constant).
double lyfromly(double ly) {
  return ly;
}
double pcfromly(double ly) {
  return ly / constants::lightyearsperparsec;
}
double parallaxfromly(double ly) {
  return *lightyears_from_parallax(1.0) / ly;
}
double parallaxmasfromly(double ly) {
  return *lightyears_from_parallax(1.0) / ly * 1000;
}
double aufromly(double ly) {
  const double lyperau = *lightyears_from_au(1.0);
  return ly / lyperau;
}

constexpr std::string_view kLySpellings[] = {"lyr", "lightyear"};
constexpr std::string_view kPcSpellings[] = {"parsec"};
constexpr std::string_view kArcsecSpellings[] = {"\"", "as"};
constexpr std::string_view kMasSpellings[] = {"marcsec", "milliarcsec"};
constexpr std::string_view kAuSpellings[] = {"AU"};
constexpr std::string_view kPercentSpellings[] = {"percent"};

constexpr std::string_view kLyError[] = {"ly"};
constexpr std::string_view kPcError[] = {"pc"};
constexpr std::string_view kParallaxError[] = {"parallax"};
constexpr std::string_view kParallaxMasError[] = {"parallax_mas"};
constexpr std::string_view kAuError[] = {"au"};
constexpr std::string_view kVmagError[] = {"vmag"};
constexpr std::string_view kTeffError[] = {"teff", "type"};

// Other catalogues' names: VizieR's (Plx, e_Plx, SpType, HIP) and the Gaia archive's
// (source_id, parallax_error, teff_gspphot), SIMBAD's main_id and sp_type.
constexpr std::string_view kNameAliases[] = {"main_id", "hip", "source_id"};
constexpr std::string_view kParallaxAliases[] = {"plx"};
constexpr std::string_view kParallaxErrorAliases[] = {"e_plx"};
constexpr std::string_view kVmagErrorAliases[] = {"e_vmag"};
constexpr std::string_view kTeffAliases[] = {"teff_gspphot"};
constexpr std::string_view kTypeAliases[] = {"spectral_type", "sptype", "sp_type"};
constexpr std::string_view kClassAliases[] = {"cls", "luminosity_class"};
constexpr std::string_view kGmagAliases[] = {"phot_g_mean_mag", "g_mag"};
constexpr std::string_view kBpRpAliases[] = {"bp-rp", "bprp"};
constexpr std::string_view kBtmagAliases[] = {"bt_mag", "bt"};
constexpr std::string_view kVtmagAliases[] = {"vt_mag", "vt"};
constexpr std::string_view kAvAliases[] = {"a_v", "a_0", "extinction"};
constexpr std::string_view kGmagErrorAliases[] = {"e_gmag", "phot_g_mean_mag_error"};
constexpr std::string_view kBpRpErrorAliases[] = {"e_bp_rp", "e_bp-rp"};
constexpr std::string_view kBtmagErrorAliases[] = {"e_btmag", "e_bt"};
constexpr std::string_view kVtmagErrorAliases[] = {"e_vtmag", "e_vt"};
constexpr std::string_view kAvErrorAliases[] = {"e_av", "e_a_v", "a_v_error"};
constexpr std::string_view kGmagError[] = {"gmag"};
constexpr std::string_view kBpRpError[] = {"bp_rp"};
constexpr std::string_view kBtmagError[] = {"btmag"};
constexpr std::string_view kVtmagError[] = {"vtmag"};
constexpr std::string_view kAvError[] = {"av"};
constexpr FieldBounds kMagnitude{.problem = "is not a finite magnitude"};
// The Gaia relation's range of BP-RP, open at both ends; the extinction's, closed.
constexpr FieldBounds kGaiaColour{.min = kGaiaColourMin,
                                  .max = kGaiaColourMax,
                                  .min_inclusive = false,
                                  .max_inclusive = false,
                                  .problem =
                                      "is outside -0.5 to 5.0, where the Gaia relation "
                                      "for V holds"};
constexpr FieldBounds kExtinction{.min = 0.0, .max = kMaxExtinction};

using K = FieldKind;
using G = FieldGroup;

const Field kFields[] = {
    {.name = "ly",
     .kind = K::number,
     .group = G::distance,
     .unit = "ly",
     .bounds = kPositive,
     .metavar = "LY",
     .help = "nominal distance in light-years",
     .number = &StarRequest::ly,
     .distance_unit = DistanceUnit::ly,
     .lightyears = lightyears_from_ly,
     .from_lightyears = lyfromly,
     .symbol = "ly",
     .heading = "distance ly",
     .given_as = "{} ly",
     .astropy_unit = "lyr",
     .unit_spellings = kLySpellings,
     .dimension = "length"},
    {.name = "pc",
     .kind = K::number,
     .group = G::distance,
     .unit = "pc",
     .bounds = kPositive,
     .metavar = "PC",
     .help = "distance in parsecs (3.26 ly each)",
     .number = &StarRequest::pc,
     .distance_unit = DistanceUnit::pc,
     .lightyears = lightyears_from_pc,
     .from_lightyears = pcfromly,
     .twin = "distance_pc",
     .zams_twin = "zams_distance_pc",
     .symbol = "pc",
     .heading = "distance pc",
     .given_as = "{} pc",
     .astropy_unit = "pc",
     .unit_spellings = kPcSpellings,
     .dimension = "length"},
    {.name = "parallax",
     .kind = K::number,
     .group = G::distance,
     .unit = "arcsec",
     .bounds = kPositive,
     .aliases = kParallaxAliases,
     .metavar = "ARCSEC",
     .help = "parallax in arc-seconds",
     .number = &StarRequest::parallax,
     .distance_unit = DistanceUnit::parallax,
     .lightyears = lightyears_from_parallax,
     .from_lightyears = parallaxfromly,
     .twin = "distance_parallax",
     .zams_twin = "zams_distance_parallax",
     .symbol = "arcsec",
     .heading = "parallax arcsec",
     .given_as = "parallax {} arcsec",
     .astropy_unit = "arcsec",
     .unit_spellings = kArcsecSpellings,
     .dimension = "angle"},
    {.name = "parallax_mas",
     .kind = K::number,
     .group = G::distance,
     .unit = "mas",
     .bounds = kPositive,
     .metavar = "MAS",
     .help = "parallax in milli-arc-seconds",
     .number = &StarRequest::parallax_mas,
     .distance_unit = DistanceUnit::parallax_mas,
     .lightyears = lightyears_from_parallax_mas,
     .from_lightyears = parallaxmasfromly,
     .twin = "distance_parallax_mas",
     .zams_twin = "zams_distance_parallax_mas",
     .symbol = "mas",
     .heading = "parallax mas",
     .given_as = "parallax {} mas",
     .astropy_unit = "mas",
     .unit_spellings = kMasSpellings,
     .dimension = "angle"},
    {.name = "au",
     .kind = K::number,
     .group = G::distance,
     .unit = "au",
     .bounds = kPositive,
     .metavar = "AU",
     .help = "distance in astronomical units",
     .number = &StarRequest::au,
     .distance_unit = DistanceUnit::au,
     .lightyears = lightyears_from_au,
     .from_lightyears = aufromly,
     .twin = "distance_au",
     .zams_twin = "zams_distance_au",
     .symbol = "AU",
     .heading = "distance au",
     .given_as = "{} au",
     .astropy_unit = "AU",
     .unit_spellings = kAuSpellings,
     .dimension = "length"},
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
     .bounds = {.problem = "is not a finite magnitude"},
     .metavar = "M",
     .help = "apparent visual magnitude (or {gmag} + {bp_rp}, {btmag} + {vtmag})",
     .number = &StarRequest::vmag},
    {.name = "gmag",
     .kind = K::number,
     .group = G::star,
     .unit = "mag",
     .bounds = kMagnitude,
     .aliases = kGmagAliases,
     .metavar = "M",
     .help = "Gaia EDR3/DR3 G, with {bp_rp} (V by Riello et al. 2021)",
     .number = &StarRequest::gmag},
    {.name = "bp_rp",
     .kind = K::number,
     .group = G::star,
     .unit = "mag",
     .bounds = kGaiaColour,
     .aliases = kBpRpAliases,
     .metavar = "C",
     .help = "Gaia BP-RP colour, with {gmag}: -0.5 < BP-RP < 5.0",
     .number = &StarRequest::bp_rp},
    {.name = "btmag",
     .kind = K::number,
     .group = G::star,
     .unit = "mag",
     .bounds = kMagnitude,
     .aliases = kBtmagAliases,
     .metavar = "M",
     .help = "Tycho BT magnitude, with {vtmag}: V = VT - 0.090 (BT - VT)",
     .number = &StarRequest::btmag},
    {.name = "vtmag",
     .kind = K::number,
     .group = G::star,
     .unit = "mag",
     .bounds = kMagnitude,
     .aliases = kVtmagAliases,
     .metavar = "M",
     .help = "Tycho VT magnitude, with {btmag}: -0.2 < BT-VT < 1.8",
     .number = &StarRequest::vtmag},
    {.name = "av",
     .kind = K::number,
     .group = G::star,
     .unit = "mag",
     .default_value = 0.0,
     .bounds = kExtinction,
     .aliases = kAvAliases,
     .metavar = "M",
     .help = "extinction A_V, 0 to 30 (default 0): the model sees V - A_V",
     .number = &StarRequest::av},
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
     .number = &StarRequest::range,
     .unit_spellings = kPercentSpellings},
    {.name = "teff",
     .kind = K::number,
     .group = G::temperature,
     .unit = "K",
     .bounds = {.min = 0.0,
                .min_inclusive = false,
                .problem = "is not a positive temperature in K"},
     .aliases = kTeffAliases,
     .metavar = "K",
     .help = "surface temperature, kelvin",
     .number = &StarRequest::teff,
     .astropy_unit = "K"},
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
     .bounds = kFraction,
     .metavar = "X",
     .help = "hydrogen mass fraction",
     .number = &StarRequest::x},
    {.name = "y",
     .kind = K::number,
     .group = G::chemistry,
     .bounds = kNotNegative,
     .metavar = "Y",
     .help = "helium mass fraction (Z = 1 - X - Y)",
     .number = &StarRequest::y},
    {.name = "cno",
     .kind = K::number,
     .group = G::chemistry,
     .bounds = kNotNegative,
     .metavar = "C",
     .help = "carbon + nitrogen + oxygen mass fraction, at most Z",
     .number = &StarRequest::cno},
    {.name = "ly_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "ly",
     .bounds = kError,
     .metavar = "LY",
     .help = "error of {ly}, light-years",
     .error_of = kLyError,
     .number = &StarRequest::ly_error},
    {.name = "pc_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "pc",
     .bounds = kError,
     .metavar = "PC",
     .help = "error of {pc}, parsecs",
     .error_of = kPcError,
     .number = &StarRequest::pc_error},
    {.name = "parallax_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "arcsec",
     .bounds = kError,
     .aliases = kParallaxErrorAliases,
     .metavar = "ARCSEC",
     .help = "error of {parallax}, arc-seconds",
     .error_of = kParallaxError,
     .number = &StarRequest::parallax_error},
    {.name = "parallax_mas_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mas",
     .bounds = kError,
     .metavar = "MAS",
     .help = "error of {parallax_mas}, milli-arc-seconds",
     .error_of = kParallaxMasError,
     .number = &StarRequest::parallax_mas_error},
    {.name = "au_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "au",
     .bounds = kError,
     .metavar = "AU",
     .help = "error of {au}, astronomical units",
     .error_of = kAuError,
     .number = &StarRequest::au_error},
    {.name = "vmag_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mag",
     .bounds = kError,
     .aliases = kVmagErrorAliases,
     .metavar = "M",
     .help = "error of {vmag}, magnitudes",
     .error_of = kVmagError,
     .number = &StarRequest::vmag_error},
    {.name = "gmag_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mag",
     .bounds = kError,
     .aliases = kGmagErrorAliases,
     .metavar = "M",
     .help = "error of {gmag}, magnitudes (plus the relation's 0.03017)",
     .error_of = kGmagError,
     .number = &StarRequest::gmag_error},
    {.name = "bp_rp_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mag",
     .bounds = kError,
     .aliases = kBpRpErrorAliases,
     .metavar = "M",
     .help = "error of {bp_rp}, magnitudes",
     .error_of = kBpRpError,
     .number = &StarRequest::bp_rp_error},
    {.name = "btmag_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mag",
     .bounds = kError,
     .aliases = kBtmagErrorAliases,
     .metavar = "M",
     .help = "error of {btmag}, magnitudes",
     .error_of = kBtmagError,
     .number = &StarRequest::btmag_error},
    {.name = "vtmag_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mag",
     .bounds = kError,
     .aliases = kVtmagErrorAliases,
     .metavar = "M",
     .help = "error of {vtmag}, magnitudes",
     .error_of = kVtmagError,
     .number = &StarRequest::vtmag_error},
    {.name = "av_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "mag",
     .bounds = kError,
     .aliases = kAvErrorAliases,
     .metavar = "M",
     .help = "error of {av}, magnitudes",
     .error_of = kAvError,
     .number = &StarRequest::av_error},
    {.name = "teff_error",
     .kind = K::number,
     .group = G::errors,
     .unit = "K",
     .bounds = kError,
     .metavar = "K",
     .help = "error of the temperature ({teff}, or the one {type} gives), kelvin",
     .error_of = kTeffError,
     .number = &StarRequest::teff_error},
    {.name = "samples",
     .kind = K::number,
     .group = G::errors,
     .default_value = 1000.0,
     .bounds = kSamples,
     .metavar = "N",
     .help = "number of draws, 10 to 1000000 (default 1000)",
     .default_stands_alone = false,
     .catalogue = false,
     .number = &StarRequest::samples},
    {.name = "seed",
     .kind = K::number,
     .group = G::errors,
     .default_value = 1.0,
     .bounds = kSeed,
     .metavar = "S",
     .help = "seed of the draws, a whole number 0 to 2^53 (default 1)",
     .default_stands_alone = false,
     .catalogue = false,
     .number = &StarRequest::seed},
};

constexpr std::string_view kMagnitudes[] = {"vmag", "gmag", "btmag"};
constexpr std::string_view kGmagWithColour[] = {"gmag", "bp_rp"};
constexpr std::string_view kColourWithGmag[] = {"bp_rp", "gmag"};
constexpr std::string_view kBtmagWithVtmag[] = {"btmag", "vtmag"};
constexpr std::string_view kVtmagWithBtmag[] = {"vtmag", "btmag"};
constexpr std::string_view kTemperature[] = {"teff", "type"};
constexpr std::string_view kClassWithType[] = {"class", "type"};
constexpr std::string_view kChemistry[] = {"chemistry", "x", "y", "cno"};
constexpr std::string_view kDrawSettings[] = {"samples", "seed"};

using R = FieldRuleKind;

constexpr FieldRule kRules[] = {
    {.name = "distance",
     .kind = R::exactly_one,
     .group = G::distance,
     .text = "exactly one of {fields}",
     .label = "distance",
     .missing = {"missing: give one of {fields}", "a distance is required: one of {fields}"},
     .several = {"given more than once: give only one of {fields}",
                 "{given}: give only one distance"}},
    // The magnitude: V, or Gaia's G with BP-RP, or Tycho's BT with VT; each pair together.
    {.name = "gmag",
     .kind = R::goes_with,
     .fields = kGmagWithColour,
     .text = "{gmag} only with {bp_rp}",
     .several = {"needs {bp_rp} too (G and BP-RP give V together)",
                 "{gmag} {value}: goes with {bp_rp} (G and BP-RP give V together)"}},
    {.name = "bp_rp",
     .kind = R::goes_with,
     .fields = kColourWithGmag,
     .text = "{bp_rp} only with {gmag}",
     .several = {"needs {gmag} too (G and BP-RP give V together)",
                 "{bp_rp} {value}: goes with {gmag} (G and BP-RP give V together)"}},
    {.name = "btmag",
     .kind = R::goes_with,
     .fields = kBtmagWithVtmag,
     .text = "{btmag} only with {vtmag}",
     .several = {"needs {vtmag} too (BT and VT give V together)",
                 "{btmag} {value}: goes with {vtmag} (BT and VT give V together)"}},
    {.name = "vtmag",
     .kind = R::goes_with,
     .fields = kVtmagWithBtmag,
     .text = "{vtmag} only with {btmag}",
     .several = {"needs {btmag} too (BT and VT give V together)",
                 "{vtmag} {value}: goes with {btmag} (BT and VT give V together)"}},
    {.name = "magnitude",
     .kind = R::exactly_one,
     .fields = kMagnitudes,
     .text = "exactly one of {vmag}, {gmag} with {bp_rp}, {btmag} with {vtmag}",
     .missing = {"missing: the apparent visual magnitude (give {vmag}, or {gmag} with {bp_rp}, "
                 "or {btmag} with {vtmag})",
                 "{vmag} is required (the apparent visual magnitude), or {gmag} with {bp_rp}, "
                 "or {btmag} with {vtmag}"},
     .several = {"is given with another magnitude ({given}): give only one of {vmag}, {gmag} "
                 "with {bp_rp}, {btmag} with {vtmag}",
                 "{given}: give only one magnitude ({vmag}, or {gmag} with {bp_rp}, or {btmag} "
                 "with {vtmag})"}},
    {.name = "temperature",
     .kind = R::exactly_one,
     .fields = kTemperature,
     .text = "exactly one of {fields}",
     .missing = {"missing: give {teff} or {type}",
                 "a temperature is required: {teff} K, or {type} T with an optional {class} C"},
     .several = {"and {type} both given: give only one of them", "{given}: give only one of them"}},
    {.name = "class",
     .kind = R::goes_with,
     .fields = kClassWithType,
     .text = "{class} only with {type}",
     .several = {"goes with {type}, not with {teff}",
                 "{class} {value}: goes with {type} (a {teff} star is taken as a dwarf)"}},
    {.name = "chemistry",
     .kind = R::preset_or_all,
     .fields = kChemistry,
     .text = "{chemistry} (default clayton), or all of {x}, {y}, {cno}; not both",
     .missing = {"missing: {x}, {y} and {cno} go together",
                 "a custom chemistry needs all of {x}, {y} and {cno}; missing: {absent}"},
     .several = {"and {x}, {y}, {cno} both given: give one or the other",
                 "{chemistry} and {x}/{y}/{cno}: give a preset or a custom composition, not "
                 "both"}},
    {.name = "errors",
     .kind = R::paired,
     .group = G::errors,
     .text = "each error only with the field it is the error of"},
    {.name = "draws",
     .kind = R::needs_error,
     .fields = kDrawSettings,
     .text = "{samples} and {seed} only with an error",
     .several = {"needs an error field ({ly_error} ... {teff_error})",
                 "{given} {value}: needs an error ({vmag_error}, {teff_error} or the distance's)"}},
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
    {G::errors, "errors", "Errors",
     "one sigma, 0 for exact; {samples} and {seed} are not catalogue columns"},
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

std::optional<std::size_t> field_index(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kFields); ++i)
    if (kFields[i].name == name) return i;
  return std::nullopt;
}

const Field* find_field(std::string_view name) {
  const std::optional<std::size_t> i = field_index(name);
  return i ? &kFields[*i] : nullptr;
}

std::string_view field_group_name(FieldGroup group) {
  return info(group).name;
}

std::string_view field_group_title(FieldGroup group) {
  return info(group).title;
}

std::string_view field_group_rule(FieldGroup group) {
  return info(group).rule;
}

std::span<const FieldGroup> field_groups() {
  return kGroupOrder;
}

namespace detail {

std::vector<const Field*> rule_fields(const FieldRule& rule) {
  std::vector<const Field*> list;
  if (rule.group) {
    for (const Field& f : kFields)
      if (f.group == *rule.group && (rule.kind != R::paired || !f.error_of.empty()))
        list.push_back(&f);
  }
  for (std::string_view name : rule.fields) list.push_back(find_field(name));
  return list;
}

const FieldRule* exactly_one_rule(const Field& field) {
  for (const FieldRule& rule : kRules) {
    if (rule.kind != R::exactly_one) continue;
    for (const Field* f : rule_fields(rule))
      if (f == &field) return &rule;
  }
  return nullptr;
}

}  // namespace detail

std::span<const FieldRule> field_rules() {
  return kRules;
}

bool error_rule(const FieldRule& rule) {
  return rule.kind == R::paired || rule.kind == R::needs_error;
}

namespace {

bool anyerrorgiven(const StarRequest& request) {
  for (const Field& f : kFields)
    if (!f.error_of.empty() && has_field(request, f)) return true;
  return false;
}

std::optional<FieldRuleBreach> breachof(const FieldRule& rule, const StarRequest& request) {
  FieldRuleBreach breach{.rule = &rule};
  for (const Field* f : detail::rule_fields(rule))
    (has_field(request, *f) ? breach.given : breach.absent).push_back(f);
  switch (rule.kind) {
    case R::required:
    case R::exactly_one:
      if (breach.given.empty()) {
        breach.missing = true;
        return breach;
      }
      if (rule.kind == R::exactly_one && breach.given.size() > 1) return breach;
      return std::nullopt;
    case R::goes_with: {
      const Field* field = find_field(rule.fields[0]);
      const Field* with = find_field(rule.fields[1]);
      if (has_field(request, *field) && !has_field(request, *with))
        return FieldRuleBreach{.rule = &rule, .given = {field}, .absent = {with}};
      return std::nullopt;
    }
    case R::preset_or_all: {
      const Field* preset = find_field(rule.fields[0]);
      FieldRuleBreach rest{.rule = &rule};
      for (std::size_t i = 1; i < rule.fields.size(); ++i) {
        const Field* f = find_field(rule.fields[i]);
        (has_field(request, *f) ? rest.given : rest.absent).push_back(f);
      }
      if (rest.given.empty()) return std::nullopt;
      if (has_field(request, *preset)) {
        rest.given.insert(rest.given.begin(), preset);
        rest.absent.clear();
        return rest;
      }
      if (rest.absent.empty()) return std::nullopt;
      rest.missing = true;
      return rest;
    }
    case R::needs_error:
      if (breach.given.empty() || anyerrorgiven(request)) return std::nullopt;
      breach.given.resize(1);
      breach.absent.clear();
      return breach;
    case R::paired:
      for (const Field* error : breach.given) {
        FieldRuleBreach unpaired{.rule = &rule, .given = {error}};
        bool paired = false;
        for (std::string_view name : error->error_of) {
          const Field* of = find_field(name);
          paired = paired || has_field(request, *of);
          unpaired.absent.push_back(of);
        }
        if (paired) continue;
        // The field given in place of the one it is the error of (a distance in another unit).
        if (const FieldRule* one = detail::exactly_one_rule(*unpaired.absent[0]))
          for (const Field* f : detail::rule_fields(*one))
            if (has_field(request, *f)) {
              unpaired.given.push_back(f);
              break;
            }
        return unpaired;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FieldRuleBreach> check_field_rules(const StarRequest& request, FieldRules which) {
  for (const FieldRule& rule : kRules) {
    if (which != FieldRules::all && error_rule(rule) != (which == FieldRules::errors)) continue;
    if (std::optional<FieldRuleBreach> breach = breachof(rule, request)) return breach;
  }
  return std::nullopt;
}

namespace {

// A field's value as a refusal shows it: a number in its shortest form, a text as it is.
std::string valuetext(const StarRequest& request, const Field& field) {
  if (field.number != nullptr)
    return (request.*field.number) ? shortest(*(request.*field.number)) : std::string();
  return (request.*field.text).value_or(std::string());
}

std::string named(const Field& f) {
  return std::string(f.name);
}

}  // namespace

FieldError field_rule_error(const FieldRuleBreach& breach, const StarRequest& request) {
  const FieldRule& rule = *breach.rule;
  if (rule.kind == R::paired) {
    const Field& error = *breach.given[0];
    return FieldError{std::string(error.name), valuetext(request, error),
                      field_error_pair_text(breach, false, named)};
  }
  const FieldRuleWords& words = breach.missing ? rule.missing : rule.several;
  // On the rule's label, with no value; else on the first field missing (no value) or the
  // first given (with its value).
  const Field* on = nullptr;
  if (rule.label.empty())
    on = breach.missing && !breach.absent.empty() ? breach.absent[0]
         : !breach.given.empty()                  ? breach.given[0]
                                                  : nullptr;
  const std::string value = on != nullptr && !breach.missing ? valuetext(request, *on) : "";
  return FieldError{on != nullptr ? std::string(on->name) : std::string(rule.label), value,
                    field_rule_text(words.problem, breach, value, named)};
}

bool in_field_bounds(const FieldBounds& b, double value) {
  if (!std::isfinite(value)) return false;
  if (b.min && !(b.min_inclusive ? value >= *b.min : value > *b.min)) return false;
  if (b.max && !(b.max_inclusive ? value <= *b.max : value < *b.max)) return false;
  return !b.whole || value == std::floor(value);
}

std::string field_number_text(double value) {
  if (value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0)
    return std::to_string(static_cast<long long>(value));
  return shortest(value);
}

std::string field_bounds_words(const Field& field) {
  const FieldBounds& b = field.bounds;
  if (!b.problem.empty()) return std::string(b.problem);
  const std::string noun = b.whole ? "whole number" : "number";
  if (b.min && b.max && b.min_inclusive && b.max_inclusive)
    return b.whole ? "is not a whole number from " + field_number_text(*b.min) + " to " +
                         field_number_text(*b.max)
                   : "is outside " + field_number_text(*b.min) + " to " + field_number_text(*b.max);
  if (b.min && !b.max && *b.min == 0 && !b.min_inclusive) return "is not a positive " + noun;
  if (b.min && !b.max && *b.min == 0 && b.min_inclusive && !b.whole) return "is negative";
  std::string out = "is not a " + std::string(b.min || b.max ? "" : "finite ") + noun;
  if (b.min) out += std::string(b.min_inclusive ? " >= " : " > ") + field_number_text(*b.min);
  if (b.min && b.max) out += " and";
  if (b.max) out += std::string(b.max_inclusive ? " <= " : " < ") + field_number_text(*b.max);
  return out;
}

std::optional<std::string> field_bounds_problem(const Field& field, double value) {
  if (in_field_bounds(field.bounds, value)) return std::nullopt;
  return field_bounds_words(field);
}

Result<double> bounded_field(const StarRequest& request, const Field& field) {
  const double value = *(request.*field.number);
  if (std::optional<std::string> problem = field_bounds_problem(field, value))
    return FieldError{std::string(field.name), shortest(value), std::move(*problem)};
  return value;
}

const Field& distance_field(DistanceUnit unit) {
  for (const Field& f : kFields)
    if (f.distance_unit == unit) return f;
  return kFields[0];
}

std::optional<std::string_view> field_unit_named(std::string_view spelling) {
  for (const Field& f : kFields) {
    if (f.unit.empty()) continue;
    if (f.unit == spelling) return f.unit;
    for (std::string_view s : f.unit_spellings)
      if (s == spelling) return f.unit;
  }
  return std::nullopt;
}

std::string_view field_dimension(const Field& field) {
  if (!field.error_of.empty()) return field_dimension(*find_field(field.error_of[0]));
  return field.dimension;
}

std::vector<DistanceUnit> twin_units() {
  std::vector<DistanceUnit> list;
  for (const Field& f : kFields)
    if (f.distance_unit && !f.twin.empty()) list.push_back(*f.distance_unit);
  return list;
}

std::vector<const Field*> distance_fields() {
  std::vector<const Field*> list;
  for (const Field& f : kFields)
    if (f.distance_unit) list.push_back(&f);
  return list;
}

std::string option_name(const Field& field) {
  std::string option = "--" + std::string(field.name);
  for (char& c : option)
    if (c == '_') c = '-';
  return option;
}

std::string keyword_name(const Field& field) {
  // `class` is a Python keyword; `cls` is what Python programmers write in its place.
  if (field.name == "class") return "cls";
  return std::string(field.name);
}

std::optional<std::size_t> field_of_column(std::string_view lowercasename) {
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if (!kFields[i].catalogue) continue;
    if (kFields[i].name == lowercasename) return i;
    for (std::string_view alias : kFields[i].aliases)
      if (alias == lowercasename) return i;
  }
  return std::nullopt;
}

std::string field_value_text(const FieldValue& value) {
  if (const double* d = std::get_if<double>(&value)) return shortest(*d);
  return std::string(std::get<std::string_view>(value));
}

bool set_field(StarRequest& request, const Field& field, std::string_view text) {
  if (field.number != nullptr) {
    const std::optional<double> value = parsestrictnumber(text);
    if (!value) return false;
    request.*field.number = *value;
    return true;
  }
  request.*field.text = std::string(text);
  return true;
}

namespace {

// Whether the decimal number `text` (already a valid one) is, as written, exactly a whole
// number of at most `max` in size: a double would round 2^53 + 1 (also written 9007199254740993.0
// or 9.007199254740993e15) to 2^53 and 4503599627370497.5 to ...498, a value never given.
bool exactlywhole(std::string_view text, double max) {
  // The sign aside: a value below the bounds is refused by them.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // The digits of the mantissa without its point, and where the point stands among them.
  std::string digits;
  long point = -1;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.')
      point = static_cast<long>(digits.size());
    else
      digits += text[i];
  }
  if (point < 0) point = static_cast<long>(digits.size());
  long exponent = 0;
  if (i < text.size()) {
    std::string_view e = text.substr(i + 1);
    if (!e.empty() && e.front() == '+') e.remove_prefix(1);
    const auto [stop, ec] = std::from_chars(e.data(), e.data() + e.size(), exponent);
    if (ec != std::errc{} || stop != e.data() + e.size()) return false;
    if (exponent > 400 || exponent < -400)
      return digits.find_first_not_of('0') == std::string::npos;
  }
  // The value is 0.DIGITS x 10^(point + exponent): whole when no digit other than 0 falls
  // after the point once it is moved.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return true;  // zero
  const std::size_t last = digits.find_last_not_of('0');
  const long wholedigits = point + exponent;                      // digits before the moved point
  if (static_cast<long>(last) >= wholedigits) return false;       // a fraction remains
  if (wholedigits - static_cast<long>(first) > 20) return false;  // far above any bound
  std::string integer = digits.substr(first);
  integer.resize(static_cast<std::size_t>(wholedigits) - first, '0');
  unsigned long long value = 0;
  const auto [stop, ec] = std::from_chars(integer.data(), integer.data() + integer.size(), value);
  return ec == std::errc{} && stop == integer.data() + integer.size() &&
         value <= static_cast<unsigned long long>(max);
}

}  // namespace

std::string field_refusal(const Field& field, std::string_view text) {
  if (field.number != nullptr) {
    const std::string_view problem = strictnumberproblem(text);
    if (!problem.empty()) return std::string(problem);
    if (field.bounds.whole && field.bounds.max && *field.bounds.max >= 0 &&
        *field.bounds.max < 1.8e19 && !exactlywhole(text, *field.bounds.max))
      return field_bounds_words(field);
    return {};
  }
  if (text.find('\0') != std::string_view::npos) return "contains a NUL byte";
  return {};
}

bool has_field(const StarRequest& request, const Field& field) {
  if (field.number != nullptr) return (request.*field.number).has_value();
  return (request.*field.text).has_value();
}

}  // namespace marivolt
