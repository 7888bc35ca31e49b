// The one "did you mean" of every front end: how near is near enough, ties, and words no
// name can be (a hostile catalogue's header cell) compared with nothing.
#include "io/nearest_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marivolt {
namespace {

TEST(NearestName, NearEnoughByTheWordsLength) {
  const std::vector<std::string> names = {"ly", "pc", "vmag", "teff", "type", "class",
                                          "chemistry", "parallax", "parallax_mas", "vmag_error"};
  struct Case {
    const char* word;
    const char* nearest;  // nullptr: none
  };
  const Case cases[] = {
      {"vmg", "vmag"},         {"VMAG", "vmag"},       {"Teff", "teff"},
      {"tpye", "type"},        {"lx", "ly"},           {"clas", "class"},
      {"chemsitry", "chemistry"}, {"parallax_ms", "parallax_mas"}, {"paralax", "parallax"},
      {"vmag_err", "vmag_error"},
      {"x", nullptr},          {"foo", nullptr},       {"colour", nullptr},
      {"distance", nullptr},   {"magnitude", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> near = nearestname(c.word, names);
    if (c.nearest == nullptr)
      EXPECT_EQ(near, std::nullopt) << c.word << " -> " << near.value_or("");
    else
      EXPECT_EQ(near, std::optional<std::string>(c.nearest)) << c.word;
  }
  // The first of equally near names.
  EXPECT_EQ(nearestname("lc", std::vector<std::string>{"ly", "pc"}), "ly");
  EXPECT_EQ(nearestname("lc", std::vector<std::string>{"pc", "ly"}), "pc");
  EXPECT_EQ(editdistance("ab", "ba"), 1u);
  EXPECT_EQ(editdistance("", "vmag"), 4u);
  // A word longer than any name is compared with none (and does not take quadratic time).
  EXPECT_EQ(nearestname(std::string(4 << 20, 'v'), names), std::nullopt);
  EXPECT_EQ(nearestname(std::string(kLongestName + 1, 'a'),
                        std::vector<std::string>{std::string(kLongestName + 1, 'a')}),
            std::nullopt);
}

}  // namespace
}  // namespace marivolt
