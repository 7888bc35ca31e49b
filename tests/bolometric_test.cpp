#include "reference/bolometric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "console/program_exit.hpp"
#include "dialogue/bolometric_probe.hpp"

namespace marivolt {
namespace {

// The published nodes, hottest first: (log10 T, BC).
const double kNodes[34][2] = {
    {4.50, -3.34}, {4.48, -3.17},  {4.43, -2.80},  {4.38, -2.50}, {4.34, -2.23}, {4.27, -1.77},
    {4.21, -1.39}, {4.18, -1.21},  {4.16, -1.04},  {4.13, -0.85}, {4.09, -0.66}, {4.03, -0.40},
    {3.98, -0.25}, {3.935, -0.15}, {3.913, -0.12}, {3.86, -0.08}, {3.84, -0.06}, {3.815, -0.04},
    {3.79, -0.05}, {3.77, -0.06},  {3.76, -0.07},  {3.74, -0.10}, {3.73, -0.15}, {3.72, -0.19},
    {3.68, -0.25}, {3.64, -0.65},  {3.62, -0.90},  {3.59, -1.20}, {3.55, -1.48}, {3.54, -1.76},
    {3.53, -2.03}, {3.51, -2.31},  {3.49, -2.62},  {3.42, -4.20},
};

struct Probe {
  int segment;
  double bc;
};

// The correction together with every segment the table evaluated for it.
struct Traced {
  double bc;
  std::vector<Probe> probes;
};

Traced traced(double xt) {
  Traced t;
  t.bc = bolometric(xt, [&t](double bc, int segment) { t.probes.push_back({segment, bc}); });
  return t;
}

std::vector<int> segments(const Traced& t) {
  std::vector<int> out;
  for (const Probe& p : t.probes) out.push_back(p.segment);
  return out;
}

TEST(Bolometric, CorrectionsOfTypicalTemperatures) {
  struct Case {
    double kelvin;
    double bc;
    double tolerance;  // one unit in the last published digit
    std::vector<int> probed;
  };
  const Case cases[] = {
      {5770.0, -0.0688, 1e-4, {20}}, {10000.0, -0.31, 1e-2, {12}}, {3000.0, -2.9107, 1e-4, {33}},
      {40000.0, -3.34, 0.0, {}},     {2000.0, -4.20, 0.0, {}},
  };
  for (const Case& c : cases) {
    const Traced t = traced(std::log10(c.kelvin));
    EXPECT_NEAR(t.bc, c.bc, c.tolerance) << c.kelvin << " K";
    EXPECT_EQ(segments(t), c.probed) << c.kelvin << " K";
    for (const Probe& p : t.probes) EXPECT_EQ(p.bc, t.bc);
  }
  // By hand: -0.40 + 0.03 * (-0.25 + 0.40) / 0.05 and -0.06 + (3.77 - log10 5770) * -0.01 / 0.01.
  EXPECT_NEAR(traced(4.0).bc, -0.31, 1e-12);
  EXPECT_NEAR(traced(std::log10(5770.0)).bc, -0.0688241868442685, 1e-12);
}

// Bk + (Xk - xt) * (Bk+1 - Bk) / (Xk - Xk+1) evaluated left to right in double precision; at
// these points forming the slope first would change the last bit.
TEST(Bolometric, SegmentFormulaIsEvaluatedInTheWrittenOrder) {
  struct Case {
    double log_teff;
    int segment;
    double bc;
  };
  const Case cases[] = {
      {4.4811702132094995, 1, -3.1799468122807424},    // 30281 K
      {3.982316469692065, 12, -0.2569494090761956},    // 9601 K
      {3.7621531923035945, 20, -0.06784680769640537},  // 5783 K
      {3.4320066872695985, 33, -3.9289919159147773},   // 2704 K
  };
  for (const Case& c : cases) {
    const Traced t = traced(c.log_teff);
    EXPECT_EQ(t.bc, c.bc) << c.log_teff;
    EXPECT_EQ(segments(t), std::vector<int>{c.segment}) << c.log_teff;
  }
}

TEST(Bolometric, EndsAreExactAndOnlyTheEdgeSegmentIsProbed) {
  const Traced hot = traced(4.50);
  EXPECT_EQ(hot.bc, -3.34);
  EXPECT_EQ(segments(hot), std::vector<int>{1});
  const Traced cool = traced(3.42);
  EXPECT_EQ(cool.bc, -4.20);
  EXPECT_EQ(segments(cool), std::vector<int>{33});

  const double outside[] = {4.5000000001, 4.6020599913, 1e300, INFINITY};
  for (double xt : outside) {
    EXPECT_EQ(traced(xt).bc, -3.34) << xt;
    EXPECT_TRUE(traced(xt).probes.empty()) << xt;
  }
  // -infinity is the logarithm of a surface temperature of 0.
  const double below[] = {3.4199999999, 3.30103, 0.0, -INFINITY};
  for (double xt : below) {
    EXPECT_EQ(traced(xt).bc, -4.20) << xt;
    EXPECT_TRUE(traced(xt).probes.empty()) << xt;
  }
}

// At an interior node both adjacent segments are evaluated, hotter first, each gives the node's
// value (the hotter one up to rounding: at 3.935 and 3.86 it is one unit off in the last bit)
// and the cooler one's value, which is exactly the node's, is the result.
TEST(Bolometric, SharedNodesProbeBothSegmentsAndTakeTheCoolerOne) {
  for (int node = 1; node < 33; ++node) {
    const double xt = kNodes[node][0];
    const double bc = kNodes[node][1];
    const Traced t = traced(xt);
    ASSERT_EQ(t.probes.size(), 2u) << "node " << node + 1;
    EXPECT_EQ(t.probes[0].segment, node) << "node " << node + 1;
    EXPECT_EQ(t.probes[1].segment, node + 1) << "node " << node + 1;
    EXPECT_NEAR(t.probes[0].bc, bc, 1e-15) << "node " << node + 1;
    EXPECT_EQ(t.probes[1].bc, bc) << "node " << node + 1;
    EXPECT_EQ(t.bc, bc) << "node " << node + 1;
  }
}

TEST(Bolometric, InsideASegmentOnlyThatSegmentIsProbed) {
  for (int seg = 1; seg <= 33; ++seg) {
    const double hot = kNodes[seg - 1][0];
    const double cool = kNodes[seg][0];
    const double xt = (hot + cool) / 2;
    const Traced t = traced(xt);
    EXPECT_EQ(segments(t), std::vector<int>{seg});
    EXPECT_NEAR(t.bc, (kNodes[seg - 1][1] + kNodes[seg][1]) / 2, 1e-12) << "segment " << seg;
  }
}

// The whole range and beyond: every correction is negative, so the console probe neither
// prints nor reads (a read would meet the end of the empty input and throw).
TEST(Bolometric, ConsoleProbeStaysSilentForTheRealTable) {
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  for (int i = 0; i <= 12000; ++i) {
    const double xt = 3.3 + i * 0.0001;
    const double bc = bolometric(xt, [&console](double c, int k) { bcprobe(console, c, k); });
    EXPECT_LT(bc, 0.0) << xt;
    EXPECT_LE(bc, -0.04) << xt;
    EXPECT_EQ(bc, traced(xt).bc) << xt;
    if (xt >= 3.42 && xt <= 4.50) {
      EXPECT_FALSE(traced(xt).probes.empty()) << xt;
    }
  }
  EXPECT_EQ(out.str(), "");
}

TEST(BcProbe, PositiveCorrectionAsksAndAcceptsAnyAnswer) {
  const char* answers[] = {"1", "0", "abc", "-7.9"};
  for (const char* answer : answers) {
    std::istringstream in(std::string(answer) + " next");
    std::ostringstream out;
    Console console(in, out);
    bcprobe(console, 0.25, 7);
    EXPECT_EQ(out.str(), "Error at probe[7], bc > 0.0.Enter 1 to proceed :") << answer;
    EXPECT_EQ(console.readtoken(), "next") << answer;  // exactly one answer was read
  }
  std::istringstream in("1");
  std::ostringstream out;
  Console console(in, out);
  bcprobe(console, 1e-300, 33);
  EXPECT_EQ(out.str(), "Error at probe[33], bc > 0.0.Enter 1 to proceed :");
}

TEST(BcProbe, ZeroNegativeAndNanAreNotReported) {
  const double values[] = {0.0, -0.0, -0.04, -4.2, NAN};
  for (double bc : values) {
    std::istringstream in("1");
    std::ostringstream out;
    Console console(in, out);
    bcprobe(console, bc, 5);
    EXPECT_EQ(out.str(), "") << bc;
    EXPECT_EQ(console.readtoken(), "1") << bc;  // nothing was read
  }
}

TEST(BcProbe, EndOfInputWhileWaitingEndsTheRun) {
  std::istringstream in("   \n");
  std::ostringstream out;
  Console console(in, out);
  EXPECT_THROW(bcprobe(console, 0.5, 12), EndOfInput);
  EXPECT_EQ(out.str(),
            "Error at probe[12], bc > 0.0.Enter 1 to proceed :\nEnd of input.\nExit MARIVOLT.\n");
}

}  // namespace
}  // namespace marivolt
