#include "nuclear/shells.hpp"

#include <cmath>

#include "reference/polytrope_tables.hpp"

namespace marivolt {

namespace {

// xi at the stellar radius. For n = 3 this is 6.9001, slightly outside the polytrope's surface.
double radiusscale(int starform) {
  switch (starform) {
    case 1:
      return 3.65375;
    case 2:
      return 9.53581;
    default:
      return 6.9001;
  }
}

}  // namespace

double pointdensity(int starform, double rhoc, double theta) {
  switch (starform) {
    case 1: {
      const double phi = std::sqrt(theta);
      return rhoc * (phi * phi * phi);
    }
    case 2: {
      const double phi = std::sqrt(theta);
      return rhoc * (phi * phi * phi * phi * phi * phi * phi);
    }
    default:
      return rhoc * theta * theta * theta;
  }
}

void limset0(ModelState& s) {
  const PolytropeTable table = polytropetable(s);
  s.ro = s.xdensitycentral;
  s.tc = s.xtc;
  s.tc1 = s.xtc * table.theta[1];
  s.ro1 = pointdensity(s.starform, s.xdensitycentral, table.theta[1]);
}

void limset1(ModelState& s, int /*j*/, int i) {
  const PolytropeTable table = polytropetable(s);
  s.ro = pointdensity(s.starform, s.xdensitycentral, table.theta[i]);
  s.t = s.xtc * table.theta[i];
  s.ro1 = pointdensity(s.starform, s.xdensitycentral, table.theta[i + 1]);
  s.t1 = s.xtc * table.theta[i + 1];
}

void limset2(ModelState& s, int /*j*/) {
  const PolytropeTable table = polytropetable(s);
  s.r = s.xrstar * table.xi[1] / radiusscale(s.starform);
}

void limsetr(ModelState& s, int /*j*/, int i) {
  const PolytropeTable table = polytropetable(s);
  const double xis = radiusscale(s.starform);
  s.r0 = s.xrstar * table.xi[i] / xis;
  s.r1 = s.xrstar * table.xi[i + 1] / xis;
}

double lumshell(double r0, double r1, double epsilonmks0, double epsilonmks1, double ro, double ro1,
                double tluminosity) {
  const double rm = (r0 + r1) / 2;
  const double dv = 4 * constants::pi * rm * rm * (r1 - r0);
  const double dl0 = zeroproduct(epsilonmks0, ro, dv);
  const double dl1 = zeroproduct(epsilonmks1, ro1, dv);
  return tluminosity + (dl0 + dl1) / 2;
}

}  // namespace marivolt
