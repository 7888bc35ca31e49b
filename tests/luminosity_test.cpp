#include "nuclear/luminosity.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/random_models.hpp"

namespace marivolt {
namespace {

using testing::ModelState;

// The engine's integration of the model in `s`, its luminosities stored as the literal form
// stores them.
void nuclearluminosity(ModelState& s, int /*j*/) {
  const Nuclear n = testing::fastnuclear(s);
  s.cnoluminosity = n.cno_lsun;
  s.heliumluminosity = n.triple_alpha_lsun;
  s.scclaytonluminosity = n.pp_lsun;
  s.totalhluminosity = n.hydrogen_lsun;
  s.totalluminosity = n.nuclear_lsun;
}

// The Clayton solar chemistry in a model with the worked central values.
ModelState claytonmodel(int starform) {
  ModelState s;
  s.starform = starform;
  s.chemx = 0.5976;
  s.chemy = 0.3825;
  s.chemz = 0.0199;
  s.real_xcno = 0.01121036;
  s.xdensitycentral = 7.63e4;
  s.xtc = 1.5e7;
  s.xrstar = 6.96e8;
  return s;
}

TEST(Nuclear, ReproducesTheWorkedTableForEveryStructure) {
  struct Case {
    int starform;
    double cno, helium, pp, total;         // the worked figures, about six digits
    double exactcno, exactpp, exacttotal;  // a separate evaluation in the same order
  };
  const Case cases[] = {
      {0, 0.0147226, 7.23866e-115, 3.11147, 3.12619, 0.014722609048845321, 3.1114710116983013,
       3.126193620747147},
      {1, 0.111451, 4.94604e-114, 35.0276, 35.139, 0.11145083415357268, 35.02759432493118,
       35.13904515908475},
      {2, 0.0053765, 2.7295e-115, 1.03509, 1.04047, 0.005376504423470851, 1.0350890489323943,
       1.040465553355865},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.starform);
    ModelState s = claytonmodel(c.starform);
    nuclearluminosity(s, 0);
    EXPECT_NEAR(s.cnoluminosity, c.cno, c.cno * 1e-5);
    EXPECT_NEAR(s.heliumluminosity, c.helium, c.helium * 1e-5);
    EXPECT_NEAR(s.scclaytonluminosity, c.pp, c.pp * 1e-5);
    EXPECT_NEAR(s.totalluminosity, c.total, c.total * 1e-5);
    EXPECT_EQ(s.cnoluminosity, c.exactcno);
    EXPECT_EQ(s.scclaytonluminosity, c.exactpp);
    EXPECT_EQ(s.totalluminosity, c.exacttotal);
    EXPECT_EQ(s.totalhluminosity, s.scclaytonluminosity + s.cnoluminosity);
    EXPECT_EQ(s.totalluminosity, s.totalhluminosity + s.heliumluminosity);
  }
}

TEST(Nuclear, DoublingTheRadiusGivesEightTimesEveryLuminosity) {
  for (int starform : {0, 1, 2}) {
    ModelState s = claytonmodel(starform);
    nuclearluminosity(s, 0);
    ModelState twice = claytonmodel(starform);
    twice.xrstar = 2 * s.xrstar;
    nuclearluminosity(twice, 0);
    // Scaling by a power of two is exact in binary floating point.
    EXPECT_EQ(twice.cnoluminosity, 8 * s.cnoluminosity) << starform;
    EXPECT_EQ(twice.heliumluminosity, 8 * s.heliumluminosity) << starform;
    EXPECT_EQ(twice.scclaytonluminosity, 8 * s.scclaytonluminosity) << starform;
    EXPECT_EQ(twice.totalluminosity, 8 * s.totalluminosity) << starform;
  }
}

TEST(Nuclear, TheLiteralFormLeavesTheLastPpShell) {
  ModelState s = claytonmodel(2);
  literal::nuclearluminosityreference(s, 0);
  // Shell state of the last pp shell (i = 32 for n = 3.5), temperatures in kelvin.
  EXPECT_EQ(s.tc, 1.5e7);
  EXPECT_EQ(s.tc1, 1.5e7 * 0.9983362);
  EXPECT_EQ(s.t, 1.5e7 * 0.01178996);
  EXPECT_EQ(s.t1, 1.5e7 * 0.0007335955);
  EXPECT_EQ(s.r, 6.96e8 * 0.1 / 9.53581);
  EXPECT_EQ(s.r0, 6.96e8 * 9.0 / 9.53581);
  EXPECT_EQ(s.r1, 6.96e8 * 9.5 / 9.53581);
}

TEST(Nuclear, MissingFuelGivesNoLuminosity) {
  ModelState s = claytonmodel(0);
  s.real_xcno = 0;
  nuclearluminosity(s, 0);
  EXPECT_EQ(s.cnoluminosity, 0.0);
  EXPECT_GT(s.scclaytonluminosity, 0.0);

  s = claytonmodel(0);
  s.chemy = 0;
  s.chemz = 1 - s.chemx;
  nuclearluminosity(s, 0);
  EXPECT_EQ(s.heliumluminosity, 0.0);
  EXPECT_GT(s.scclaytonluminosity, 0.0);

  s = claytonmodel(1);
  s.chemx = 0;
  s.chemy = 0.98;
  s.chemz = 0.02;
  nuclearluminosity(s, 0);
  EXPECT_EQ(s.scclaytonluminosity, 0.0);
  EXPECT_EQ(s.cnoluminosity, 0.0);
  EXPECT_GT(s.heliumluminosity, 0.0);
  EXPECT_EQ(s.totalluminosity, s.heliumluminosity);
}

TEST(Nuclear, NeverNanForAcceptedCompositionsFromCoolToHotModels) {
  struct Mix {
    double x, y, xcno;  // Z = 1 - X - Y
  };
  const Mix mixes[] = {
      {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, {0.98, 0.0, 0.02}, {0.75, 0.23, 0.0},
  };
  struct Centre {
    double rhoc, tc;
  };
  const Centre centres[] = {
      {1e-300, 1e-300}, {1e-10, 10.0}, {1.0, 3000.0}, {7.63e4, 1e4},  {7.63e4, 1.5e7},
      {1e8, 1e9},       {1e12, 1e10},  {1e300, 1e7},  {1e300, 1e300}, {1e-300, 1e300},
  };
  for (int starform : {0, 1, 2}) {
    for (const Mix& m : mixes) {
      for (const Centre& c : centres) {
        ModelState s = claytonmodel(starform);
        s.chemx = m.x;
        s.chemy = m.y;
        s.chemz = 1 - m.x - m.y;
        s.real_xcno = m.xcno;
        s.xdensitycentral = c.rhoc;
        s.xtc = c.tc;
        nuclearluminosity(s, 0);
        SCOPED_TRACE(::testing::Message() << "n code " << starform << " X=" << m.x << " Y=" << m.y
                                          << " rho_c=" << c.rhoc << " T_c=" << c.tc);
        for (double l : {s.cnoluminosity, s.heliumluminosity, s.scclaytonluminosity,
                         s.totalhluminosity, s.totalluminosity}) {
          EXPECT_FALSE(std::isnan(l));
          EXPECT_GE(l, 0.0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace marivolt
