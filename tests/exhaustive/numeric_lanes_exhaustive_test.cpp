// The long sweep holding the roots in vector lanes to the literal loops: ten million random
// arguments each for cuberoot and the tenth root over the whole domain (any bit pattern, the
// temperatures of a model's points, the whole positive range), plus the edges, under every
// instruction set the build has and the processor runs; and 20,000 random models a target
// through the nuclear integration. CTest label "exhaustive", in shards.
#include <gtest/gtest.h>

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
using testing::samedouble;

constexpr int kShards = 10;
constexpr int kPerShard = 1000000;
constexpr int kChunk = 100000;

class RootLanesSweep : public ::testing::TestWithParam<int> {};

// Each shard: a million arguments for each root, the literal loop formed once for each, and the
// lanes under every target; shard 0 also takes the edges.
TEST_P(RootLanesSweep, AMillionArgumentsForEachRootUnderEveryTarget) {
  testing::RandomRootArguments random(6000 + static_cast<std::uint64_t>(GetParam()));
  long checked = 0;
  for (int first = 0; first < kPerShard; first += kChunk) {
    std::vector<double> x(kChunk);
    for (double& v : x) v = random.next();
    if (GetParam() == 0 && first == 0) {
      const std::vector<double> edges = testing::rootedges();
      x.insert(x.end(), edges.begin(), edges.end());
    }
    for (int n : {3, 10}) {
      std::vector<double> reference(x.size());
      for (std::size_t i = 0; i < x.size(); ++i)
        reference[i] = n == 3 ? cuberootreference(x[i]) : nthrootreference(x[i], n);
      foreachtarget([&](const std::string& target) {
        std::vector<double> out(x.size());
        if (n == 3)
          cuberoots(x, out);
        else
          nthroots(x, n, out);
        for (std::size_t i = 0; i < x.size(); ++i)
          ASSERT_TRUE(samedouble(out[i], reference[i]))
              << target << ": root " << n << " of " << std::hexfloat << x[i] << ": " << out[i]
              << " in lanes, " << reference[i] << " by the literal loop";
        checked += static_cast<long>(x.size());
      });
    }
  }
  EXPECT_GE(checked, 2L * kPerShard * 2);
}

TEST_P(RootLanesSweep, TwoThousandRandomModelsUnderEveryTarget) {
  foreachtarget([&](const std::string& target) {
    SCOPED_TRACE(target);
    testing::RandomModels models(7000 + static_cast<std::uint64_t>(GetParam()));
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(testing::samenuclear(models.next()));
  });
}
INSTANTIATE_TEST_SUITE_P(Shards, RootLanesSweep, ::testing::Range(0, kShards));

}  // namespace
}  // namespace marivolt
