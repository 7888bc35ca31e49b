// The long sweep holding the fast nuclear-luminosity integration to its reference: 200,000
// random models of every structure and composition, in shards. CTest label "exhaustive".
#include <gtest/gtest.h>

#include <cstdint>

#include "support/random_models.hpp"

namespace marivolt {
namespace {

class NuclearSweep : public ::testing::TestWithParam<int> {};

TEST_P(NuclearSweep, TwentyThousandRandomModels) {
  testing::RandomModels models(6000 + static_cast<std::uint64_t>(GetParam()));
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(testing::samenuclear(models.next()));
  }
}
INSTANTIATE_TEST_SUITE_P(Shards, NuclearSweep, ::testing::Range(0, 10));

}  // namespace
}  // namespace marivolt
