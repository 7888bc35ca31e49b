#include "nuclear/luminosity.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <tuple>

#include "marivolt/constants.hpp"
#include "nuclear/rates.hpp"
#include "nuclear/shells.hpp"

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

namespace {

// The densities, temperatures and shell radii of a model's table points (only the first
// `count` densities and temperatures and the radii of shells 1 to count - 2 are set: the arrays
// are left unfilled beyond them rather than cleared for every model).
struct ModelPoints {
  std::array<double, kMaxPoints> density;
  std::array<double, kMaxPoints> t;
  std::array<double, kMaxPoints> r0;
  std::array<double, kMaxPoints> r1;
  double r = 0.0;  // the central sphere's radius
  std::size_t count = 0;
};

ModelPoints modelpoints(const Polytrope& polytrope, const StarModel& model) {
  const int n = polytrope.shells;
  const double central_density = model.central_density_kg_m3;
  const double central_temperature = model.central_temperature_k;
  const double radius = model.radius_m;
  const double surface_xi = polytrope.radiusxi;
  const std::span<const double> theta = polytrope.theta;
  const std::span<const double> xi = polytrope.xi;
  ModelPoints p;
  // The centre, then table point 1 as the edge of the central sphere.
  p.density[0] = central_density;
  p.t[0] = central_temperature;
  p.density[1] = pointdensity(polytrope, central_density, theta[1]);
  p.t[1] = central_temperature * theta[1];
  p.r = radius * xi[1] / surface_xi;
  for (int i = 1; i <= n - 1; ++i) {
    const auto k = static_cast<std::size_t>(i);
    p.density[k + 1] = pointdensity(polytrope, central_density, theta[k + 1]);
    p.t[k + 1] = central_temperature * theta[k + 1];
    p.r0[k] = radius * xi[k] / surface_xi;
    p.r1[k] = radius * xi[k + 1] / surface_xi;
  }
  p.count = static_cast<std::size_t>(n < 1 ? 2 : n + 1);
  return p;
}

// The sphere takes the mean rate times the mean density; the shells average rate x density.
Nuclear integrate(const ModelPoints& p, std::span<const PointRates> rates) {
  const double r = p.r;
  const double density = (p.density[0] + p.density[1]) / 2;
  Sums sum;
  sum.cno = zeroproduct((rates[0].cno + rates[1].cno) / 2, density, 1.3333333333333333,
                        constants::pi, r, r, r);
  sum.helium = zeroproduct((rates[0].helium + rates[1].helium) / 2, density, 1.3333333333333333,
                           constants::pi, r, r, r);
  sum.pp = zeroproduct((rates[0].pp + rates[1].pp) / 2, density, 1.3333333333333333, constants::pi,
                       r, r, r);
  for (std::size_t k = 1; k + 1 < p.count; ++k) {
    const PointRates& inner = rates[k];
    const PointRates& outer = rates[k + 1];
    const double density0 = p.density[k], density1 = p.density[k + 1];
    sum.cno = lumshell(p.r0[k], p.r1[k], inner.cno, outer.cno, density0, density1, sum.cno);
    sum.helium =
        lumshell(p.r0[k], p.r1[k], inner.helium, outer.helium, density0, density1, sum.helium);
    sum.pp = lumshell(p.r0[k], p.r1[k], inner.pp, outer.pp, density0, density1, sum.pp);
  }
  Nuclear out;
  out.cno_lsun = sum.cno / constants::lsun;
  out.triple_alpha_lsun = sum.helium / constants::lsun;
  out.pp_lsun = sum.pp / constants::lsun;
  out.hydrogen_lsun = out.pp_lsun + out.cno_lsun;
  out.nuclear_lsun = out.hydrogen_lsun + out.triple_alpha_lsun;
  return out;
}

}  // namespace

// The three integrations in one. A table point shared by two shells has the same density and
// temperature in both, so the rates of every point are formed once (see pointrates) and handed
// to both shells; each luminosity is still summed shell by shell in the order of its own
// integration, so every result is the same double as the literal integration's.
Nuclear nuclearluminosity(const Polytrope& polytrope, const StarModel& model,
                          const Chemistry& chemistry) {
  const ModelPoints p = modelpoints(polytrope, model);
  std::array<PointRates, kMaxPoints> rates;
  pointrates(chemistry, std::span(p.density).first(p.count), std::span(p.t).first(p.count),
             zetacal(chemistry), std::span(rates).first(p.count));
  return integrate(p, std::span(rates).first(p.count));
}

void nuclearluminosities(const Polytrope& polytrope, std::span<const StarModel> models,
                         const Chemistry& chemistry, std::span<Nuclear> out) {
  // The points of up to kModels models side by side, so that the vector lanes of pointrates
  // are filled across models instead of idling at the end of each one's points. Each point's
  // rates are its own: the same doubles as one model at a time.
  constexpr std::size_t kModels = 20;
  const double zeta = zetacal(chemistry);
  std::array<ModelPoints, kModels> points;
  std::array<double, kModels * kMaxPoints> density, t;
  std::array<PointRates, kModels * kMaxPoints> rates;
  for (std::size_t first = 0; first < models.size(); first += kModels) {
    const std::size_t count = std::min(kModels, models.size() - first);
    std::size_t total = 0;
    for (std::size_t m = 0; m < count; ++m) {
      points[m] = modelpoints(polytrope, models[first + m]);
      std::copy_n(points[m].density.begin(), points[m].count,
                  density.begin() + static_cast<std::ptrdiff_t>(total));
      std::copy_n(points[m].t.begin(), points[m].count,
                  t.begin() + static_cast<std::ptrdiff_t>(total));
      total += points[m].count;
    }
    pointrates(chemistry, std::span(density).first(total), std::span(t).first(total), zeta,
               std::span(rates).first(total));
    std::size_t offset = 0;
    for (std::size_t m = 0; m < count; ++m) {
      out[first + m] = integrate(points[m], std::span(rates).subspan(offset, points[m].count));
      offset += points[m].count;
    }
  }
}

}  // namespace marivolt
