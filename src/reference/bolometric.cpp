/*
 * Interpolates the bolometric correction linearly in log temperature, holding the end values
 * outside the table.
 */
#include "reference/bolometric.hpp"

#include <array>

namespace marivolt {

namespace {

struct Node {
  double logt;
  double bc;
};

// Hottest first; consecutive nodes bound segments 1 to 33.
constexpr std::array<Node, 34> kZombeck = {{
    {4.50, -3.34}, {4.48, -3.17},  {4.43, -2.80},  {4.38, -2.50}, {4.34, -2.23}, {4.27, -1.77},
    {4.21, -1.39}, {4.18, -1.21},  {4.16, -1.04},  {4.13, -0.85}, {4.09, -0.66}, {4.03, -0.40},
    {3.98, -0.25}, {3.935, -0.15}, {3.913, -0.12}, {3.86, -0.08}, {3.84, -0.06}, {3.815, -0.04},
    {3.79, -0.05}, {3.77, -0.06},  {3.76, -0.07},  {3.74, -0.10}, {3.73, -0.15}, {3.72, -0.19},
    {3.68, -0.25}, {3.64, -0.65},  {3.62, -0.90},  {3.59, -1.20}, {3.55, -1.48}, {3.54, -1.76},
    {3.53, -2.03}, {3.51, -2.31},  {3.49, -2.62},  {3.42, -4.20},
}};

}  // namespace

double bolometric(double xt, const BcProbe& probe) {
  // Stays 0 for a NaN, which fails every comparison below.
  double bc = 0.0;
  if (xt > kZombeck.front().logt) bc = kZombeck.front().bc;
  if (xt < kZombeck.back().logt) bc = kZombeck.back().bc;
  for (std::size_t k = 0; k + 1 < kZombeck.size(); ++k) {
    const Node& hot = kZombeck[k];
    const Node& cool = kZombeck[k + 1];
    // Both ends are inclusive, so an inner node matches two segments: 3.84 calls the probe for 16
    // and 17, and the later result is returned.
    if (cool.logt <= xt && xt <= hot.logt) {
      // For xt = 3.66 between 3.68 and 3.64: -0.25 + 0.02 * -0.40 / 0.04 = -0.45.
      bc = hot.bc + (hot.logt - xt) * (cool.bc - hot.bc) / (hot.logt - cool.logt);
      if (probe) probe(bc, static_cast<int>(k) + 1);
    }
  }
  return bc;
}

BolometricSpan bolometricspan() {
  return {kZombeck.back().logt, kZombeck.front().logt};
}

}  // namespace marivolt
