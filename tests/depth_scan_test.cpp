#include "scan/depth_scan.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace marivolt {
namespace {

// A double whose log10 is exactly `target` where there is one (every bound below has one), so
// the cases sit on the box bounds themselves.
double exp10exact(double target) {
  double v = std::exp(target * std::log(10.0));
  for (int i = 0; i < 64 && std::log10(v) != target; ++i)
    v = std::nextafter(v, std::log10(v) < target ? INFINITY : 0.0);
  return v;
}

TEST(Classify, TheBoundsAreReachedExactly) {
  for (double bound : {4.6, 4.2, 4.0, 3.8, 3.7, 3.4, 3.0, 0.0, -1.5, -2.0, -3.0, -4.0, 0.5})
    EXPECT_EQ(std::log10(exp10exact(bound)), bound);
}

TEST(Classify, BoxBoundsAreInclusiveAndRedGiantBoundsStrict) {
  struct Case {
    double logt, logl;
    int wdwarf, reddwarf, redgiant;
  };
  const Case cases[] = {
      // White-dwarf boxes 0 to 3 on and just past their corners.
      {4.2, 0.0, 1, 0, 0},
      {4.6, 0.0, 1, 0, 0},
      {4.6, 0.01, 0, 0, 0},
      {4.61, -5.0, 0, 0, 0},
      {4.0, -1.5, 1, 0, 0},
      {4.1, -1.4, 0, 0, 0},
      {3.8, -2.0, 1, 0, 0},
      {3.9, -1.9, 0, 0, 0},
      {3.4, -3.0, 1, 0, 0},
      {3.6, -2.9, 0, 0, 0},
      // Box 4 alone is a red dwarf without the white-dwarf flag; at 3.4 it shares box 3.
      {3.0, -4.0, 0, 1, 0},
      {3.2, -4.5, 0, 1, 0},
      {3.4, -4.0, 1, 1, 0},
      {3.2, -3.9, 0, 0, 0},
      {2.99, -5.0, 0, 0, 0},
      // Red giants: strictly inside 0.5 < log L < 3 and 3.4 < log T < 3.7.
      {3.5, 1.0, 0, 0, 1},
      {3.5, 0.5, 0, 0, 0},
      {3.5, 3.0, 0, 0, 0},
      {3.4, 1.0, 0, 0, 0},
      {3.7, 1.0, 0, 0, 0},
      {3.69, 2.99, 0, 0, 1},
      // A main-sequence sun.
      {std::log10(5770.0), 0.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const double t = exp10exact(c.logt);
    const double l = exp10exact(c.logl);
    // R and M that do not trigger the radius rule.
    const Classification got = classify(l, 1.0, 1.0, t);
    EXPECT_EQ(got.wdwarfflag, c.wdwarf) << "log T " << c.logt << " log L " << c.logl;
    EXPECT_EQ(got.reddwarf, c.reddwarf) << "log T " << c.logt << " log L " << c.logl;
    EXPECT_EQ(got.redgiant, c.redgiant) << "log T " << c.logt << " log L " << c.logl;
  }
}

TEST(Classify, SmallDenseStarIsAWhiteDwarfAnywhere) {
  struct Case {
    double rratio, mratiobest;
    int wdwarf;
  };
  const Case cases[] = {
      {0.02, 0.22, 1}, {0.02, 1.0, 1},  {0.0299, 0.5, 1},
      {0.03, 1.0, 0},  {0.02, 0.21, 0}, {1.0, 1.0, 0},
  };
  // A sun-like place in the plane, outside every box.
  for (const Case& c : cases)
    EXPECT_EQ(classify(1.0, c.mratiobest, c.rratio, 5770.0).wdwarfflag, c.wdwarf)
        << "R " << c.rratio << " M " << c.mratiobest;
}

}  // namespace
}  // namespace marivolt
