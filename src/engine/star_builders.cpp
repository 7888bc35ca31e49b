// The builders of include/marivolt/star.hpp: each rule is the dialogue's own, so a star built
// here from the same answers is the star the dialogue would have scanned.
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "io/ascii_case.hpp"
#include "io/format.hpp"
#include "io/strict_number.hpp"
#include "marivolt/constants.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/star.hpp"
#include "marivolt/star_type.hpp"
#include "reference/type_temperatures.hpp"

namespace marivolt {

namespace {

// The unit relations keep their truncated values: 3.26 ly per parsec, pi as 3.14159.

FieldError refuse(std::string field, double value, std::string problem) {
  return FieldError{std::move(field), shortest(value), std::move(problem)};
}

// An empty value is meaningful here: message() then leaves it out, so errors about missing or
// unprintable input pass an empty view.
FieldError refuse(std::string field, std::string_view value, std::string problem) {
  return FieldError{std::move(field), std::string(value), std::move(problem)};
}

// A distance of `value` in the unit of `field`, `lightyears` once converted: refused on the
// field outside its bounds, or where the conversion leaves no positive finite distance.
Result<double> distance(const char* field, double value, double lightyears) {
  // The bounds apply to the number in the unit the user gave, and the refusal quotes that number,
  // not the converted one. The field name must exist in the table, as the lookup is dereferenced
  // unchecked.
  if (std::optional<std::string> problem = field_bounds_problem(*find_field(field), value))
    return refuse(field, value, std::move(*problem));
  // Written as a negated test so that a NaN fails it too. A value within its bounds can still
  // overflow to infinity or underflow to zero in the conversion, and the two cases get their own
  // wording.
  if (!(lightyears > 0 && std::isfinite(lightyears)))
    return refuse(field, value,
                  lightyears > 0 ? "is too small: the distance would be infinite"
                                 : "is too small: the distance would be zero");
  return lightyears;
}

// Takes the small-angle relation, distance = au / angle in radians, so halving the parallax
// doubles the distance. There is no guard against a zero or tiny angle here: distance() refuses
// the infinite result.
double parallaxtolightyears(double arcseconds) {
  const double degrees = arcseconds / 3600;
  const double radians = degrees * constants::radiansperdegree;
  return constants::au / radians / constants::scale;
}

struct Preset {
  ChemistryPreset preset;
  double x, y, z;
};
// Each row's three fractions sum to 1, as in 0.5976 + 0.3825 + 0.0199; a new row must do so too,
// because mean_molecular_weight() does not normalise them.
constexpr Preset kPresets[] = {
    {ChemistryPreset::schwarzschild, 0.75, 0.23, 0.02},
    {ChemistryPreset::brask, 0.63, 0.35, 0.02},
    {ChemistryPreset::experimental, 0.61, 0.37, 0.02},
    {ChemistryPreset::clayton, 0.5976, 0.3825, 0.0199},
};

struct ClassName {
  LuminosityClass luminosity_class;
  const char* name;
};
// The names must stay in upper case: oneclass() raises the user's text before comparing it with
// them. The table also decides which classes are valid, through classname().
constexpr ClassName kClassNames[] = {
    {LuminosityClass::supergiant, "I"}, {LuminosityClass::bright_giant, "II"},
    {LuminosityClass::giant, "III"},    {LuminosityClass::subgiant, "IV"},
    {LuminosityClass::dwarf, "V"},      {LuminosityClass::zams, "ZAMS"},
    {LuminosityClass::subdwarf, "VI"},  {LuminosityClass::white_dwarf, "VII"},
};

// The pointer refers to the static table, so it stays valid. A null result marks a value cast from
// outside the table, which spectral_type_from() refuses and luminosity_class_name() turns into an
// empty string.
const ClassName* classname(LuminosityClass luminosity_class) {
  for (const ClassName& c : kClassNames)
    if (c.luminosity_class == luminosity_class) return &c;
  return nullptr;
}

constexpr std::size_t kNameLength = 49;

}  // namespace

// With the label "structure" and a refused 2, this gives "structure: 2 is not one of 3, 1.5, 3.5".
// The problem text must therefore read on from the value, or stand alone when the value is empty.
std::string FieldError::message(std::string_view label) const {
  std::string out(label);
  out += ": ";
  if (!value.empty()) {
    out += value;
    out += ' ';
  }
  out += problem;
  return out;
}

std::string shortest(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same double,
  // whatever the locale. It adds no terminating null, so the string is built from the end pointer;
  // 64 bytes is ample for this form.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

double mean_molecular_weight(double x, double y, double z) {
  return 1 / (2 * x + 0.75 * y + 0.5 * z);
}

Result<double> lightyears_from_ly(double ly) {
  return distance("ly", ly, ly);
}

Result<double> lightyears_from_pc(double pc) {
  return distance("pc", pc, constants::lightyearsperparsec * pc);
}

Result<double> lightyears_from_parallax(double arcseconds) {
  return distance("parallax", arcseconds, parallaxtolightyears(arcseconds));
}

// Only the conversion works in arcseconds; the bounds and any error keep the milliarcseconds
// given.
Result<double> lightyears_from_parallax_mas(double milliarcseconds) {
  return distance("parallax_mas", milliarcseconds, parallaxtolightyears(milliarcseconds / 1000));
}

Result<double> lightyears_from_au(double au) {
  return distance("au", au, constants::lightyearsperau * au);
}

// The match is exact: 0.1 typed as such is found, but a computed 0.3 - 0.2 differs in its last
// bits and is refused.
Result<ScanRange> scan_range_from_percent(double percent) {
  for (const ScanRange& range : kScanRanges)
    if (percent == range.range_percent) return range;
  return refuse("range", percent, "is not one of 5, 10, 20, 40, 1, 0.1");
}

// Exact comparison is sound, as 3, 1.5 and 3.5 all have exact binary values.
Result<double> check_structure(double n) {
  if (n == 3 || n == 1.5 || n == 3.5) return n;
  return refuse("structure", n, "is not one of 3, 1.5, 3.5");
}

Result<double> check_vmag(double vmag) {
  if (std::optional<std::string> problem = field_bounds_problem(*find_field("vmag"), vmag))
    return refuse("vmag", vmag, std::move(*problem));
  return vmag;
}

Result<StarType> spectral_type_from(char letter, double subtype, LuminosityClass luminosity_class) {
  const char code = raiseletter(letter);
  if (!isspectralletter(code))
    return refuse("type", std::string(1, letter),
                  "is not a spectral type: use O, B, A, F, G, K, M (V for the calibration sun)");
  // The negated range also refuses a NaN. The error joins the raised letter and the subtype, so
  // 'g' with 12 is reported as G12.
  if (!(subtype >= 0.0 && subtype <= 10.0))
    return refuse("type", format("%c%s", code, shortest(subtype).c_str()),
                  "has a subtype outside 0 to 10");
  if (classname(luminosity_class) == nullptr)
    return refuse("class", std::to_string(static_cast<int>(luminosity_class)),
                  "is not a luminosity class");
  StarType t;
  t.type.letter = code;
  t.type.subtype = subtype;
  t.luminosity_class = luminosity_class;
  // A lookup of exactly 0 is the signal for no value under this class, not a temperature.
  t.teff_k = templookup2(code, subtype, luminosity_class);
  if (t.teff_k == 0.0) {
    // No giant value for this type: the dwarf value stands in, the giant tag stays.
    t.giant_fallback = true;
    t.teff_k = templookup2(code, subtype, LuminosityClass::dwarf);
  }
  return t;
}

Result<StarType> spectral_type_from_temperature(double kelvin) {
  if (std::optional<std::string> problem = field_bounds_problem(*find_field("teff"), kelvin))
    return refuse("teff", kelvin, std::move(*problem));
  // The type is derived from the temperature, but teff_k keeps the kelvin given rather than a
  // tabulated value for that type. The class is dwarf because setspectype() yields a dwarf type.
  const DwarfType dwarf = setspectype(kelvin);
  StarType t;
  t.type.letter = dwarf.letter;
  t.type.subtype = dwarf.subtype;
  t.luminosity_class = LuminosityClass::dwarf;
  t.teff_k = kelvin;
  t.type_from_teff = true;
  return t;
}

namespace {

constexpr const char* kClassProblem =
    "is not one of I, II, III, IV, V, ZAMS, VI, VII (or Ia, Iab, Ib, Ia+, 0 for I, or a range "
    "such as IV-V)";

bool isblank(char c) {
  return c == ' ' || c == '\t';
}

// Returns a view into the caller's text, with no copy, so it must not outlive that text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isblank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isblank(text.back())) text.remove_suffix(1);
  return text;
}

// One class, no range: the names of kClassNames and the supergiants' subclasses as
// catalogues write them (Ia, Iab, Ib, Ia+ and 0 for the hypergiants).
std::optional<LuminosityClass> oneclass(std::string_view text) {
  const std::string upper = asciiupper(text);
  for (const ClassName& c : kClassNames)
    if (upper == c.name) return c.luminosity_class;
  for (const char* supergiant : {"IA+", "0", "IA0", "IA-0"})
    if (upper == supergiant) return LuminosityClass::supergiant;
  // The sub-classes a, ab and b of any class (Iab, IIIb, Va).
  for (const char* sub : {"AB", "A", "B"})
    if (upper.size() > std::strlen(sub) && upper.ends_with(sub)) {
      // "IIIb" arrives as "IIIB", loses its "B" and matches "III". The strict size test above
      // ensures that a numeral remains, so a bare "A" or "AB" is no class.
      const std::string roman = upper.substr(0, upper.size() - std::strlen(sub));
      // ZAMS is left out because it has no sub-classes: "ZAMSa" must not pass.
      for (const ClassName& c : kClassNames)
        if (c.luminosity_class != LuminosityClass::zams && roman == c.name)
          return c.luminosity_class;
    }
  return std::nullopt;
}

}  // namespace

Result<ClassReading> read_luminosity_class(std::string_view given) {
  const std::string_view text = trimmed(given);
  // The whole text is tried before any cut because "Ia-0" holds a hyphen yet is one class; cut
  // first, it would be taken for a range from Ia to 0.
  if (const std::optional<LuminosityClass> cls = oneclass(text)) return ClassReading{*cls, {}};
  // A range between two classes ("IV-V", "III/IV") takes the first.
  const std::size_t cut = text.find_first_of("-/");
  if (cut != std::string_view::npos) {
    const std::string_view first = trimmed(text.substr(0, cut)),
                           second = trimmed(text.substr(cut + 1));
    const std::optional<LuminosityClass> a = oneclass(first), b = oneclass(second);
    // Both ends must be classes although only the first is used, so "V-x" is refused. Since
    // oneclass() takes no range, a chain such as "III-IV-V" is refused too.
    if (a && b)
      return ClassReading{*a, "class " + std::string(text) + " is a range: its first class, " +
                                  std::string(first) + ", is taken"};
  }
  return refuse("class", given, kClassProblem);
}

// Drops the note, so a caller of this form cannot tell that "IV-V" was a range;
// read_luminosity_class() keeps it.
Result<LuminosityClass> parse_luminosity_class(std::string_view text) {
  const Result<ClassReading> reading = read_luminosity_class(text);
  if (!reading) return reading.error();
  return reading->luminosity_class;
}

std::string luminosity_class_name(LuminosityClass luminosity_class) {
  const ClassName* c = classname(luminosity_class);
  return c == nullptr ? "" : c->name;
}

// Gives -1 for a fractional subtype or one outside 0 to 10, which makes spectral_type_name() print
// a decimal.
int whole_subtype(double subtype) {
  for (int n = 0; n <= 10; ++n)
    if (subtype == n) return n;
  return -1;
}

std::string spectral_type_name(char letter, double subtype) {
  const int whole = whole_subtype(subtype);
  // One decimal is kept, so the name can lose detail: 2.5 gives G2.5, but 9.27 gives 9.3 and 5.04
  // gives 5.0. It is for display, not for recovering the subtype.
  return whole >= 0 ? format("%c%d", letter, whole) : format("%c%2.1f", letter, subtype);
}

std::string spectral_type_name(const SpectralType& type) {
  // A white dwarf carries its temperature index in subtype, which may exceed 10 and is printed in
  // full: letters "A" and index 12.25 give DA12.25.
  if (!type.white_dwarf.empty()) return "D" + type.white_dwarf + shortest(type.subtype);
  return spectral_type_name(type.letter, type.subtype);
}

Result<Chemistry> chemistry_preset(ChemistryPreset preset) {
  const Preset* found = nullptr;
  for (const Preset& p : kPresets)
    if (p.preset == preset) found = &p;
  // The custom preset has no row in the table, so it ends here as well: its fractions have to come
  // through custom_chemistry().
  if (found == nullptr)
    return refuse("chemistry",
                  preset == ChemistryPreset::custom ? std::string("custom")
                                                    : std::to_string(static_cast<int>(preset)),
                  "is not one of schwarzschild, brask, experimental, clayton, 1, 2, 4, 5");
  const Preset& p = *found;
  Chemistry c;
  c.preset = preset;
  c.x = p.x;
  c.y = p.y;
  c.z = p.z;
  c.mu = mean_molecular_weight(p.x, p.y, p.z);
  c.cno = constants::xcno;
  return c;
}

Result<Chemistry> chemistry_named(std::string_view name) {
  // Case is ignored but blanks are not trimmed, so " brask" is refused.
  const std::string key = asciilower(name);
  if (key == "schwarzschild" || key == "1") return chemistry_preset(ChemistryPreset::schwarzschild);
  if (key == "brask" || key == "2") return chemistry_preset(ChemistryPreset::brask);
  if (key == "experimental" || key == "4") return chemistry_preset(ChemistryPreset::experimental);
  if (key == "clayton" || key == "5") return chemistry_preset(ChemistryPreset::clayton);
  return refuse("chemistry", name,
                "is not one of schwarzschild, brask, experimental, clayton, 1, 2, 4, 5");
}

std::string chemistry_name(ChemistryPreset preset) {
  switch (preset) {
    case ChemistryPreset::schwarzschild:
      return "schwarzschild";
    case ChemistryPreset::brask:
      return "brask";
    case ChemistryPreset::experimental:
      return "experimental";
    case ChemistryPreset::clayton:
      return "clayton";
    default:
      return "custom";
  }
}

Result<Chemistry> custom_chemistry(double x, double y, double cno) {
  if (!(x >= 0.0 && x <= 1.0)) return refuse("x", x, "is outside 0 to 1");
  // Z is never asked for but derived, which makes the three fractions sum to 1.
  const double z = 1 - x - y;
  // As X has already passed, a bad Z is blamed on Y: X = 0.7 with Y = 0.4 leaves Z = -0.1. A NaN
  // in Y is caught here too.
  if (!(z >= 0.0 && z <= 1.0))
    return refuse("y", y, format("leaves Z = 1 - X - Y = %g outside 0 to 1", z));
  // Needs its own test, as a negative Y can leave a valid Z: X = 0.5 and Y = -0.2 give Z = 0.7.
  if (y < 0.0) return refuse("y", y, "is negative");
  // The CNO fraction is part of Z, so it cannot exceed it. A NaN slips past this comparison and is
  // stopped by the negated one below.
  if (cno > z) return refuse("cno", cno, format("is more than Z = 1 - X - Y = %g", z));
  if (!(cno >= 0.0)) return refuse("cno", cno, "is negative");
  Chemistry c;
  c.preset = ChemistryPreset::custom;
  c.x = x;
  c.y = y;
  c.z = z;
  c.mu = mean_molecular_weight(x, y, z);
  c.cno = cno;
  return c;
}

namespace {

// The table's default of a number field.
double numberdefault(std::string_view field) {
  // The field must be in the table and have a default held as a double; std::get throws if it
  // holds another type.
  return std::get<double>(*find_field(field)->default_value);
}

// The bounds of every number field given but the errors' (build_errors() takes those), in
// the table's order.
std::optional<FieldError> outofbounds(const StarRequest& q) {
  for (const Field& f : fields()) {
    // Skips fields that hold no number, the errors group and numbers not given. The first failure
    // ends the walk, so the table's order decides which error the user sees.
    if (f.number == nullptr || f.group == FieldGroup::errors || !(q.*f.number)) continue;
    const Result<double> value = bounded_field(q, f);
    if (!value) return value.error();
  }
  return std::nullopt;
}

struct Magnitude {
  double vmag;
  MagnitudeSource from;
};

// The one apparent V of the request, given or derived from Gaia's or Tycho's magnitudes. The
// table's rules have seen to it that exactly one way is given, each pair whole, and its
// bounds that the magnitudes are finite and BP-RP within the Gaia relation's range.
Result<Magnitude> magnitudefrom(const StarRequest& q) {
  // The V given goes through unchanged; the other two ways are reached only without it.
  if (q.vmag) {
    const Result<double> vmag = check_vmag(*q.vmag);
    if (!vmag) return vmag.error();
    return Magnitude{*vmag, MagnitudeSource::vmag};
  }
  if (q.gmag && q.bp_rp) return Magnitude{vmag_from_gaia(*q.gmag, *q.bp_rp), MagnitudeSource::gaia};
  if (!q.btmag || !q.vtmag)
    return refuse("vmag", std::string_view(), "missing: the apparent visual magnitude");
  const double colour = *q.btmag - *q.vtmag;
  // This test sits here because it concerns the difference of two fields, which per-field bounds
  // cannot express. The limits themselves are excluded.
  if (!(colour > kTychoColourMin && colour < kTychoColourMax))
    return refuse("btmag", *q.btmag,
                  "gives BT - VT = " + format("%.6g", colour) +
                      ", outside -0.2 to 1.8, where the Tycho relation for V holds");
  return Magnitude{vmag_from_tycho(*q.btmag, *q.vtmag), MagnitudeSource::tycho};
}

}  // namespace

std::string_view magnitude_source_name(MagnitudeSource source) {
  switch (source) {
    case MagnitudeSource::gaia:
      return "gaia";
    case MagnitudeSource::tycho:
      return "tycho";
    default:
      return "vmag";
  }
}

// The polynomial in BP-RP gives G - V, hence the subtraction. With G = 10 and a colour of 1 it is
// -0.21414, so V = 10.21414. The colour range is not checked here; the caller must have done so.
double vmag_from_gaia(double gmag, double bp_rp) {
  const double c = bp_rp;
  return gmag - (-0.02704 + 0.01424 * c - 0.2156 * (c * c) + 0.01426 * (c * c * c));
}

// With BT = 10.5 and VT = 9.9 the colour is 0.6 and V = 9.9 - 0.054 = 9.846. The range of the
// relation is left to magnitudefrom().
double vmag_from_tycho(double btmag, double vtmag) {
  return vtmag - 0.090 * (btmag - vtmag);
}

// Stops at the first refusal and returns that error alone, without the partly filled star. The
// field rules must run first, because later steps dereference optionals such as the type, y and
// cno on the strength of them.
Result<BuiltStar> build_star(const StarRequest& q) {
  BuiltStar built;
  Star& star = built.star;
  // The rules between fields first (one distance, a temperature, ...), then each field.
  if (const std::optional<FieldRuleBreach> breach = check_field_rules(q, FieldRules::star))
    return field_rule_error(*breach, q);

  if (q.name) {
    if (q.name->size() > kNameLength) {
      // The limit counts bytes: a name of letters beyond ASCII (2 to 4 bytes each in UTF-8)
      // reaches it sooner, so say so rather than miscount its characters.
      std::size_t characters = 0;
      // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), which is one per
      // character: a two-byte letter adds 1 here but 2 to size(). Equal counts mean the plain
      // message is accurate.
      for (const char c : *q.name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      if (characters == q.name->size())
        return refuse("name", *q.name, "is longer than 49 characters");
      return refuse("name", *q.name,
                    "is longer than 49 bytes: its " + std::to_string(characters) +
                        " characters take " + std::to_string(q.name->size()) +
                        " bytes of UTF-8 (a letter beyond ASCII takes 2 to 4)");
    }
    if (q.name->empty()) return refuse("name", std::string_view(), "is empty");
    // The name heads report lines: a line break or another control character would split or
    // garble them.
    for (const char c : *q.name)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
        return refuse("name", std::string_view(),
                      "contains a control character (a tab, a line break, ...)");
    star.name = *q.name;
  }

  // Runs before the conversions below, so that they work on numbers already within their bounds.
  if (const std::optional<FieldError> refused = outofbounds(q)) return *refused;

  // Exactly one distance was given (the rules refuse otherwise).
  for (const Field* f : distance_fields()) {
    // The loop does not stop at a match, so a second distance would overwrite the first; only the
    // rule check prevents that.
    if (!has_field(q, *f)) continue;
    const Result<double> ly = f->lightyears(*(q.*f->number));
    if (!ly) return ly.error();
    star.distance_ly = *ly;
    star.distance_unit = *f->distance_unit;
    star.distance_given = *(q.*f->number);
  }

  // The default passes through the same check as a given value, so a default missing from the scan
  // ranges would be refused too.
  const Result<ScanRange> range = scan_range_from_percent(q.range.value_or(numberdefault("range")));
  if (!range) return range.error();
  star.range_scale = range->range_scale;
  star.range_percent = range->range_percent;

  const Result<double> structure =
      check_structure(q.structure.value_or(numberdefault("structure")));
  if (!structure) return structure.error();
  star.structure = *structure;

  const Result<Magnitude> magnitude = magnitudefrom(q);
  if (!magnitude) return magnitude.error();
  star.vmag_used = magnitude->vmag;
  star.vmag_from = magnitude->from;
  star.av = q.av.value_or(numberdefault("av"));
  // Extinction dims a star, so removing it lowers the magnitude: 5.0 with av = 0.3 becomes 4.7.
  // vmag_used keeps the value before this correction.
  star.vmag = star.vmag_used - star.av;

  Result<StarType> spectral = StarType{};
  // A temperature takes precedence: the type and class are not read in this branch, and the star
  // becomes a dwarf of the matching type.
  if (q.teff) {
    spectral = spectral_type_from_temperature(*q.teff);
  } else {
    // Dereferenced without a test: the rules must have ensured a type wherever no temperature is
    // given.
    const Result<TypeReading> type = read_spectral_type(*q.type);
    if (!type) return type.error();
    std::optional<ClassReading> cls = type->cls;
    if (q.cls) {
      const Result<ClassReading> given = read_luminosity_class(*q.cls);
      if (!given) return given.error();
      // The class given twice, in the type and on its own: they must agree.
      if (cls && cls->luminosity_class != given->luminosity_class)
        return refuse("class", *q.cls,
                      "disagrees with the class " + type->classtext + " in the type " + *q.type +
                          ": give the class once");
      // The separate class replaces the type's even when they agree, and its note with it: type
      // "K0 IV-V" with class "IV" leaves no range note from the class.
      cls = *given;
    }
    if (cls && !cls->note.empty()) built.notes.push_back(cls->note);
    if (!type->note.empty()) built.notes.push_back(type->note);
    // Only the white dwarf reading sets teff_k, and it sets the class VII as well, so
    // dereferencing cls below is sound. DA2 gives 50400 / 2 = 25200 K and skips the table lookup.
    if (type->teff_k) {
      // A white dwarf: its temperature is its index's, whatever the class tag.
      StarType white;
      white.type = type->type;
      white.luminosity_class = cls->luminosity_class;
      white.teff_k = *type->teff_k;
      spectral = white;
    } else {
      spectral = spectral_type_from(type->type.letter, type->type.subtype,
                                    cls ? cls->luminosity_class : LuminosityClass::dwarf);
    }
  }
  if (!spectral) return spectral.error();
  star.type = spectral->type;
  star.luminosity_class = spectral->luminosity_class;
  star.teff_k = spectral->teff_k;
  star.type_from_teff = spectral->type_from_teff;
  // Comes after the copies into star because the note prints the type and temperature from there.
  if (spectral->giant_fallback)
    built.notes.push_back(format("no giant temperature for type %s: the dwarf value %s K is used",
                                 spectral_type_name(star.type).c_str(),
                                 shortest(star.teff_k).c_str()));

  Result<Chemistry> chemistry = Chemistry{};
  if (q.x) {  // with y and cno (the rules refuse otherwise)
    chemistry = custom_chemistry(*q.x, *q.y, *q.cno);
  } else {
    // With neither fractions nor a name, the clayton mixture is the default.
    chemistry =
        q.chemistry ? chemistry_named(*q.chemistry) : chemistry_preset(ChemistryPreset::clayton);
  }
  if (!chemistry) return chemistry.error();
  star.chemistry = *chemistry;
  return built;
}

}  // namespace marivolt
