// The fast nuclear-luminosity integration against the reference integration, bit for bit, on
// extreme and random models of every structure. The long random sweep is in exhaustive/.
#include <gtest/gtest.h>

#include "nuclear/luminosity.hpp"
#include "nuclear/luminosity_reference.hpp"
#include "support/random_models.hpp"

namespace marivolt {
namespace {

using testing::extrememodels;
using testing::RandomModels;
using testing::samenuclear;

void expectsamenuclear(const ModelState& model) {
  ModelState fast = model;
  nuclearluminosity(fast, 0);
  ModelState reference = model;
  nuclearluminosityreference(reference, 0);
  ASSERT_TRUE(samenuclear(fast, reference));
}

TEST(NuclearLuminosityFast, MatchesTheReferenceOnExtremeModels) {
  for (const ModelState& model : extrememodels()) expectsamenuclear(model);
}

TEST(NuclearLuminosityFast, MatchesTheReferenceOnRandomModels) {
  RandomModels models(42);
  for (int i = 0; i < 1500; ++i) expectsamenuclear(models.next());
}

// A second call on the same state (as the scan makes) sees the shell state the first one left.
TEST(NuclearLuminosityFast, MatchesTheReferenceOnARepeatedCall) {
  RandomModels models(5);
  for (int i = 0; i < 50; ++i) {
    ModelState fast = models.next();
    ModelState reference = fast;
    nuclearluminosity(fast, 0);
    nuclearluminosityreference(reference, 0);
    nuclearluminosity(fast, 0);
    nuclearluminosityreference(reference, 0);
    ASSERT_TRUE(samenuclear(fast, reference));
  }
}

}  // namespace
}  // namespace marivolt
