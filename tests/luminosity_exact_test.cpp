// The fast nuclear-luminosity integration against the reference integration, bit for bit, on
// extreme and random models of every structure. The long random sweep is in exhaustive/.
#include <gtest/gtest.h>

#include "support/random_models.hpp"

namespace marivolt {
namespace {

using testing::extrememodels;
using testing::RandomModels;
using testing::samenuclear;

void expectsamenuclear(const testing::ModelState& model) {
  ASSERT_TRUE(samenuclear(model));
}

TEST(NuclearLuminosityFast, MatchesTheReferenceOnExtremeModels) {
  for (const testing::ModelState& model : extrememodels()) expectsamenuclear(model);
}

TEST(NuclearLuminosityFast, MatchesTheReferenceOnRandomModels) {
  RandomModels models(42);
  for (int i = 0; i < 1500; ++i) expectsamenuclear(models.next());
}

}  // namespace
}  // namespace marivolt
