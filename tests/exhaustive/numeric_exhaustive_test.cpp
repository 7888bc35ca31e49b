// The long sweeps holding the fast findbeta, nthroot and cuberoot to their literal forms: every
// sample of findbeta's grid, its neighbouring doubles and the midpoints, 100,000 random targets,
// and tens of millions of random root arguments. Run with the CTest label "exhaustive"; each
// sweep is cut into shards that CTest runs side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "literal/numeric.hpp"
#include "model/numeric.hpp"
#include "support/exact_inputs.hpp"

namespace marivolt {
namespace {

using testing::betagrid;
using testing::fbetaat;
using testing::RandomDoubles;
using testing::samedouble;

constexpr int kShards = 10;

class FindBetaSweep : public ::testing::TestWithParam<int> {};

// Shard s takes the samples k = s, s + 10, ... and a tenth of the random targets.
TEST_P(FindBetaSweep, EverySampleItsNeighboursTheMidpointsAndRandomTargets) {
  const int shard = GetParam();
  const std::vector<double> b = betagrid();
  long checked = 0;
  auto expectsame = [&checked](double target) {
    ++checked;
    const double fast = findbeta(target);
    const double reference = findbetareference(target);
    ASSERT_TRUE(samedouble(fast, reference))
        << "target " << std::hexfloat << target << ": fast " << fast << ", reference " << reference;
  };
  for (std::size_t k = static_cast<std::size_t>(shard); k < b.size(); k += kShards) {
    const double f = fbetaat(b[k]);
    expectsame(f);
    expectsame(std::nextafter(f, 0.0));
    expectsame(std::nextafter(f, INFINITY));
    if (k + 1 < b.size()) expectsame((f + fbetaat(b[k + 1])) / 2);
  }
  RandomDoubles random(1000 + static_cast<std::uint64_t>(shard));
  for (int i = 0; i < 100000 / kShards; ++i) expectsame(random.next());
  EXPECT_GT(checked, 100000 / kShards);
}
INSTANTIATE_TEST_SUITE_P(Shards, FindBetaSweep, ::testing::Range(0, kShards));

class RootSweep : public ::testing::TestWithParam<int> {};

// A million random doubles a shard for each of cuberoot and the tenth root: ten million each.
TEST_P(RootSweep, CubeRootOfAMillionRandomDoubles) {
  RandomDoubles random(2000 + static_cast<std::uint64_t>(GetParam()));
  for (int i = 0; i < 1000000; ++i) {
    const double x = random.next();
    const double fast = cuberoot(x);
    const double reference = cuberootreference(x);
    ASSERT_TRUE(samedouble(fast, reference))
        << "cuberoot(" << std::hexfloat << x << "): fast " << fast << ", reference " << reference;
  }
}

TEST_P(RootSweep, TenthRootOfAMillionRandomDoubles) {
  RandomDoubles random(3000 + static_cast<std::uint64_t>(GetParam()));
  for (int i = 0; i < 1000000; ++i) {
    const double x = random.next();
    const double fast = nthroot(x, 10);
    const double reference = nthrootreference(x, 10);
    ASSERT_TRUE(samedouble(fast, reference)) << "nthroot(" << std::hexfloat << x << ", 10): fast "
                                             << fast << ", reference " << reference;
  }
}

// Other powers, and arguments drawn from the range the rates use (1e-6 to 1e6) where the
// skipped rounds matter most.
TEST_P(RootSweep, OtherPowersAndTheRatesRange) {
  RandomDoubles random(4000 + static_cast<std::uint64_t>(GetParam()));
  std::mt19937_64 engine(5000 + static_cast<std::uint64_t>(GetParam()));
  std::uniform_real_distribution<double> exponent(-6.0, 6.0);
  for (int i = 0; i < 200000; ++i) {
    const int n = 1 + i % 12;
    const double x = i % 2 == 0 ? random.next() : std::pow(10.0, exponent(engine));
    const double fast = nthroot(x, n);
    const double reference = nthrootreference(x, n);
    ASSERT_TRUE(samedouble(fast, reference)) << "nthroot(" << std::hexfloat << x << ", " << n
                                             << "): fast " << fast << ", reference " << reference;
  }
}
INSTANTIATE_TEST_SUITE_P(Shards, RootSweep, ::testing::Range(0, kShards));

}  // namespace
}  // namespace marivolt
