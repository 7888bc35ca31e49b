// The roots and powers in vector lanes (nthroots, cuberoots, nthpowers) against the literal
// loops, bit for bit, under every instruction set the build has and the processor runs: the
// domain's edges, random arguments, every block length, and the nuclear rates that use them.
// The ten-million-argument sweep is in exhaustive/.
#include "model/numeric_lanes.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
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
  EXPECT_EQ(seen.size(), lanes::targets().size());
  // x86-64 has SSE4 at least: more than the one-lane form is tested.
  EXPECT_GE(seen.size(), 2u);
  // Back to the best, which is what runs unless a test forces another.
  EXPECT_EQ(lanes::target(), lanes::targets().front());
}

TEST(RootLanes, AnInstructionSetTheProcessorLacksIsNotForced) {
  const std::string best = lanes::target();
  for (const char* name : {"NEON", "AVX2 ", "avx2", "AVX10", "N_AVX2"}) {
    EXPECT_FALSE(lanes::settarget(name)) << name;
    EXPECT_EQ(lanes::target(), best) << name;
  }
  const std::vector<std::string> targets = lanes::targets();
  EXPECT_TRUE(lanes::settarget(targets.back()));
  EXPECT_EQ(lanes::target(), targets.back());
  EXPECT_TRUE(lanes::settarget(""));
  EXPECT_EQ(lanes::target(), best);
}

// The instruction sets the lanes find the processor runs, against what GCC's runtime library
// finds (__builtin_cpu_supports, which also asks whether the operating system saves the AVX and
// AVX-512 registers). Each needs everything Highway lets the compiler use for it (the target
// strings of hwy/ops/set_macros-inl.h, with what they imply) and the LZCNT and MOVBE Highway's
// own dispatch asks of AVX2; the one the whole build is compiled for comes last and needs nothing.
TEST(RootLanes, TheTargetsAreThoseWhoseEveryFeatureTheProcessorHas) {
  const std::vector<std::string> targets = lanes::targets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.back(), hwy::TargetName(HWY_STATIC_TARGET));
  EXPECT_EQ(std::set<std::string>(targets.begin(), targets.end()).size(), targets.size());
#if HWY_ARCH_X86 && defined(__GNUC__) && !defined(__clang__)
  __builtin_cpu_init();
  const bool ssse3 = __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3");
  const bool sse4 = ssse3 && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
                    __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul") &&
                    __builtin_cpu_supports("aes");
  const bool avx2 = sse4 && __builtin_cpu_supports("xsave") && __builtin_cpu_supports("avx") &&
                    __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma") &&
                    __builtin_cpu_supports("f16c") && __builtin_cpu_supports("lzcnt") &&
                    __builtin_cpu_supports("movbe");
  const bool avx3 = avx2 && __builtin_cpu_supports("avx512f") &&
                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512bw");
  const bool avx3dl = avx3 && __builtin_cpu_supports("vpclmulqdq") &&
                      __builtin_cpu_supports("avx512vbmi") &&
                      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("vaes") &&
                      __builtin_cpu_supports("avxvnni") && __builtin_cpu_supports("avx512bitalg") &&
                      __builtin_cpu_supports("avx512vpopcntdq");
  std::vector<std::string> expected;
  const auto expect = [&expected](std::int64_t target, bool runs) {
    if ((HWY_TARGETS & target) != 0 && target != HWY_STATIC_TARGET && runs)
      expected.emplace_back(hwy::TargetName(target));
  };
  expect(HWY_AVX3_DL, avx3dl);
  expect(HWY_AVX3, avx3);
  expect(HWY_AVX2, avx2);
  expect(HWY_SSE4, sse4);
  expect(HWY_SSSE3, ssse3);
  expected.emplace_back(hwy::TargetName(HWY_STATIC_TARGET));
  EXPECT_EQ(targets, expected);
#endif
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

// The bisection's estimate (only the rounds it takes depend on it, so the tests above cannot
// see a poor one): within 1e-13 of the root for every normal argument, under every target,
// where a poor estimate would leave the skipped rounds to the power. Zero's estimate is zero.
TEST(RootLanes, TheEstimateIsCloseForEveryNormalArgument) {
  std::vector<double> x;
  RandomRootArguments random(23);
  while (x.size() < 4096) {
    const double v = std::fabs(random.next());
    if (std::isnormal(v)) x.push_back(v);
  }
  for (double v : {0x1p-1022, 0x1.fffffffffffffp+1023, 1.0, 0.999999999, 1e-8, 8.0, 1e10})
    x.push_back(v);
  x.push_back(0.0);
  while (x.size() % lanes::kBlock != 0) x.push_back(2.0);
  foreachtarget([&](const std::string& target) {
    for (int n : {3, 10, 7}) {
      for (std::size_t first = 0; first < x.size(); first += lanes::kBlock) {
        std::vector<double> root(lanes::kBlock, -7.0);
        lanes::estimate(n, lanes::kBlock, x.data() + first, root.data());
        for (std::size_t i = 0; i < lanes::kBlock; ++i) {
          const double v = x[first + i];
          if (v == 0) {
            EXPECT_EQ(root[i], 0.0) << target << ": order " << n;
            continue;
          }
          // The root as long double: the estimate is compared with a truer value than its own.
          const long double truth = std::pow(static_cast<long double>(v), 1.0L / n);
          ASSERT_LE(std::fabs(root[i] - truth) / truth, 1e-13L)
              << target << ": order " << n << ", " << std::hexfloat << v << ": " << root[i];
        }
      }
    }
  });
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
