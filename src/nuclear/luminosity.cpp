#include "nuclear/luminosity.hpp"

#include "nuclear/rates.hpp"
#include "nuclear/shells.hpp"
#include "reference/polytrope_tables.hpp"

namespace marivolt {

namespace {

// The three luminosities (W) as they are summed, each in the order of its own integration.
struct Sums {
  double cno = 0.0;
  double helium = 0.0;
  double pp = 0.0;
};

}  // namespace

// One pass over the central sphere and the shells for all three rates. A table point shared by
// two shells has the same density and temperature in both, so its rates are formed once and
// handed to both; each luminosity is still summed shell by shell in the order of its own
// integration, so every result is the same double as in nuclearluminosityreference(). The
// shell state left in `s` is the same as well (limset0, limset2, then the last shell).
void nuclearluminosity(ModelState& s, int j) {
  const double zeta = zetacal(s);
  limset0(s);
  const PointRates centre = pointrates(s, s.ro, s.tc, zeta);
  PointRates outer = pointrates(s, s.ro1, s.tc1, zeta);
  limset2(s, j);
  const double rho = (s.ro + s.ro1) / 2;
  Sums sum;
  sum.cno = zeroproduct((centre.cno + outer.cno) / 2, rho, 1.3333333333333333, constants::pi, s.r,
                        s.r, s.r);
  sum.helium = zeroproduct((centre.helium + outer.helium) / 2, rho, 1.3333333333333333,
                           constants::pi, s.r, s.r, s.r);
  sum.pp = zeroproduct((centre.pp + outer.pp) / 2, rho, 1.3333333333333333, constants::pi, s.r, s.r,
                       s.r);
  const int n = looplimset(s);
  for (int i = 1; i <= n - 1; ++i) {
    limset1(s, j, i);
    const PointRates inner = outer;  // point i, the outer point of the shell before
    outer = pointrates(s, s.ro1, s.t1, zeta);
    limsetr(s, j, i);
    sum.cno = lumshell(s.r0, s.r1, inner.cno, outer.cno, s.ro, s.ro1, sum.cno);
    sum.helium = lumshell(s.r0, s.r1, inner.helium, outer.helium, s.ro, s.ro1, sum.helium);
    sum.pp = lumshell(s.r0, s.r1, inner.pp, outer.pp, s.ro, s.ro1, sum.pp);
  }
  s.cnoluminosity = sum.cno / constants::lsun;
  s.heliumluminosity = sum.helium / constants::lsun;
  s.scclaytonluminosity = sum.pp / constants::lsun;
  s.totalhluminosity = s.scclaytonluminosity + s.cnoluminosity;
  s.totalluminosity = s.totalhluminosity + s.heliumluminosity;
}

}  // namespace marivolt
