#include "nuclear/shells.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "literal/luminosity.hpp"

namespace marivolt {
namespace {

// The literal shell routines place the points; the engine's integration places them alike.
using literal::limset0;
using literal::limset1;
using literal::limset2;
using literal::limsetr;
using literal::looplimset;
using literal::ModelState;

constexpr double kRhoc = 7.63e4;
constexpr double kTc = 1.5e7;
constexpr double kRadius = 6.96e8;

ModelState model(int starform) {
  ModelState s;
  s.starform = starform;
  s.xdensitycentral = kRhoc;
  s.xtc = kTc;
  s.xrstar = kRadius;
  return s;
}

TEST(Shells, CentralSphereReachesTablePointOne) {
  ModelState s = model(0);
  limset0(s);
  EXPECT_EQ(s.ro, kRhoc);
  EXPECT_EQ(s.tc, kTc);
  EXPECT_DOUBLE_EQ(s.tc1, 0.9983358 * kTc);
  EXPECT_DOUBLE_EQ(s.ro1, 0.9983358 * 0.9983358 * 0.9983358 * kRhoc);
  EXPECT_NEAR(s.ro1 / kRhoc, 0.99502, 1e-5);

  struct Case {
    int starform;
    double fraction;  // r / R = 0.1 / xi_s
  };
  const Case cases[] = {
      {0, 0.014492543586324836}, {1, 0.02736914129319193}, {2, 0.010486786125143014}};
  for (const Case& c : cases) {
    ModelState m = model(c.starform);
    limset2(m, 0);
    EXPECT_DOUBLE_EQ(m.r / kRadius, c.fraction) << c.starform;
  }
}

TEST(Shells, OuterPointsUseTheirOwnThetaAndPower) {
  // n = 1.5, last integrated shell: theta^1.5 at the outer point.
  ModelState s = model(1);
  limset1(s, 0, 20);
  EXPECT_DOUBLE_EQ(s.t, 0.1588576 * kTc);
  EXPECT_DOUBLE_EQ(s.t1, 0.0326172 * kTc);
  EXPECT_NEAR(s.ro / kRhoc, std::sqrt(0.1588576) * 0.1588576, 1e-15);
  EXPECT_NEAR(s.ro1 / kRhoc, std::sqrt(0.0326172) * 0.0326172, 1e-15);
  EXPECT_NEAR(s.ro1 / kRhoc, 0.00589, 1e-5);

  // n = 3.5, last integrated shell: theta^3.5.
  s = model(2);
  limset1(s, 0, 32);
  EXPECT_DOUBLE_EQ(s.t, 0.01178996 * kTc);
  EXPECT_DOUBLE_EQ(s.t1, 0.0007335955 * kTc);
  const double theta = 0.0007335955;
  EXPECT_NEAR(s.ro1 / kRhoc, theta * theta * theta * std::sqrt(theta), 1e-24);
  EXPECT_NEAR(s.ro1 / kRhoc, 1.07e-11, 0.01e-11);
  const double inner = 0.01178996;
  EXPECT_NEAR(s.ro / kRhoc, inner * inner * inner * std::sqrt(inner), 1e-18);

  // n = 3: theta cubed.
  s = model(0);
  limset1(s, 0, 25);
  EXPECT_DOUBLE_EQ(s.ro1, kRhoc * 0.04372967 * 0.04372967 * 0.04372967);
  EXPECT_DOUBLE_EQ(s.t1, 0.04372967 * kTc);
}

TEST(Shells, RadiiScaleTheStructuresOwnColumn) {
  ModelState s = model(2);
  limsetr(s, 0, 32);
  EXPECT_DOUBLE_EQ(s.r0, kRadius * 9.0 / 9.53581);
  EXPECT_DOUBLE_EQ(s.r1, kRadius * 9.5 / 9.53581);

  s = model(0);
  limsetr(s, 0, 25);
  EXPECT_DOUBLE_EQ(s.r1, kRadius * 6.0 / 6.9001);
  EXPECT_NEAR(s.r1 / kRadius, 0.87, 0.005);

  s = model(1);
  limsetr(s, 0, 20);
  EXPECT_DOUBLE_EQ(s.r0, kRadius * 3.0 / 3.65375);
  EXPECT_DOUBLE_EQ(s.r1, kRadius * 3.5 / 3.65375);

  // Every shell the integration uses has a positive volume.
  for (int starform : {0, 1, 2}) {
    ModelState m = model(starform);
    for (int i = 1; i < looplimset(m); ++i) {
      limsetr(m, 0, i);
      EXPECT_GT(m.r1, m.r0) << starform << " shell " << i;
    }
  }
}

TEST(LumShell, AveragesRateTimesDensityOverTheShellVolume) {
  // By hand: r_m = 2, dV = 4 x 3.14159 x 2 x 2 x 2 = 100.53088, (2 x 5 + 4 x 6) / 2 x dV = 17 dV.
  EXPECT_NEAR(lumshell(1.0, 3.0, 2.0, 4.0, 5.0, 6.0, 7.0), 7.0 + 17 * 100.53088, 1e-10);
  EXPECT_EQ(lumshell(1.0, 3.0, 0.0, 0.0, 5.0, 6.0, 7.0), 7.0);
  EXPECT_EQ(lumshell(2.0, 2.0, 2.0, 4.0, 5.0, 6.0, 7.0), 7.0);
  // Nothing is added where there is no volume or no mass, even against an overflowed rate.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(lumshell(2.0, 2.0, inf, inf, 5.0, 6.0, 7.0), 7.0);
  EXPECT_EQ(lumshell(1.0, 3.0, inf, 0.0, 0.0, 6.0, 7.0), 7.0);
  EXPECT_EQ(lumshell(1.0, 3.0, inf, 4.0, 5.0, 6.0, 7.0), inf);
}

TEST(ZeroProduct, IsTheProductUnlessAZeroMeetsAnInfinity) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(zeroproduct(2.0, 3.0, 4.0), 24.0);
  EXPECT_EQ(zeroproduct(0.0, inf), 0.0);
  EXPECT_EQ(zeroproduct(inf, 2.0, 0.0), 0.0);
  EXPECT_EQ(zeroproduct(1e-200, 1e-200, 1e300, 1e300), 0.0);  // underflow first
  EXPECT_EQ(zeroproduct(1e200, 1e200, 1e-300), inf);          // overflow first
  // Left to right, as written: (0.1 x 0.2) x 0.3 is not 0.1 x (0.2 x 0.3).
  EXPECT_EQ(zeroproduct(0.1, 0.2, 0.3), (0.1 * 0.2) * 0.3);
}

// The product asked once (plain, then the careful way only for a NaN) is the careful product
// factor by factor, bit for bit and sign of zero included, over every pair and triple of
// specials and ordinary values.
TEST(ZeroProduct, AskedOnceIsTheCarefulProductForEveryMixOfSpecials) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> values = {0.0,    -0.0,  1.0,     -2.5,   inf,     -inf, nan,
                                      1e-300, 1e300, -1e-300, 5e-324, 1.7e308, 0.5};
  auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
  };
  for (double a : values)
    for (double b : values) {
      EXPECT_TRUE(same(zeroproduct(a, b), carefulzeroproduct(a, b))) << a << " " << b;
      for (double c : values)
        EXPECT_TRUE(same(zeroproduct(a, b, c), carefulzeroproduct(a, b, c)))
            << a << " " << b << " " << c;
    }
}

}  // namespace
}  // namespace marivolt
