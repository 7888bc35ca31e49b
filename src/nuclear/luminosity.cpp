#include "nuclear/luminosity.hpp"

#include "nuclear/rates.hpp"
#include "nuclear/shells.hpp"
#include "reference/polytrope_tables.hpp"

namespace marivolt {

namespace {

// One rate integrated over the central sphere and the shells of the polytrope, in solar
// luminosities. rate(ro, t) takes the density in kg/m^3 and the temperature in K.
template <typename Rate>
double integrate(ModelState& s, int j, Rate rate) {
  limset0(s);
  double epsilonmks0 = rate(s.ro, s.tc);
  double epsilonmks1 = rate(s.ro1, s.tc1);
  limset2(s, j);
  // The sphere takes the mean rate times the mean density; the shells average rate x density.
  double tluminosity = zeroproduct((epsilonmks0 + epsilonmks1) / 2, (s.ro + s.ro1) / 2,
                                   1.3333333333333333, constants::pi, s.r, s.r, s.r);
  const int n = looplimset(s);
  for (int i = 1; i <= n - 1; ++i) {
    limset1(s, j, i);
    epsilonmks0 = rate(s.ro, s.t);
    epsilonmks1 = rate(s.ro1, s.t1);
    limsetr(s, j, i);
    tluminosity = lumshell(s.r0, s.r1, epsilonmks0, epsilonmks1, s.ro, s.ro1, tluminosity);
  }
  return tluminosity / constants::lsun;
}

}  // namespace

void nuclearluminosity(ModelState& s, int j) {
  s.cnoluminosity = integrate(s, j, [&s](double ro, double t) { return cnorate(s, ro, t / 1e6); });
  s.heliumluminosity =
      integrate(s, j, [&s](double ro, double t) { return triplealpharate(s, ro, t / 1e8); });
  const double zeta = zetacal(s);
  s.scclaytonluminosity =
      integrate(s, j, [&s, zeta](double ro, double t) { return ppscreened(s, ro, t, zeta); });
  s.totalhluminosity = s.scclaytonluminosity + s.cnoluminosity;
  s.totalluminosity = s.totalhluminosity + s.heliumluminosity;
}

}  // namespace marivolt
