#include "model/numeric.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace marivolt {
namespace {

// The grid step and the first and last samples of the running sum b = b + 1/30000.
constexpr double kStep = 3.3333333333333335e-05;
constexpr double kLastSample = 0.9999999999998996;

// Bit-exact results of the bisection rule (midpoint of [0, 1] or [0, 1.5 sqrt x], stop when the
// power is within 1e-8, at most 1000 rounds, return the last midpoint).
TEST(NthRoot, BisectionResultsToTheLastBit) {
  struct Case {
    double x;
    int n;
    double root;
  };
  const Case cases[] = {
      {8.0, 3, 2.0000000000157723},     // 29 rounds
      {1.0, 3, 1.0000000018626451},     // bracket 0 to 1.5
      {0.0, 3, 0.001953125},            // 1/512: its cube is within 1e-8 of 0
      {1e-9, 3, 0.001953125},           // the tolerance is on the power, not on the root
      {0.0, 10, 0.125},                 // 1/8
      {1.5e7, 10, 5.2192623304703325},  // 62 rounds
      {1e8, 10, 6.3095734448019325},    // 1000 rounds: 1e-8 is below the spacing of the powers
      {27.0, 3, 2.9999999999924523},
      {15.0, 3, 2.466212074685852},
      {2.0, 2, 1.4142135650072736},
      {0.25, 2, 0.5},  // the first midpoint is exact
      {0.125, 3, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nthroot(c.x, c.n), c.root) << c.x << " root " << c.n;
    // A negative argument gives the negated root of its magnitude, also for even roots.
    if (c.x > 0) {
      EXPECT_EQ(nthroot(-c.x, c.n), -c.root) << -c.x << " root " << c.n;
    }
  }
}

TEST(CubeRoot, IsTheSignedBisectionCubeRoot) {
  struct Case {
    double v;
    double root;
  };
  const Case cases[] = {
      {8.0, 2.0000000000157723},
      {-8.0, -2.0000000000157723},
      {1.0, 1.0000000018626451},
      {0.0, 0.001953125},
      {1e-9, 0.001953125},
      {-1e-9, -0.001953125},
      {1e6 / 1.5e7, 0.40548014640808105},
  };
  for (const Case& c : cases) EXPECT_EQ(cuberoot(c.v), c.root) << c.v;
}

TEST(NthPower, RepeatedMultiplication) {
  struct Case {
    double x;
    int n;
    double power;
  };
  const Case cases[] = {
      {2.0, 3, 8.0},
      {2.0, -2, 0.25},
      {0.0, 0, 1.0},
      {7.5, 0, 1.0},
      {-2.0, 3, -8.0},
      {1.1, 2, 1.2100000000000002},                       // 1.1 * 1.1 rounded once
      {1.1, -2, 0.8264462809917354},                      // 1 / (1.1 * 1.1)
      {5.2192623304703325, 199, 6.371123962607855e+142},  // T^19.9 for T = 1.5e7
  };
  for (const Case& c : cases) EXPECT_EQ(nthpower(c.x, c.n), c.power) << c.x << "^" << c.n;
}

TEST(FindBeta, NearestSampleOfTheRunningSum) {
  struct Case {
    double fbetanumber;
    double beta;
  };
  const Case cases[] = {
      {1.0, 0.72449999999993},
      {10.0, 0.4779999999999571},
      {0.000386, 0.9995999999998997},
      {3.92421e-4, 0.9995999999998997},  // the Sun as an n = 3 polytrope
      {100.0, 0.29026666666664447},
      {0.0, kLastSample},
      {-1.0, kLastSample},
      {-1e300, kLastSample},
      {-INFINITY, kLastSample},
      // Far beyond the model's range: the nearest sample lies more than 1e8 away.
      {1e12, 0.0010000000000000002},
      {1e20, kStep},
      {1e200, kStep},
      {INFINITY, kStep},
      // Exactly halfway between the samples 10001 and 10002: the earlier one stays.
      {53.96356619394669, 0.3333666666666397},
  };
  for (const Case& c : cases) EXPECT_EQ(findbeta(c.fbetanumber), c.beta) << c.fbetanumber;
  // The published roundings of the typical values.
  EXPECT_NEAR(findbeta(0.000386), 0.9996, 1e-4);
  EXPECT_NEAR(findbeta(1.0), 0.7245, 1e-4);
  EXPECT_NEAR(findbeta(10.0), 0.478, 1e-3);
  EXPECT_NEAR(findbeta(100.0), 0.29027, 1e-5);
}

// Whatever the target, the result is one of the 30000 samples: a multiple of 1/30000 up to the
// rounding of the running sum, and the root of the quartic to within one grid step.
TEST(FindBeta, ResultIsAGridSampleNearTheRoot) {
  for (double f = 1e-4; f < 1e9; f *= 3.7) {
    const double beta = findbeta(f);
    const double steps = beta * 30000.0;
    EXPECT_NEAR(steps, std::round(steps), 1e-8) << f;
    const double lo = beta - kStep;
    const double hi = beta + kStep;
    EXPECT_GE((1 - lo) / (lo * lo * lo * lo), f) << f;
    EXPECT_LE((1 - hi) / (hi * hi * hi * hi), f) << f;
  }
}

}  // namespace
}  // namespace marivolt

namespace marivolt {
namespace {

// exporzero answers the arguments whose exp is 0 itself: the threshold must be the largest such
// double of this machine's libm, and every other argument must reach std::exp.
TEST(ExpOrZero, SameDoubleAsExpAroundTheUnderflowAndEverywhere) {
  EXPECT_EQ(std::exp(kExpZeroAtOrBelow), 0.0);
  EXPECT_GT(std::exp(std::nextafter(kExpZeroAtOrBelow, 0.0)), 0.0);
  auto same = [](double x) {
    const double a = exporzero(x), b = std::exp(x);
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) ==
                                                   std::bit_cast<std::uint64_t>(b);
  };
  // The 4,000 doubles nearest the threshold on either side.
  double x = kExpZeroAtOrBelow;
  for (int i = 0; i < 2000; ++i) x = std::nextafter(x, -1000.0);
  for (int i = 0; i < 4000; ++i, x = std::nextafter(x, 0.0)) ASSERT_TRUE(same(x)) << x;
  // The subnormal results, the slow path's range, and far beyond both ends.
  for (double y = -800.0; y < 10.0; y += 0.0137) ASSERT_TRUE(same(y)) << y;
  for (double y : {-1e300, -746.0, -745.2, -745.13, -708.4, -708.3, 0.0, -0.0, 709.0, 710.0,
                   -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    EXPECT_TRUE(same(y)) << y;
}

}  // namespace
}  // namespace marivolt
