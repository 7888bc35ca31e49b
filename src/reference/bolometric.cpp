#include "reference/bolometric.hpp"

#include <array>
#include <cstddef>

namespace marivolt {

namespace {

struct Node {
  double log_teff;
  double correction;
};

// Hottest first; consecutive nodes bound the segments, numbered from kFirstSegment.
constexpr auto kZombeck = std::to_array<Node>({
    {4.50, -3.34}, {4.48, -3.17},  {4.43, -2.80},  {4.38, -2.50}, {4.34, -2.23}, {4.27, -1.77},
    {4.21, -1.39}, {4.18, -1.21},  {4.16, -1.04},  {4.13, -0.85}, {4.09, -0.66}, {4.03, -0.40},
    {3.98, -0.25}, {3.935, -0.15}, {3.913, -0.12}, {3.86, -0.08}, {3.84, -0.06}, {3.815, -0.04},
    {3.79, -0.05}, {3.77, -0.06},  {3.76, -0.07},  {3.74, -0.10}, {3.73, -0.15}, {3.72, -0.19},
    {3.68, -0.25}, {3.64, -0.65},  {3.62, -0.90},  {3.59, -1.20}, {3.55, -1.48}, {3.54, -1.76},
    {3.53, -2.03}, {3.51, -2.31},  {3.49, -2.62},  {3.42, -4.20},
});
constexpr int kFirstSegment = 1;  // the hottest segment's number, as the probe is told it

// The correction of a temperature no comparison places in or beyond the table (not a number).
constexpr double kUnplacedCorrection = 0.0;

}  // namespace

double bolometric(double log_teff, const CorrectionProbe& probe) {
  double correction = kUnplacedCorrection;
  if (log_teff > kZombeck.front().log_teff) correction = kZombeck.front().correction;
  if (log_teff < kZombeck.back().log_teff) correction = kZombeck.back().correction;
  for (std::size_t segment = 0; segment + 1 < kZombeck.size(); ++segment) {
    const Node& hot = kZombeck[segment];
    const Node& cool = kZombeck[segment + 1];
    if (cool.log_teff <= log_teff && log_teff <= hot.log_teff) {
      correction = hot.correction + (hot.log_teff - log_teff) * (cool.correction - hot.correction) /
                                        (hot.log_teff - cool.log_teff);
      if (probe) probe(correction, static_cast<int>(segment) + kFirstSegment);
    }
  }
  return correction;
}

BolometricSpan bolometric_span() {
  return {kZombeck.back().log_teff, kZombeck.front().log_teff};
}

}  // namespace marivolt
