// The roots and powers in vector lanes (nthroots, cuberoots, nthpowers) against the literal
// loops, bit for bit, under every instruction set the build has and the processor runs: the
// domain's edges, random arguments, every block length, and the nuclear rates that use them.
// The ten-million-argument sweep is in exhaustive/.
#include "model/numeric_lanes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "literal/numeric.hpp"
#include "model/numeric.hpp"
#include "support/exact_inputs.hpp"
#include "support/lanes_inputs.hpp"
#include "support/random_models.hpp"

namespace marivolt {
namespace {

using testing::foreachtarget;
using testing::RandomRootArguments;
using testing::samedouble;

// The lanes' results for x against the literal loop's, computed once, under every target.
void expectsameroots(const std::vector<double>& x, int n) {
  std::vector<double> reference(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    reference[i] = n == 3 ? cuberootreference(x[i]) : nthrootreference(x[i], n);
  foreachtarget([&](const std::string& target) {
    std::vector<double> out(x.size(), -7.0);
    if (n == 3)
      cuberoots(x, out);
    else
      nthroots(x, n, out);
    for (std::size_t i = 0; i < x.size(); ++i)
      ASSERT_TRUE(samedouble(out[i], reference[i]))
          << target << ": root " << n << " of " << x[i] << " = " << std::hexfloat << x[i] << ": "
          << out[i] << " in lanes, " << reference[i] << " by the literal loop";
  });
}

TEST(RootLanes, EachTargetIsForcedInTurn) {
  std::set<std::string> seen;
  foreachtarget([&](const std::string& target) {
    EXPECT_EQ(lanes::target(), target);
    seen.insert(target);
  });
  EXPECT_EQ(seen.size(), hwy::SupportedAndGeneratedTargets().size());
  // x86-64 has SSE4 at least: more than the one-lane form is tested.
  EXPECT_GE(seen.size(), 2u);
}

TEST(RootLanes, MatchTheLiteralLoopsOnTheEdgesOfTheDomain) {
  const std::vector<double> edges = testing::rootedges();
  for (int n : {3, 10, 1, 2, 7, 0, -2}) expectsameroots(edges, n);
}

TEST(RootLanes, MatchTheLiteralLoopsOnRandomArguments) {
  RandomRootArguments random(17);
  std::vector<double> x(60000);
  for (double& v : x) v = random.next();
  expectsameroots(x, 3);
  expectsameroots(x, 10);
}

// Every length around the blocks of 64 and the vectors of 2, 4 and 8, at every offset into the
// arguments, with NaN, infinity and negative arguments (left to the one-argument loop) among
// lanes that run: each element is its own root.
TEST(RootLanes, EveryLengthAndOffset) {
  RandomRootArguments random(19);
  std::vector<double> x;
  for (int i = 0; i < 200; ++i)
    x.push_back(i % 17 == 5 ? NAN : i % 23 == 7 ? -INFINITY : random.next());
  foreachtarget([&](const std::string& target) {
    for (std::size_t length : {0, 1, 2, 3, 7, 8, 9, 27, 33, 63, 64, 65, 127, 128, 129}) {
      for (std::size_t start = 0; start + length <= x.size(); start += 37) {
        const std::span<const double> in(x.data() + start, length);
        std::vector<double> out(length + 1, -7.0);
        nthroots(in, 10, std::span(out).first(length));
        for (std::size_t i = 0; i < length; ++i)
          ASSERT_TRUE(samedouble(out[i], nthroot(in[i], 10)))
              << target << ": length " << length << ", element " << i << " = " << in[i];
        ASSERT_EQ(out[length], -7.0) << target << ": written past the end, length " << length;
      }
    }
  });
}

TEST(PowerLanes, EachIsRepeatedMultiplicationUnderEveryTarget) {
  testing::RandomDoubles random(23);
  std::vector<double> bases = testing::awkwarddoubles();
  for (int i = 0; i < 100; ++i) bases.push_back(random.next());
  for (int i = 0; i < 100; ++i) bases.push_back(0.8 + i * 0.004);
  foreachtarget([&](const std::string& target) {
    for (int n : {-199, -3, 0, 1, 2, 5, 199}) {
      for (std::size_t length : {0, 1, 5, 8, 27, 33, 64, 65, 150}) {
        for (std::size_t start = 0; start + length <= bases.size(); start += 41) {
          const std::span<const double> x(bases.data() + start, length);
          std::vector<double> out(length, -1.0);
          nthpowers(x, n, out);
          for (std::size_t i = 0; i < length; ++i)
            ASSERT_TRUE(samedouble(out[i], nthpowerreference(x[i], n)))
                << target << ": " << x[i] << "^" << n;
        }
      }
    }
  });
}

// The integration that calls the lanes, under every target: the same luminosities as the
// reference integration with the literal roots.
TEST(RootLanes, TheNuclearLuminosityMatchesTheReferenceUnderEveryTarget) {
  foreachtarget([&](const std::string& target) {
    SCOPED_TRACE(target);
    for (const testing::ModelState& model : testing::extrememodels())
      ASSERT_TRUE(testing::samenuclear(model));
    testing::RandomModels models(43);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(testing::samenuclear(models.next()));
  });
}

}  // namespace
}  // namespace marivolt
