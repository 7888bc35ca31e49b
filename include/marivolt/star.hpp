// A star as the program models it, and the builders that make one from what a user gives:
// each builder either returns a complete value or a FieldError naming the field, the value
// and what is allowed. Front ends word the error in their own terms (an option, a column, a
// keyword); the engine never prints.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace marivolt {

// Default heavy-element distribution (mass fractions by atomic number); entries 1 and 2 hold
// the hydrogen and helium of the same composition.
inline constexpr std::array<double, 30> kDefaultDistribution = {
    0.0,        0.5976,     0.3825,     0.0,       0.0,        0.0,        0.0028685,  0.00089641,
    0.0083665,  1.1952e-05, 0.0059761,  2.988e-05, 0.00035856, 2.988e-05,  0.00053785, 0.0,
    0.00041833, 4.1833e-05, 0.00017928, 0.0,       4.7808e-05, 0.0,        0.0,        0.0,
    0.0,        0.0,        0.00011952, 0.0,       3.5856e-05, 5.9761e-06,
};

// The luminosity classes, from the brightest: their names are luminosity_class_name()'s.
enum class LuminosityClass {
  supergiant,    // I
  bright_giant,  // II
  giant,         // III
  subgiant,      // IV
  dwarf,         // V, dwarf or regular
  zams,          // ZAMS V: on the zero-age main sequence
  subdwarf,      // VI
  white_dwarf,   // VII
};

// The chemistry presets, and custom: a composition given as X, Y, CNO.
enum class ChemistryPreset {
  schwarzschild,  // population I
  brask,          // helium-rich
  experimental,   // mu-varied
  clayton,        // the Sun's
  custom,
};

struct Chemistry {
  ChemistryPreset preset = ChemistryPreset::clayton;
  double x = 0.0, y = 0.0, z = 0.0;
  double mu = 0.0;   // mean molecular weight of the fully ionised gas
  double cno = 0.0;  // mass fraction of C + N + O
  std::array<double, 30> distribution = kDefaultDistribution;
};

// A spectral type: letter O B A F G K M (or V for the calibration sun) and subtype 0 to 10;
// or a white dwarf, letter D with its letters ("A", "QZ") and its temperature index as the
// subtype.
struct SpectralType {
  char letter = 'V';
  double subtype = 0.0;
  std::string white_dwarf;  // the letters after D; empty for any other type
};

// The unit a distance was given in, named as its field.
enum class DistanceUnit { ly, pc, parallax, parallax_mas, au };

// Where the apparent V came from: given as vmag, or derived from Gaia's G and BP-RP, or from
// Tycho's BT and VT.
enum class MagnitudeSource { vmag, gaia, tycho };

// Everything a depth scan needs.
struct Star {
  std::string name = "star";  // at most 49 characters
  double distance_ly = 0.0;   // nominal distance
  // The distance as it was given: its unit and value (distance_ly for ly). Outputs give
  // distances in this unit too.
  DistanceUnit distance_unit = DistanceUnit::ly;
  double distance_given = 0.0;
  double range_percent = 5.0;  // the range scanned, in percent of the nominal distance
  double range_scale = 1.0;    // the step's scale: 1 for +-5 %, 2 for +-10 %, ...
  double structure = 3.0;      // polytrope index: 3, 1.5 or 3.5
  double vmag = 0.0;           // the apparent visual magnitude the model sees: vmag_used - av
  double vmag_used = 0.0;      // the apparent V given or derived, before extinction
  MagnitudeSource vmag_from = MagnitudeSource::vmag;
  double av = 0.0;  // interstellar extinction in V, mag
  SpectralType type;
  LuminosityClass luminosity_class = LuminosityClass::dwarf;
  double teff_k = 5770.0;
  bool type_from_teff = false;  // entered as a temperature; the type is the dwarf type of it
  Chemistry chemistry;
};

// A refused input: `field` is the engine's name for it (ly, pc, parallax, parallax_mas, au,
// range, name, structure, vmag, teff, type, class, chemistry, x, y, cno), `value` the value as
// given, `problem` what is wrong with it, worded to follow the value ("is not one of 3, 1.5,
// 3.5"). message("--structure") gives "--structure: 2 is not one of 3, 1.5, 3.5".
struct FieldError {
  std::string field;
  std::string value;
  std::string problem;
  std::string message(std::string_view label) const;
  std::string message() const { return message(field); }
};

// A value or the error that refused it.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(FieldError error) : v_(std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }
  const FieldError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, FieldError> v_;
};

// Text for a number in a message or a machine-readable field: the shortest form that reads
// back as the same double ("8.7", "2", "1e+300"); "nan", "inf", "-inf" for the others.
std::string shortest(double value);

// Distances: each returns light-years, converted as the dialogue converts them (3.26 ly per
// parsec; parallax through the program's own degree and radian factors), refused as the
// dialogue refuses them (not a positive finite number, or no positive finite distance).
Result<double> lightyears_from_ly(double ly);
Result<double> lightyears_from_pc(double pc);
Result<double> lightyears_from_parallax(double arcseconds);
Result<double> lightyears_from_parallax_mas(double milliarcseconds);
Result<double> lightyears_from_au(double au);

struct ScanRange {
  double range_scale;
  double range_percent;
};
// The scan ranges, in the order of the dialogue's menu: +-5 % (options 1 to 4), then 10, 20, 40,
// 1 and 0.1 % (options 5 to 9).
inline constexpr ScanRange kScanRanges[] = {{1, 5},      {2.0, 10.0}, {4.0, 20.0},
                                            {8.0, 40.0}, {0.2, 1},    {0.02, 0.1}};
// The dialogue's scan ranges by percent: 5, 10, 20, 40, 1 or 0.1.
Result<ScanRange> scan_range_from_percent(double percent);
// A polytrope index 3, 1.5 or 3.5.
Result<double> check_structure(double n);
// Any finite magnitude.
Result<double> check_vmag(double vmag);

// "vmag", "gaia", "tycho".
std::string_view magnitude_source_name(MagnitudeSource source);
// V from Gaia EDR3/DR3 G and BP-RP (c): V = G - (-0.02704 + 0.01424 c - 0.2156 c^2 +
// 0.01426 c^3), evaluated as written (the powers of c as products, the sum left to right).
// Riello et al. 2021, A&A 649, A3, tables C.1 and C.2: for -0.5 < BP-RP < 5.0, with a scatter
// of 0.03017 mag. Not for DR2's G.
double vmag_from_gaia(double gmag, double bp_rp);
inline constexpr double kGaiaColourMin = -0.5, kGaiaColourMax = 5.0;
inline constexpr double kGaiaScatter = 0.03017;
// V from Tycho BT and VT: V = VT - 0.090 (BT - VT), the Hipparcos catalogue's transformation
// (ESA 1997, vol. 1, section 1.3), for -0.2 < BT-VT < 1.8; not for M types or strongly
// reddened stars.
double vmag_from_tycho(double btmag, double vtmag);
inline constexpr double kTychoColourMin = -0.2, kTychoColourMax = 1.8;
// The largest interstellar extinction taken, mag.
inline constexpr double kMaxExtinction = 30.0;
// The letters of the temperature table and V, the calibration sun: O B A F G K M V.
bool is_spectral_letter(char c);
// Those letters typed in lower case raised to upper case; any other character stays as typed.
char raise_spectral_letter(char c);

// A type and class with its temperature, or a temperature with its dwarf type.
struct StarType {
  SpectralType type;
  LuminosityClass luminosity_class = LuminosityClass::dwarf;
  double teff_k = 0.0;
  bool type_from_teff = false;
  // No giant temperature for this type: the dwarf value stands in, the class stays.
  bool giant_fallback = false;
};
// The temperature of a type and class as the dialogue looks it up, giant fallback included.
// letter: O B A F G K M or V (lower case raised); subtype 0 to 10; class 1 to 8.
Result<StarType> spectral_type_from(char letter, double subtype, LuminosityClass luminosity_class);
// A surface temperature (positive, finite) with the dwarf type of that temperature.
Result<StarType> spectral_type_from_temperature(double kelvin);
// A class as users and catalogues write it (field "class"), in any case, blanks around it
// ignored: "I", "II", "III", "IV", "V", "ZAMS", "VI", "VII"; the supergiants' "Ia", "Iab",
// "Ib", "Ia+" and "0" are class I. A range of two classes ("IV-V", "III/IV") takes the first,
// and `note` says so (empty otherwise).
struct ClassReading {
  LuminosityClass luminosity_class = LuminosityClass::dwarf;
  std::string note;
};
Result<ClassReading> read_luminosity_class(std::string_view text);
Result<LuminosityClass> parse_luminosity_class(std::string_view text);
// A spectral type as users and catalogues write it: see marivolt/star_type.hpp.
// The class as the options name it ("V" for dwarf or regular, "ZAMS", ...).
std::string luminosity_class_name(LuminosityClass luminosity_class);
// The type as the program prints it: a subtype equal to a whole number 0 to 10 with %d
// ("A1", "M10", "V0"), any other with %2.1f ("A1.5"); a white dwarf with its letters and
// its index in the shortest form ("DA2", "DB3.5").
std::string spectral_type_name(char letter, double subtype);
std::string spectral_type_name(const SpectralType& type);
// That whole number, or -1 for the %2.1f form.
int whole_subtype(double subtype);

// Mean molecular weight of a fully ionised gas.
double mean_molecular_weight(double x, double y, double z);
// The presets 1, 2, 4, 5 of the chemistry menu (custom is refused: it needs X, Y, CNO).
Result<Chemistry> chemistry_preset(ChemistryPreset preset);
// A preset by name (schwarzschild, brask, experimental, clayton, any case) or number.
Result<Chemistry> chemistry_named(std::string_view name);
// The custom composition: Z = 1 - X - Y, refused as the dialogue refuses (X outside 0..1, Z
// outside 0..1, Y < 0, CNO < 0 or CNO > Z).
Result<Chemistry> custom_chemistry(double x, double y, double cno);
// The preset's name as chemistry_named takes it; "custom" for a custom composition.
std::string chemistry_name(ChemistryPreset preset);

// A star as the command line, a catalogue row or a Python call gives it: every field
// optional, with the defaults of `marivolt scan`. Exactly one distance; teff or type; the
// chemistry by name or all three of x, y, cno.
struct StarRequest {
  std::optional<std::string> name;
  std::optional<double> ly, pc, parallax, parallax_mas, au;
  std::optional<double> range;      // percent, default 5
  std::optional<double> structure;  // polytrope index, default 3
  std::optional<double> vmag;
  // The magnitude another way (exactly one of vmag, gmag with bp_rp, btmag with vtmag), and
  // the extinction in V (default 0).
  std::optional<double> gmag, bp_rp, btmag, vtmag;
  std::optional<double> av;
  std::optional<double> teff;
  std::optional<std::string> type;
  std::optional<std::string> cls;  // field "class"
  std::optional<std::string> chemistry;
  std::optional<double> x, y, cno;
  // The one-sigma errors (group "errors"): of the distance given, in its unit; of the
  // magnitudes and the extinction; of the temperature (teff's, or the type's). With samples
  // and seed, what the draws take; see marivolt/uncertainty.hpp. build_star() does not read
  // them.
  std::optional<double> ly_error, pc_error, parallax_error, parallax_mas_error, au_error;
  std::optional<double> vmag_error, teff_error;
  std::optional<double> gmag_error, bp_rp_error, btmag_error, vtmag_error, av_error;
  std::optional<double> samples, seed;
};

struct BuiltStar {
  Star star;
  std::vector<std::string> notes;  // things worth telling the user (the giant fallback)
};
// The star, or the first field refused. A missing or conflicting field is an error on the
// field concerned (field "distance" when none or several distances are given).
Result<BuiltStar> build_star(const StarRequest& request);

}  // namespace marivolt
