#include "nuclear/luminosity.hpp"

#include <array>
#include <span>
#include <tuple>

#include "nuclear/rates.hpp"
#include "nuclear/shells.hpp"
#include "marivolt/constants.hpp"

namespace marivolt {

namespace {

// Table points an integration can use: the centre and points 1 to shells of the longest
// table (n = 3.5: 33).
constexpr std::size_t kMaxPoints = 40;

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
// integration, so every result is the same double as the literal integration's.
Nuclear nuclearluminosity(const Polytrope& polytrope, const StarModel& model,
                          const Chemistry& chemistry) {
  const int n = polytrope.shells;
  const double rhoc = model.central_density_kg_m3;
  const double tc = model.central_temperature_k;
  const double rstar = model.radius_m;
  const double xis = polytrope.radiusxi;
  const std::span<const double> theta = polytrope.theta;
  const std::span<const double> xi = polytrope.xi;
  std::array<double, kMaxPoints> ro{};
  std::array<double, kMaxPoints> t{};
  std::array<double, kMaxPoints> r0{};
  std::array<double, kMaxPoints> r1{};
  // The centre, then table point 1 as the edge of the central sphere.
  ro[0] = rhoc;
  t[0] = tc;
  ro[1] = pointdensity(polytrope, rhoc, theta[1]);
  t[1] = tc * theta[1];
  const double r = rstar * xi[1] / xis;
  for (int i = 1; i <= n - 1; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ro[k + 1] = pointdensity(polytrope, rhoc, theta[k + 1]);
    t[k + 1] = tc * theta[k + 1];
    r0[k] = rstar * xi[k] / xis;
    r1[k] = rstar * xi[k + 1] / xis;
  }
  const auto points = static_cast<std::size_t>(n < 1 ? 2 : n + 1);
  std::array<PointRates, kMaxPoints> rates;
  pointrates(chemistry, std::span(ro).first(points), std::span(t).first(points), zetacal(chemistry),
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
  Nuclear out;
  out.cno_lsun = sum.cno / constants::lsun;
  out.triple_alpha_lsun = sum.helium / constants::lsun;
  out.pp_lsun = sum.pp / constants::lsun;
  out.hydrogen_lsun = out.pp_lsun + out.cno_lsun;
  out.total_lsun = out.hydrogen_lsun + out.triple_alpha_lsun;
  return out;
}

}  // namespace marivolt
