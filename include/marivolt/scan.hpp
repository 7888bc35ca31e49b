// The depth scan as values: the star at twenty distances around the nominal one, each step
// with every quantity the report prints for it, how the scan ended, and the ZAMS distance
// where Lnuc/Lobserved = 1. Nothing here reads input, prints or ends the process, and nothing
// is shared between calls: scans run in parallel threads.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "marivolt/star.hpp"

namespace marivolt {

inline constexpr int kScanSteps = 20;
// Luminosity above which the model is not a stable star (solar units).
inline constexpr double kLuminosityLimit = 10000000.0;

// The polytropic model at one distance. Masses come from the mass-luminosity relation
// L ~ M^x: x = 3.409 is the best fit (mass_msun), x = 3 and x = 4 bound it. "no_bc" values are
// formed from the luminosity without bolometric correction.
struct StarModel {
  double distance_ly = 0.0;
  double vmag = 0.0;  // apparent visual magnitude
  double teff_k = 0.0;
  double log_teff = 0.0;
  double bolometric_correction = 0.0;
  double distance_pc = 0.0;
  double absolute_vmag = 0.0;        // M
  double absolute_bolometric = 0.0;  // M + BC
  double luminosity_lsun = 0.0, luminosity_no_bc_lsun = 0.0;
  double mass_high_msun = 0.0, mass_high_no_bc_msun = 0.0;  // x = 3
  double mass_low_msun = 0.0, mass_low_no_bc_msun = 0.0;    // x = 4
  double mass_msun = 0.0, mass_no_bc_msun = 0.0;            // x = 3.409
  double radius_rsun = 0.0, radius_no_bc_rsun = 0.0;
  double lifetime_yr = 0.0;  // main-sequence lifetime from the mass
  double radius_m = 0.0, mass_kg = 0.0;
  double mean_density_kg_m3 = 0.0, central_density_kg_m3 = 0.0;
  double central_pressure_pa = 0.0;
  double eddington_fbeta = 0.0;     // (1 - beta) / beta^4
  double beta = 0.0;                // gas pressure over total pressure
  double radiation_fraction = 0.0;  // 1 - beta
  double gas_pressure_pa = 0.0, radiation_pressure_pa = 0.0;
  double radiation_gas_ratio = 0.0;
  double central_temperature_k = 0.0;
  double central_radiation_pressure_pa = 0.0;
  double binding_energy_j = 0.0;
};

// Whether a model stopped at the luminosity limit (L/Lsun above kLuminosityLimit): only its
// luminosities are formed then.
bool over_luminosity_limit(const StarModel& model);
// The polytrope index a structure is modelled with (3, 1.5 or 3.5; any other value is n = 3),
// and whether its gas-pressure fraction beta comes from Eddington's quartic (n = 3 only).
double polytrope_index(double structure);
bool polytrope_uses_eddington_beta(double structure);

// Nuclear luminosities of a step's model, solar units.
struct Nuclear {
  double pp_lsun = 0.0;  // pp chain, screened
  double cno_lsun = 0.0;
  double triple_alpha_lsun = 0.0;
  double hydrogen_lsun = 0.0;  // pp + CNO
  double nuclear_lsun = 0.0;
};

// The classification's regions in the plane log10 Teff (K), log10 L/Lsun. A box holds the
// points with tlo <= log T <= thi and log L <= ltop: four white-dwarf boxes (a star smaller
// than 0.03 Rsun of at least 0.22 Msun is a white dwarf too) and the red-dwarf box. Red giants
// lie strictly inside the giant region.
struct ClassBox {
  double tlo, thi, ltop;
};
inline constexpr ClassBox kWhiteDwarfBoxes[4] = {
    {4.2, 4.6, 0.0}, {4.0, 4.2, -1.5}, {3.8, 4.0, -2.0}, {3.4, 3.8, -3.0}};
inline constexpr ClassBox kRedDwarfBox = {3.0, 3.4, -4.0};
struct GiantRegion {
  double tlo, thi, llo, lhi;
};
inline constexpr GiantRegion kRedGiantRegion = {3.4, 3.7, 0.5, 3.0};

// Whether a point lies in a white-dwarf region: in one of kWhiteDwarfBoxes, or smaller than
// 0.03 Rsun with at least 0.22 Msun. This is the white-dwarf flag as the classification first
// finds it, before a point in the red-dwarf box is told apart.
bool in_white_dwarf_region(double lsun, double msun, double rsun, double teff_k);

struct Classification {
  bool white_dwarf = false;      // in a white-dwarf box, not in the red-dwarf box
  bool red_white_dwarf = false;  // in a white-dwarf box and in the red-dwarf box
  bool red_giant = false;
  // In the red-dwarf box, white-dwarf box or not: the outputs' red_dwarf. The report names a
  // red dwarf only with the white-dwarf flag (red_white_dwarf above).
  bool red_dwarf = false;
};

// The hydrogen-burning core (hotter than 10^7 K) and the age it gives.
struct CoreAge {
  double core_radius_rsun = 0.0;
  double core_radius_fraction = 0.0;  // of the star's radius
  double hydrogen_burnt = 0.0;        // mass fraction of X burnt in the core
  double normalised_x = 0.0;          // X that brings Lnuc down to Lobserved
  double core_mass_kg = 0.0;
  double core_mass_msun = 0.0;
  double core_mass_fraction = 0.0;  // of the star's mass
  double core_x = 0.0, core_y = 0.0, core_mu = 0.0;
  double age_yr = 0.0;
  double core_lifetime_yr = 0.0;
};

enum class StepStatus {
  ok,
  luminosity_limit,  // L/Lsun above kLuminosityLimit: only distance_ly, vmag, teff_k, log_teff,
                     // bolometric_correction, distance_pc, the absolute magnitudes and the two
                     // luminosities of the model are set
  model_undefined,   // computed, but a model value is not finite
};

struct Step {
  int index = 0;  // 0 (farthest) to 19; -1 for a model at an arbitrary distance
  double distance_ly = 0.0;
  double percent_from_nominal = 0.0;
  double parallax_error_arcsec = 0.0;  // parallax difference from the nominal distance
  StepStatus status = StepStatus::ok;
  StarModel model;
  Nuclear nuclear;
  double pp_ratio = 0.0;       // Lpp / Lobserved
  double nuclear_ratio = 0.0;  // Lnuc / Lobserved
  bool positive_age() const { return !(nuclear_ratio < 1); }
  Classification flags;
  CoreAge core;
};

enum class ScanEnd { complete, luminosity_limit };

struct ScanResult {
  Star star;
  // Complete: the twenty steps. Stopped: the steps up to the one that stopped it, included.
  std::vector<Step> steps;
  ScanEnd end = ScanEnd::complete;
  bool undefined() const;  // any step's model not finite
};

ScanResult scan(const Star& star);
// One step at any distance, the same arithmetic as a scan step (index -1).
Step model_at(const Star& star, double distance);

namespace detail {
// Called with the bolometric correction of every table segment evaluated, for a front end
// that checks each (the interactive program reports a positive one and waits).
using BolometricProbe = std::function<void(double bc, int segment)>;
// scan(star) with every correction handed to `probe` as it is evaluated.
ScanResult scan(const Star& star, const BolometricProbe& probe);
}  // namespace detail
// The distance of scan step j.
double step_distance(const Star& star, int j);

// What a scan gives but the model cannot vouch for: a polytrope with fixed tables, asked about
// a star outside what they hold. A warning is a result, not a failure: the values stand.
struct ScanWarning {
  std::string code;     // one of scan_warning_kinds()
  std::string message;  // one sentence with the numbers that matter
};
// Every warning code with what it means, in the order scan_warnings() gives them:
// teff_outside_tables, age_beyond_universe, radius_beyond_1000_rsun,
// mass_outside_0.08_150_msun, white_dwarf_flag_without_class_vii, luminosity_limit.
struct ScanWarningKind {
  std::string_view code;
  std::string_view meaning;  // one line, for the field listing and the manual
};
std::span<const ScanWarningKind> scan_warning_kinds();
// The limits the warnings hold a scan to.
inline constexpr double kUniverseAgeYr = 13.8e9;
inline constexpr double kLargestRadiusRsun = 1000.0;
inline constexpr double kLightestMassMsun = 0.08, kHeaviestMassMsun = 150.0;
// Proxima Centauri's parallax: no star but the Sun has a larger one.
inline constexpr double kProximaParallaxArcsec = 0.7685;
// The warnings of a result, each code at most once, in the order of scan_warning_kinds(). Steps
// count where their value is defined; an age counts where the step has one (PosAge).
std::vector<ScanWarning> scan_warnings(const ScanResult& result);

enum class ZamsKind { crossing, jump, none, limit };
enum class ZamsSide { in, nearer, farther, none };

// Where Lnuc/Lobserved - 1 changes sign: the bracket [near, far] with far - near <= 1e-9 near
// (or adjacent doubles; finer, the ratio's last digits are rounding noise); `distance_ly` is
// its near end. In
// the scanned range the farthest bracket; outside it the crossing nearest the nominal distance,
// searched up to 1000 times nearer and farther.
struct Zams {
  ZamsKind kind = ZamsKind::none;
  ZamsSide side = ZamsSide::none;
  std::optional<double> distance_ly;                   // set for crossing and jump
  double bracket_near_ly = 0.0, bracket_far_ly = 0.0;  // the bracket [near, far]
  double ratio_near = 0.0, ratio_far = 0.0;            // Lnuc / Lobserved at its ends
  // How far the search went on each side, light-years: to the end when nothing was found; a
  // side stops once a crossing nearer the nominal distance is known.
  double searched_near_ly = 0.0, searched_far_ly = 0.0;
  int evaluations = 0;  // models computed by the search
  bool in_range() const { return side == ZamsSide::in; }
};

Zams find_zams(const ScanResult& result);
const char* zams_kind_name(ZamsKind kind);  // "crossing", "jump", "none", "limit"
const char* zams_side_name(ZamsSide side);  // "in", "nearer", "farther", "" for none
// One line for people: "ZAMS distance 7.79 ly (outside the scanned range, nearer)", or why
// there is none.
std::string zams_note(const Zams& zams);

}  // namespace marivolt
