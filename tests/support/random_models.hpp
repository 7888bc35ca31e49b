// Models for holding the fast nuclear-luminosity integration to its reference: random and
// extreme central densities, temperatures, radii and compositions for every structure, and the
// comparison of every field the integration writes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "literal/luminosity.hpp"
#include "nuclear/luminosity.hpp"
#include "support/exact_inputs.hpp"

namespace marivolt::testing {

using literal::ModelState;

inline ModelState modelwith(int starform, double x, double y, double cno, double rhoc, double tc,
                            double rstar) {
  ModelState s;
  s.starform = starform;
  s.chemx = x;
  s.chemy = y;
  s.chemz = 1 - x - y;
  s.real_xcno = cno;
  s.xdensitycentral = rhoc;
  s.xtc = tc;
  s.xrstar = rstar;
  return s;
}

// Random models: densities 1e-12 to 1e14 kg/m^3, temperatures 1e2 to 1e11 K, radii 1e3 to 1e14
// m, and compositions with, now and then, no hydrogen, no helium or no CNO.
class RandomModels {
 public:
  explicit RandomModels(std::uint64_t seed) : engine_(seed) {}
  ModelState next() {
    const int starform = static_cast<int>(engine_() % 3);
    const double rhoc = logrange(-12, 14);
    const double tc = logrange(2, 11);
    const double rstar = logrange(3, 14);
    double x = unit();
    double y = unit() * (1 - x);
    double cno = unit() * (1 - x - y) * 0.6;
    switch (engine_() % 8) {
      case 0:
        x = 0;
        break;
      case 1:
        y = 0;
        break;
      case 2:
        cno = 0;
        break;
      case 3:
        x = 1;
        y = 0;
        cno = 0;
        break;
      default:
        break;
    }
    ModelState s = modelwith(starform, x, y, cno, rhoc, tc, rstar);
    if (engine_() % 4 == 0) {
      // A heavy-element distribution of its own.
      for (std::size_t z = 3; z < s.x.size(); ++z) s.x[z] = unit() * 0.01;
    }
    return s;
  }

 private:
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  double logrange(double lo, double hi) {
    return std::pow(10.0, std::uniform_real_distribution<double>(lo, hi)(engine_));
  }
  std::mt19937_64 engine_;
};

// The extremes: every structure with each of no hydrogen, no helium, no CNO, pure hydrogen and
// the solar mix, at densities, temperatures and radii from 0 and the subnormals to the top of the
// range of a double.
inline std::vector<ModelState> extrememodels() {
  using limits = std::numeric_limits<double>;
  const double densities[] = {0.0, limits::denorm_min(), 1e-20, 7.63e4, 1e12, 1e100, 1e300};
  const double temperatures[] = {0.0,  limits::denorm_min(), 100.0, 5770.0, 1.5e7, 1e9, 1e12, 1e100,
                                 1e300};
  const double radii[] = {0.0, 6.96e8, 1e300};
  struct Mix {
    double x, y, cno;
  };
  const Mix mixes[] = {{0.5976, 0.3825, 0.01121036},
                       {0.0, 0.98, 0.01},
                       {0.75, 0.0, 0.02},
                       {0.75, 0.23, 0.0},
                       {1.0, 0.0, 0.0},
                       {0.0, 0.0, 0.5}};
  std::vector<ModelState> out;
  for (int starform : {0, 1, 2})
    for (const Mix& mix : mixes)
      for (double rhoc : densities)
        for (double tc : temperatures)
          for (double rstar : radii)
            out.push_back(modelwith(starform, mix.x, mix.y, mix.cno, rhoc, tc, rstar));
  return out;
}

inline std::string describe(const ModelState& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "n code %d, X %.17g, Y %.17g, CNO %.17g, rhoc %.17g, Tc %.17g, R %.17g", s.starform,
                s.chemx, s.chemy, s.real_xcno, s.xdensitycentral, s.xtc, s.xrstar);
  return text;
}

// The engine's integration of the model in `s`.
inline Nuclear fastnuclear(const ModelState& s) {
  return nuclearluminosity(polytropeofcode(s.starform), literal::modelof(s),
                           literal::chemistryof(s));
}

// Every luminosity of the engine's integration of `model` against the literal one, bit for bit.
inline ::testing::AssertionResult samenuclear(const ModelState& model) {
  const Nuclear fast = fastnuclear(model);
  ModelState reference = model;
  literal::nuclearluminosityreference(reference, 0);
  struct Field {
    const char* name;
    double fast, reference;
  };
  const Field fields[] = {
      {"cno", fast.cno_lsun, reference.cnoluminosity},
      {"helium", fast.triple_alpha_lsun, reference.heliumluminosity},
      {"pp", fast.pp_lsun, reference.scclaytonluminosity},
      {"hydrogen", fast.hydrogen_lsun, reference.totalhluminosity},
      {"total", fast.nuclear_lsun, reference.totalluminosity},
  };
  for (const Field& f : fields)
    if (!samedouble(f.fast, f.reference))
      return ::testing::AssertionFailure() << f.name << ": fast " << f.fast << ", reference "
                                           << f.reference << " for " << describe(model);
  return ::testing::AssertionSuccess();
}

}  // namespace marivolt::testing
