#include "nuclear/rates.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/lanes_inputs.hpp"

namespace marivolt {
namespace {

Chemistry composition(double x, double y, double z, double xcno) {
  Chemistry s;
  s.x = x;
  s.y = y;
  s.z = z;
  s.cno = xcno;
  return s;
}

// The Clayton solar chemistry with the default heavy-element distribution.
Chemistry clayton() {
  return composition(0.5976, 0.3825, 0.0199, 0.01121036);
}

// Relative to the size of the figure: the worked values carry about six digits.
void expectsix(double actual, double figure, const char* what) {
  EXPECT_NEAR(actual, figure, std::fabs(figure) * 5e-6) << what;
}

TEST(Rates, ReproduceTheWorkedPointAtFifteenMillionKelvin) {
  const Chemistry s = clayton();
  const double t = 1.5e7;
  const double ro = 1.5e5;
  const double zeta = zetacal(s);
  expectsix(zeta, 1.85559, "zeta");
  // psi from the worked alpha; clay forms alpha itself and multiplies by C_pp = 1.11088.
  expectsix(psi(s, 0.120738, ro, t), 1.34273, "psi");
  expectsix(clay(s, t, ro), 1.11088 * 1.34273, "clay");
  expectsix(ppunscreened(s, ro, t), 0.00344789, "pp unscreened");
  expectsix(ppscreened(s, ro, t, zeta), 0.0190117, "pp screened");
  expectsix(ppscreened(s, ro, t, zeta) / ppunscreened(s, ro, t), 5.51401, "exp(E)");
  expectsix(cnorate(s, ro, t / 1e6), 0.000210022, "CNO");
  expectsix(triplealpharate(s, ro, t / 1e8), 6.70985e-115, "triple alpha");

  // The same figures to the last bit of a separate evaluation in the same order.
  EXPECT_EQ(zeta, 1.855593353461373);
  EXPECT_EQ(clay(s, t, ro), 1.4916137343694826);
  EXPECT_EQ(ppscreened(s, ro, t, zeta), 0.01901172555060283);
  EXPECT_EQ(cnorate(s, ro, t / 1e6), 0.00021002194285388762);
  EXPECT_EQ(triplealpharate(s, ro, t / 1e8), 6.709850066169511e-115);
}

TEST(Rates, ReproduceTheWorkedPointAtTenMillionKelvin) {
  const Chemistry s = clayton();
  const double zeta = zetacal(s);
  expectsix(psi(s, 0.000341554, 1e5, 1e7), 1.00527, "psi");
  expectsix(ppscreened(s, 1e5, 1e7, zeta) / ppunscreened(s, 1e5, 1e7), 12.948, "exp(E)");
  expectsix(ppscreened(s, 1e5, 1e7, zeta), 0.00392776, "pp screened");
}

TEST(Rates, ScreeningSumWeighsEachElementByItsChargeAndMass) {
  // Pure hydrogen: 2 X / 1.0097; pure helium: 6 Y / 4.0026; the heavy elements of the default
  // distribution scaled to Z = 1 - X - Y (the figures of a separate evaluation).
  EXPECT_DOUBLE_EQ(zetacal(composition(1.0, 0.0, 0.0, 0.0)), 2.0 / 1.0097);
  EXPECT_DOUBLE_EQ(zetacal(composition(0.0, 1.0, 0.0, 0.0)), 6.0 / 4.0026);
  EXPECT_DOUBLE_EQ(zetacal(composition(0.0, 0.0, 1.0, 0.0)), 4.949653903962898);
  EXPECT_DOUBLE_EQ(zetacal(composition(0.5, 0.0, 0.5, 0.0)), 3.465220138076328);
  // Z comes from X and Y, not from chemz.
  EXPECT_DOUBLE_EQ(zetacal(composition(0.5, 0.0, 0.0, 0.0)), 3.465220138076328);
}

TEST(Rates, UndefinedCasesTakeTheirLimits) {
  const double cpp15 = 1.1108804102894925;  // C_pp at 15 million K

  // No hydrogen: neither hydrogen-burning process runs.
  const Chemistry nohydrogen = composition(0.0, 0.98, 0.02, 0.01);
  EXPECT_EQ(ppunscreened(nohydrogen, 1.5e5, 1.5e7), 0.0);
  EXPECT_EQ(ppscreened(nohydrogen, 1.5e5, 1.5e7, zetacal(nohydrogen)), 0.0);
  EXPECT_EQ(cnorate(nohydrogen, 1.5e5, 15.0), 0.0);

  // No helium: alpha = 0, only the PPI chain.
  const Chemistry nohelium = composition(0.98, 0.0, 0.02, 0.01);
  EXPECT_EQ(psi(nohelium, 0.0, 1.5e5, 1.5e7), 0.981);
  EXPECT_DOUBLE_EQ(clay(nohelium, 1.5e7, 1.5e5), cpp15 * 0.981);
  EXPECT_EQ(triplealpharate(nohelium, 1.5e5, 0.15), 0.0);

  // alpha below the range where 2 / alpha still exists: the same limit.
  const Chemistry s = clayton();
  EXPECT_EQ(psi(s, std::numeric_limits<double>::denorm_min(), 1.5e5, 1.5e7), 0.981);

  // A cool point: exp(-100 vt) underflows at 1000 K, so alpha = 0 and clay = C_pp x 0.981.
  EXPECT_DOUBLE_EQ(clay(s, 1000.0, 1e5), 1.0013399486190797 * 0.981);

  // At 2570 K exp(-102.65 s) underflows while alpha can still be given: taup is infinite, all of
  // the non-PPI share is PPII. By hand for alpha = 0.5: w = sqrt(5), fppi = (w - 1) / (w + 3),
  // phi = 0.5 + 0.5 w, psi = (0.981 fppi + 0.961 (1 - fppi)) phi.
  EXPECT_DOUBLE_EQ(psi(s, 0.5, 1e5, 2570.0), 1.562569983413651);

  // alpha beyond the range (Y / X overflowing for a trace of hydrogen): phi -> 2, fppi -> 0.
  const double huge = psi(s, std::numeric_limits<double>::infinity(), 1.5e5, 1.5e7);
  EXPECT_GT(huge, 2 * 0.727);
  EXPECT_LT(huge, 2 * 0.961);
}

struct Mix {
  double x, y, z, xcno;
};
const Mix kMixes[] = {
    {0.0, 1.0, 0.0, 0.0},
    {0.0, 0.0, 1.0, 1.0},
    {1.0, 0.0, 0.0, 0.0},
    {0.98, 0.0, 0.02, 0.02},
    {0.5976, 0.3825, 0.0199, 0.01121036},
    {1e-300, 1.0 - 1e-300, 0.0, 0.0},
    {5e-324, 0.5, 0.5, 0.5},
};
const double kDensities[] = {5e-324, 1e-300, 1e-20, 1.0, 1.5e5, 1e12, 1e200, 1e300, 1.7e308};
const double kTemperatures[] = {5e-324, 1e-300, 1.0, 100.0, 2570.0, 1e4, 1.5e7, 1e9, 1e15, 1e300};

// The rates of a block of points (formed side by side, the branching factors in vector lanes)
// are the one-point forms' bit for bit, under every instruction set, over every composition,
// density and temperature above: the cool, overflowing and underflowing points whose products
// the lanes leave to the one-point form among ordinary ones, in blocks of several lengths.
TEST(Rates, ABlockOfPointsHasTheOnePointRatesUnderEveryTarget) {
  auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
  };
  for (const Mix& m : kMixes) {
    const Chemistry s = composition(m.x, m.y, m.z, m.xcno);
    const double zeta = zetacal(s);
    std::vector<double> density, t;
    for (double ro : kDensities)
      for (double temperature : kTemperatures) {
        density.push_back(ro);
        t.push_back(temperature);
      }
    // A NaN density and a negative one, which no model has, take the one-point form's way too.
    for (double ro : {std::numeric_limits<double>::quiet_NaN(), -1.5e5}) {
      density.push_back(ro);
      t.push_back(1.5e7);
    }
    // Ordinary points between the extremes, so that a vector holds both kinds.
    for (int i = 0; i < 37; ++i) {
      density.push_back(1e3 * (i + 1));
      t.push_back(4e6 + 7e5 * i);
    }
    testing::foreachtarget([&](const std::string& target) {
      for (std::size_t length : {density.size(), std::size_t{27}, std::size_t{5}}) {
        std::vector<PointRates> rates(length);
        pointrates(s, std::span(density).first(length), std::span(t).first(length), zeta, rates);
        for (std::size_t i = 0; i < length; ++i) {
          SCOPED_TRACE(::testing::Message()
                       << target << " X=" << m.x << " ro=" << density[i] << " T=" << t[i]);
          EXPECT_TRUE(same(rates[i].pp, ppscreened(s, density[i], t[i], zeta))) << rates[i].pp;
          EXPECT_TRUE(same(rates[i].cno, cnorate(s, density[i], t[i] / 1e6))) << rates[i].cno;
          EXPECT_TRUE(same(rates[i].helium, triplealpharate(s, density[i], t[i] / 1e8)));
        }
      }
    });
  }
}

TEST(Rates, NoRateIsNanForAnyAcceptedCompositionAndPositiveState) {
  for (const Mix& m : kMixes) {
    const Chemistry s = composition(m.x, m.y, m.z, m.xcno);
    const double zeta = zetacal(s);
    for (double ro : kDensities) {
      for (double t : kTemperatures) {
        SCOPED_TRACE(::testing::Message()
                     << "X=" << m.x << " Y=" << m.y << " ro=" << ro << " T=" << t);
        const double pp = ppscreened(s, ro, t, zeta);
        const double cno = cnorate(s, ro, t / 1e6);
        const double he = triplealpharate(s, ro, t / 1e8);
        EXPECT_FALSE(std::isnan(pp));
        EXPECT_FALSE(std::isnan(cno));
        EXPECT_FALSE(std::isnan(he));
        EXPECT_GE(pp, 0.0);
        EXPECT_GE(cno, 0.0);
        EXPECT_GE(he, 0.0);
        if (m.x > 0) {
          EXPECT_FALSE(std::isnan(clay(s, t, ro)));
        }
      }
    }
  }
}

}  // namespace
}  // namespace marivolt
