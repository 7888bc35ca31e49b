// The fast findbeta, nthroot, cuberoot and nthpower against their literal forms, bit for bit, on
// the inputs where a shortcut could go wrong. The long sweeps are in exhaustive/.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <thread>
#include <vector>

#include "literal/numeric.hpp"
#include "model/numeric.hpp"
#include "support/exact_inputs.hpp"

namespace marivolt {
namespace {

using testing::awkwarddoubles;
using testing::betagrid;
using testing::fbetaat;
using testing::RandomDoubles;
using testing::samedouble;

// The fast findbeta's binary search needs f(b_k) to fall strictly along the grid.
TEST(FindBetaGrid, FallsStrictlyFromSampleToSample) {
  const std::vector<double> b = betagrid();
  for (std::size_t k = 1; k < b.size(); ++k)
    ASSERT_LT(fbetaat(b[k]), fbetaat(b[k - 1])) << "sample " << k;
  EXPECT_EQ(b.back(), 0.9999999999998996);
}

void expectsamebeta(double target) {
  const double fast = findbeta(target);
  const double reference = findbetareference(target);
  EXPECT_TRUE(samedouble(fast, reference))
      << "target " << target << " (" << std::hexfloat << target << std::defaultfloat << "): fast "
      << fast << ", reference " << reference;
}

TEST(FindBetaFast, MatchesTheLoopOnAwkwardTargets) {
  for (double target : awkwarddoubles()) expectsamebeta(target);
  const double ties[] = {
      53.96356619394669,  // exactly halfway between two samples: the earlier one
      // Beyond every f(b_k) by so much that every difference is the target itself: all distances
      // tie and the first sample wins while the squares are finite; past 1.34e154 they overflow.
      1e150,
      -1e150,
      1.3e154,
      -1.3e154,
      1.341e154,
      -1.341e154,
      1.35e154,
      -1.35e154,
      // Near the ends of the grid.
      8.1e17,
      -8.1e17,
      1e-13,
      1.0000333343333667e-13,
      9.999e-14,
      3.3e-5,
  };
  for (double target : ties) expectsamebeta(target);
}

TEST(FindBetaFast, MatchesTheLoopOnSampleValuesTheirNeighboursAndMidpoints) {
  const std::vector<double> b = betagrid();
  for (std::size_t k = 0; k < b.size(); k += 499) {
    const double f = fbetaat(b[k]);
    expectsamebeta(f);
    expectsamebeta(std::nextafter(f, 0.0));
    expectsamebeta(std::nextafter(f, INFINITY));
    if (k + 1 < b.size()) expectsamebeta((f + fbetaat(b[k + 1])) / 2);
  }
  expectsamebeta(fbetaat(b.back()));
  expectsamebeta(fbetaat(b.front()));
}

TEST(FindBetaFast, MatchesTheLoopOnRandomTargets) {
  RandomDoubles random(20261223);
  for (int i = 0; i < 300; ++i) expectsamebeta(random.next());
  // The range stars give: 1e-6 to 1e3.
  for (double f = 1e-6; f < 1e3; f *= 1.37) expectsamebeta(f);
}

// Scans run in parallel threads: the sample table is built once, on first use, whichever thread
// gets there first, and every thread sees the same results (run under the tsan preset too).
TEST(FindBetaFast, ThreadsStartingTogetherSeeTheSameResults) {
  const std::vector<double> targets = {3.92421e-4, 1.0, 10.0, 53.96356619394669, -1.0, 1e200};
  std::vector<double> expected;
  for (double target : targets) expected.push_back(findbetareference(target));
  std::vector<std::vector<double>> got(8);
  {
    std::vector<std::thread> threads;
    for (std::vector<double>& out : got)
      threads.emplace_back([&targets, &out] {
        for (double target : targets) out.push_back(findbeta(target));
      });
    for (std::thread& thread : threads) thread.join();
  }
  for (const std::vector<double>& out : got) EXPECT_EQ(out, expected);
}

void expectsameroot(double x, int n) {
  const double fast = nthroot(x, n);
  const double reference = nthrootreference(x, n);
  ASSERT_TRUE(samedouble(fast, reference))
      << "nthroot(" << x << " = " << std::hexfloat << x << std::defaultfloat << ", " << n
      << "): fast " << fast << ", reference " << reference;
}

void expectsamecuberoot(double x) {
  const double fast = cuberoot(x);
  const double reference = cuberootreference(x);
  ASSERT_TRUE(samedouble(fast, reference))
      << "cuberoot(" << x << " = " << std::hexfloat << x << std::defaultfloat << "): fast " << fast
      << ", reference " << reference;
}

TEST(NthRootFast, MatchesTheBisectionOnAwkwardArguments) {
  for (double x : awkwarddoubles()) {
    expectsamecuberoot(x);
    for (int n : {-3, -1, 0, 1, 2, 3, 4, 5, 7, 10, 13, 64}) expectsameroot(x, n);
  }
}

// Where the skipped rounds end: arguments whose band of stopping midpoints starts or ends near
// the estimate's bounds, arguments within the tolerance of 0, and powers that are exact.
TEST(NthRootFast, MatchesTheBisectionNearTheTolerance) {
  for (int n : {1, 2, 3, 10}) {
    for (double x : {1e-8, 2e-8, 3e-8, 1e-8 + 1e-24, 5e-9, 0.125, 0.25, 1.0, 8.0, 27.0, 1024.0}) {
      double v = x;
      for (int step = 0; step < 40; ++step) {
        expectsameroot(v, n);
        expectsameroot(-v, n);
        v = std::nextafter(v, INFINITY);
      }
    }
  }
}

TEST(NthRootFast, MatchesTheBisectionOnRandomArguments) {
  RandomDoubles random(7);
  for (int i = 0; i < 30000; ++i) expectsamecuberoot(random.next());
  for (int i = 0; i < 10000; ++i) expectsameroot(random.next(), 10);
  for (int i = 0; i < 5000; ++i) expectsameroot(random.next(), 1 + i % 12);
  // The range of the nuclear rates: temperatures from 1e3 to 1e10 K, as T6 and 1e6 / T.
  for (double t = 1e3; t < 1e10; t *= 1.0007) {
    expectsamecuberoot(1e6 / t);
    expectsamecuberoot(t / 1e6);
    expectsameroot(t / 1e6, 10);
  }
}

TEST(NthPowerFast, MatchesRepeatedMultiplication) {
  RandomDoubles random(11);
  for (int i = 0; i < 20000; ++i) {
    const double x = i % 2 == 0 ? random.next() : 1 + (i % 1000) * 1e-3;
    const int n = i % 501 - 250;
    const double fast = nthpower(x, n);
    const double reference = nthpowerreference(x, n);
    ASSERT_TRUE(samedouble(fast, reference)) << x << "^" << n;
  }
  for (double x : awkwarddoubles())
    for (int n : {-5, -1, 0, 1, 2, 3, 4, 5, 199})
      ASSERT_TRUE(samedouble(nthpower(x, n), nthpowerreference(x, n))) << x << "^" << n;
}

// Every length (the four-base turns and the rest), every sign of the power.
TEST(NthPowersFast, EachIsRepeatedMultiplication) {
  RandomDoubles random(13);
  std::vector<double> bases = awkwarddoubles();
  for (int i = 0; i < 40; ++i) bases.push_back(random.next());
  for (int i = 0; i < 40; ++i) bases.push_back(0.8 + i * 0.015);
  for (int n : {-199, -3, 0, 1, 2, 5, 199}) {
    for (std::size_t length = 0; length <= 9; ++length) {
      for (std::size_t start = 0; start + length <= bases.size(); start += 7) {
        const std::span<const double> x(bases.data() + start, length);
        std::vector<double> out(length, -1.0);
        nthpowers(x, n, out);
        for (std::size_t i = 0; i < length; ++i)
          ASSERT_TRUE(samedouble(out[i], nthpowerreference(x[i], n))) << x[i] << "^" << n;
      }
    }
  }
}

}  // namespace
}  // namespace marivolt
