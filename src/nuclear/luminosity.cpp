#include "nuclear/luminosity.hpp"

#include <array>
#include <span>
#include <tuple>

#include "nuclear/rates.hpp"
#include "nuclear/shells.hpp"
#include "reference/polytrope_tables.hpp"

namespace marivolt {

namespace {

// Table points an integration can use: the centre and points 1 to looplimset() of the longest
// table (n = 3.5: 33).
constexpr std::size_t kMaxPoints = 40;
static_assert(std::tuple_size_v<decltype(ModelState::xr)> - 1 <= kMaxPoints);
static_assert(std::tuple_size_v<decltype(ModelState::xxr)> - 1 <= kMaxPoints);
static_assert(std::tuple_size_v<decltype(ModelState::yxr)> - 1 <= kMaxPoints);

// The three luminosities (W) as they are summed, each in the order of its own integration.
struct Sums {
  double cno = 0.0;
  double helium = 0.0;
  double pp = 0.0;
};

}  // namespace

// The three integrations in one. A table point shared by two shells has the same density and
// temperature in both, so the rates of every point are formed once (see pointrates) and handed
// to both shells; each luminosity is still summed shell by shell in the order of its own
// integration, so every result is the same double as in nuclearluminosityreference(). The shell
// state left in `s` is the same as well: limset0, limset2, then the last shell's.
void nuclearluminosity(ModelState& s, int j) {
  const int n = looplimset(s);
  std::array<double, kMaxPoints> ro{};
  std::array<double, kMaxPoints> t{};
  std::array<double, kMaxPoints> r0{};
  std::array<double, kMaxPoints> r1{};
  limset0(s);
  ro[0] = s.ro;
  t[0] = s.tc;
  ro[1] = s.ro1;
  t[1] = s.tc1;
  limset2(s, j);
  const double r = s.r;
  for (int i = 1; i <= n - 1; ++i) {
    const auto k = static_cast<std::size_t>(i);
    limset1(s, j, i);
    ro[k + 1] = s.ro1;  // ro and t of point i are those of the shell before
    t[k + 1] = s.t1;
    limsetr(s, j, i);
    r0[k] = s.r0;
    r1[k] = s.r1;
  }
  const auto points = static_cast<std::size_t>(n < 1 ? 2 : n + 1);
  std::array<PointRates, kMaxPoints> rates;
  pointrates(s, std::span(ro).first(points), std::span(t).first(points), zetacal(s),
             std::span(rates).first(points));

  // The sphere takes the mean rate times the mean density; the shells average rate x density.
  const double rho = (ro[0] + ro[1]) / 2;
  Sums sum;
  sum.cno = zeroproduct((rates[0].cno + rates[1].cno) / 2, rho, 1.3333333333333333, constants::pi,
                        r, r, r);
  sum.helium = zeroproduct((rates[0].helium + rates[1].helium) / 2, rho, 1.3333333333333333,
                           constants::pi, r, r, r);
  sum.pp =
      zeroproduct((rates[0].pp + rates[1].pp) / 2, rho, 1.3333333333333333, constants::pi, r, r, r);
  for (std::size_t k = 1; k + 1 < points; ++k) {
    const PointRates& inner = rates[k];
    const PointRates& outer = rates[k + 1];
    sum.cno = lumshell(r0[k], r1[k], inner.cno, outer.cno, ro[k], ro[k + 1], sum.cno);
    sum.helium = lumshell(r0[k], r1[k], inner.helium, outer.helium, ro[k], ro[k + 1], sum.helium);
    sum.pp = lumshell(r0[k], r1[k], inner.pp, outer.pp, ro[k], ro[k + 1], sum.pp);
  }
  s.cnoluminosity = sum.cno / constants::lsun;
  s.heliumluminosity = sum.helium / constants::lsun;
  s.scclaytonluminosity = sum.pp / constants::lsun;
  s.totalhluminosity = s.scclaytonluminosity + s.cnoluminosity;
  s.totalluminosity = s.totalhluminosity + s.heliumluminosity;
}

}  // namespace marivolt
