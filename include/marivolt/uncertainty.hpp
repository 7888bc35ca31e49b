// Error bars: what the measurement errors of the inputs do to the model, by Monte Carlo. Each
// draw takes the distance, magnitude and temperature from independent normal distributions
// around the given values, models the drawn star at the drawn distance and solves its ZAMS
// distance; the draws are summarised as percentiles, mean and standard deviation per quantity,
// fractions and counts. The random numbers are a counter-based stream keyed by (seed, row) and
// counted by draw, so a result depends on nothing but its inputs: not on threads, order or
// scheduling. Everything here is a pure function of its arguments and safe to call from
// several threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"

namespace marivolt {

// "ly", "pc", "parallax", "parallax_mas", "au".
std::string_view distance_field_name(DistanceUnit unit);
// A distance given in `unit` in light-years, converted and refused as the builders do.
Result<double> lightyears_from(DistanceUnit unit, double value);
// Light-years in `unit`, the inverse of the conversion above (parallaxes in arc-seconds or
// milli-arc-seconds).
double lightyears_to(DistanceUnit unit, double lightyears);

// The samples' and the seed's bounds are the field table's (marivolt/fields.hpp); the seed
// keys the draws' stream with at most 53 bits, a double's whole numbers.
inline constexpr int kDefaultSamples = 1000;
inline constexpr std::uint64_t kMaxSeed = std::uint64_t{1} << 53;
inline constexpr std::uint64_t kDefaultSeed = 1;

// The one-sigma errors of a star's inputs; 0 means exact.
struct MeasurementErrors {
  DistanceUnit unit = DistanceUnit::ly;
  double distance = 0.0;  // the given distance, in `unit`
  double distance_error = 0.0;
  // The magnitude as given: vmag, or Gaia's G with BP-RP, or Tycho's VT with BT (the colour).
  // vmag_error is the error of the magnitude given (vmag_error, gmag_error or vtmag_error),
  // colour_error that of bp_rp or btmag. A V from G also takes the relation's scatter
  // (kGaiaScatter) in every draw.
  MagnitudeSource from = MagnitudeSource::vmag;
  double magnitude = 0.0, colour = 0.0;
  double vmag_error = 0.0;
  double colour_error = 0.0;
  double av = 0.0, av_error = 0.0;
  double teff_error = 0.0;  // K; with a spectral type, around the type's temperature
  // Whether the draws move the V the model sees.
  bool varies_vmag() const {
    return vmag_error > 0 || colour_error > 0 || av_error > 0 || from == MagnitudeSource::gaia;
  }
};

struct DrawSettings {
  int samples = kDefaultSamples;
  std::uint64_t seed = kDefaultSeed;
  // The row's index in a catalogue from 0; 0 for a single scan.
  std::uint64_t row = 0;
};

// Whether the request gives any field of the group errors (samples and seed included).
bool has_error_fields(const StarRequest& request);

struct ErrorPlan {
  MeasurementErrors errors;
  DrawSettings settings;
};
// The errors of the request's star, or nothing when it gives no error field. Refused, naming
// the field, as the field table says (marivolt/fields.hpp): an error given without the field
// it is the error of ("pc_error: 0.1 needs the distance pc, but the distance is given as
// ly"), samples or seed without any error, then a value outside its field's bounds (an error
// below 0, samples outside 10 to 1000000 or not whole, a seed outside 0 to 2^53).
Result<std::optional<ErrorPlan>> build_errors(const StarRequest& request);

// Random numbers. Draw `draw` of row `row` under `seed` is one Philox4x64 block: counter
// (draw, 0, 0, 0), key (seed, row). Its first three words become uniforms in (0, 1) on the
// grid 2^-53 (1, 3, 5, ...), and each uniform a standard normal through the inverse of the
// normal distribution function (Boost.Math's erfc_inv, rational approximations and libm's
// log and sqrt: the bytes are promised per build).
struct Deviates {
  double distance = 0.0, vmag = 0.0, teff = 0.0;
};
// The block of draw `draw`: Philox4x64 (ten rounds) of counter (draw, word, 0, 0), key (seed,
// row); word 0 for the deviates above.
std::array<std::uint64_t, 4> draw_bits(std::uint64_t seed, std::uint64_t row, std::uint64_t draw,
                                       std::uint64_t word = 0);
Deviates draw_deviates(std::uint64_t seed, std::uint64_t row, std::uint64_t draw);
// The photometry's deviates, from the block of word 1 (its first three words): the
// extinction, the colour (bp_rp or btmag) and the Gaia relation's scatter.
struct PhotometryDeviates {
  double av = 0.0, colour = 0.0, scatter = 0.0;
};
PhotometryDeviates draw_photometry_deviates(std::uint64_t seed, std::uint64_t row,
                                            std::uint64_t draw);
// The standard normal quantile of p in (0, 1).
double normal_quantile(double p);

// Statistics over a sample.
// The p-th percentile (0 <= p <= 100) of sorted values, linear between order statistics
// (position (n - 1) p / 100; the usual definition, type 7). NaN for an empty sample.
double percentile(std::span<const double> sorted, double p);
// Mean and standard deviation by Welford's update: equal values give exactly that value and 0.
struct RunningMoments {
  long long count = 0;
  double mean = 0.0;
  double m2 = 0.0;
  void add(double x);
  // Sample standard deviation (divisor n - 1); 0 for a single value, NaN for none.
  double std() const;
};

enum class DrawStatus {
  ok,
  dropped,           // no model: distance, parallax or temperature drawn at or below zero
  luminosity_limit,  // the drawn star is above the luminosity limit at the drawn distance
  undefined,         // a model value is not finite
};

// One draw: the drawn inputs and what the model gives there. The step values are set for an
// ok draw; age_yr only where nuclear_ratio >= 1; zams_distance_ly where the drawn star has a
// ZAMS distance (any draw that was not dropped).
struct Draw {
  int index = 0;
  DrawStatus status = DrawStatus::ok;
  double distance = 0.0;  // in the given unit
  double distance_ly = 0.0;
  double vmag = 0.0;  // the V the model sees: the apparent V drawn less the extinction drawn
  double teff_k = 0.0;
  double luminosity_lsun = 0.0, mass_msun = 0.0, radius_rsun = 0.0;
  double central_temperature_k = 0.0, central_density_kg_m3 = 0.0;
  double nuclear_ratio = 0.0, core_lifetime_yr = 0.0;
  std::optional<double> age_yr;
  bool white_dwarf = false, red_dwarf = false, red_giant = false;
  std::optional<double> zams_distance_ly;
  int evaluations = 0;  // models computed for this draw
};

// What the draws start from: the nominal star, its ZAMS search and the errors. Made once per
// star; a draw is then a function of the plan and its index alone.
class DrawPlan {
 public:
  DrawPlan(const Star& star, const Zams& nominalzams, const ErrorPlan& plan);
  Draw draw(int index) const;
  const Star& star() const { return star_; }
  const ErrorPlan& plan() const { return plan_; }
  int setup_evaluations() const { return setupevaluations_; }

 private:
  std::optional<double> zams_for(const Star& drawn, double vmagshift, double teffshift,
                                 int& evaluations) const;
  // The V the model sees in draw `index`, z the draw's magnitude deviate.
  double drawn_vmag(int index, double z) const;
  Star star_;
  Zams nominalzams_;
  ErrorPlan plan_;
  double slope_ = 0.0;      // d ln(ratio) / d ln(distance) at the nominal ZAMS distance
  double teffshift_ = 0.0;  // d ln(ZAMS distance) / d teff
  int setupevaluations_ = 0;
};

// The percentiles summarised by default: 2.5, 16, 50, 84, 97.5.
const std::vector<double>& default_percentiles();
// The key of a percentile: "q" + two-digit integer part + "_" + decimals: q02_5, q50, q99_9.
std::string percentile_key(double p);

struct QuantitySummary {
  std::string_view name;            // luminosity_lsun, ..., zams_distance_ly, zams_distance_pc, ...
  long long count = 0;              // draws that have it
  std::vector<double> percentiles;  // one per asked percentile; NaN when count is 0
  double mean = 0.0, std = 0.0;     // NaN when count is 0
};

struct Uncertainty {
  int samples = 0, dropped = 0, luminosity_limit = 0, undefined = 0;
  std::uint64_t seed = 0;
  DistanceUnit unit = DistanceUnit::ly;
  // Fractions of the modelled draws (status ok); NaN when none was modelled.
  double p_past_zams = 0.0;
  double fraction_white_dwarf = 0.0, fraction_red_dwarf = 0.0, fraction_red_giant = 0.0;
  std::vector<double> asked;  // the percentiles, in percent
  std::vector<QuantitySummary> quantities;
  long long evaluations = 0;  // models computed by the draws (the plan's own not counted)
  const QuantitySummary* find(std::string_view name) const;
};

// The quantities summarised, in order: distance_ly, luminosity_lsun, mass_msun, radius_rsun,
// central_temperature_k, central_density_kg_m3, nuclear_ratio, age_yr, zams_distance_ly; then
// for a distance given in another unit its twins distance_<unit> and zams_distance_<unit>.
std::vector<std::string_view> quantity_names(DistanceUnit unit);
// A draw's value of a quantity, if it has one.
std::optional<double> quantity_of(const Draw& draw, std::string_view name, DistanceUnit unit);

Uncertainty summarize(const ErrorPlan& plan, std::span<const Draw> draws,
                      const std::vector<double>& asked = default_percentiles());

// Every draw of the plan in order, one after the other.
std::vector<Draw> draw_all(const DrawPlan& plan);

}  // namespace marivolt
