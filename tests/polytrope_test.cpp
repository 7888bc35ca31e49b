#include "reference/polytrope.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace marivolt {
namespace {

// The common xi grid as decimal constants: 0.0..1.0 by 0.1, 1.2..3.0 by 0.2, then by 0.5.
const double kGrid[] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2,
                        1.4, 1.6, 1.8, 2.0, 2.2, 2.4, 2.6, 2.8, 3.0, 3.5, 4.0, 4.5,
                        5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 8.0, 8.5, 9.0, 9.5, 10.0};

const std::vector<double> kTheta3 = {
    1.0,       0.9983358, 0.9933731, 0.9851998, 0.9739582,  0.959839,   0.9430731,
    0.9239227, 0.902672,  0.879617,  0.8550574, 0.8025918,  0.7474647,  0.691544,
    0.6363094, 0.5828505, 0.531907,  0.4839278, 0.4391363,  0.397589,   0.3592269,
    0.2762629, 0.2092804, 0.1550662, 0.1108148, 0.07427935, 0.04372967, 0.01785659};
const std::vector<double> kTheta15 = {
    1.0,       0.9983346, 0.9933533, 0.9851007, 0.9736505, 0.9591038, 0.941588, 0.9212546,
    0.8982764, 0.8728454, 0.8451696, 0.7839767, 0.7165629, 0.6448497, 0.57072,  0.4959366,
    0.4220768, 0.3504865, 0.2822523, 0.2181918, 0.1588576, 0.0326172, 0.0};
const std::vector<double> kTheta35 = {
    1.0,        0.9983362,  0.9933796,  0.9852324,  0.9740588,  0.9600767,    0.9435471,
    0.9247621,  0.9040325,  0.8816767,  0.8580095,  0.8079341,  0.7559766,    0.7038914,
    0.6529871,  0.6041621,  0.5579738,  0.5147163,  0.4744922,  0.4372729,    0.402945,
    0.328642,   0.2683473,  0.2191654,  0.1786788,  0.1449887,  0.1166389,    0.09252102,
    0.07179022, 0.05379917, 0.03804794, 0.02414698, 0.01178996, 0.0007335955, 0.0};

struct Structure {
  int starform;
  int length;       // entries of the pair
  int integration;  // points the integration may use
  double lastxi;
  const std::vector<double>* theta;
  double smallestread;  // theta at index looplimset()
};

const Structure kStructures[] = {
    {0, 28, 26, 6.5, &kTheta3, 0.04372967},
    {1, 23, 21, 3.65375, &kTheta15, 0.0326172},
    {2, 35, 33, 9.53581, &kTheta35, 0.0007335955},
};

TEST(Polytrope, EachStructureIsOneRecord) {
  struct Scales {
    int code;
    double index, radiusxi, corexi;
    bool eddington;
  };
  // n = 3 scales the luminosity shells and the core by two different first zeros.
  const Scales cases[] = {
      {0, 3.0, 6.9001, 6.9011, true},
      {1, 1.5, 3.65375, 3.65375, false},
      {2, 3.5, 9.53581, 9.53581, false},
  };
  for (const Scales& c : cases) {
    const Polytrope& p = polytropeofcode(c.code);
    EXPECT_EQ(p.index, c.index) << c.code;
    EXPECT_EQ(p.radiusxi, c.radiusxi) << c.code;
    EXPECT_EQ(p.corexi, c.corexi) << c.code;
    EXPECT_EQ(p.eddington, c.eddington) << c.code;
    EXPECT_EQ(&polytropeof(c.index), &p) << c.code;
  }
  // Any other code or index is n = 3, as the model has always taken it.
  EXPECT_EQ(&polytropeofcode(7), &polytropeofcode(0));
  EXPECT_EQ(&polytropeof(2.0), &polytropeofcode(0));
}

TEST(Polytrope, PointCountsDependOnTheStructureOnly) {
  for (const Structure& st : kStructures) {
    const Polytrope& p = polytropeofcode(st.starform);
    EXPECT_EQ(p.shells, st.integration) << "starform " << st.starform;
    EXPECT_EQ(p.length(), st.length) << "starform " << st.starform;
    EXPECT_EQ(p.theta.size(), p.xi.size()) << "starform " << st.starform;
  }
}

// The columns as published, the xi grid as exact decimals (0.3 is 0.3, not 0.1 + 0.1 + 0.1)
// with the surface radius in place of the last grid value where the table reaches the surface.
TEST(Polytrope, ColumnsHoldThePublishedValues) {
  for (const Structure& st : kStructures) {
    const Polytrope& t = polytropeofcode(st.starform);
    ASSERT_EQ(t.length(), st.length);
    for (std::size_t k = 0; k < t.xi.size(); ++k) {
      const double xi = k == t.xi.size() - 1 ? st.lastxi : kGrid[k];
      EXPECT_EQ(t.xi[k], xi) << "starform " << st.starform << " k " << k;
      EXPECT_EQ(t.theta[k], (*st.theta)[k]) << "starform " << st.starform << " k " << k;
    }
  }
}

TEST(Polytrope, CentreToSurfaceShape) {
  for (const Structure& st : kStructures) {
    const Polytrope& t = polytropeofcode(st.starform);
    EXPECT_EQ(t.xi[0], 0.0);
    EXPECT_EQ(t.theta[0], 1.0);
    EXPECT_EQ(t.xi[1], 0.1);
    EXPECT_LT(t.theta[1], 1.0);
    EXPECT_GT(t.theta[1], 0.998);
    for (std::size_t k = 1; k < t.xi.size(); ++k) {
      EXPECT_GT(t.xi[k], t.xi[k - 1]) << "starform " << st.starform << " k " << k;
      EXPECT_LT(t.theta[k], t.theta[k - 1]) << "starform " << st.starform << " k " << k;
    }
    // The integration reads indices 0 to shells: all of them positive, the surface entry
    // (theta 0 for n = 1.5 and 3.5) lies beyond.
    const auto last = static_cast<std::size_t>(t.shells);
    EXPECT_EQ(t.theta[last], st.smallestread) << "starform " << st.starform;
    EXPECT_GT(t.theta[last], 0.0);
    EXPECT_EQ(t.shells + 1, t.length() - 1);
  }
  EXPECT_EQ(polytropeofcode(0).theta[27], 0.01785659);  // n = 3 stops short of the surface
  EXPECT_EQ(polytropeofcode(1).theta[22], 0.0);
  EXPECT_EQ(polytropeofcode(2).theta[34], 0.0);
}

}  // namespace
}  // namespace marivolt
