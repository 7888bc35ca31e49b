// Nuclear energy generation per unit mass (W/kg) at one point of the star, from its density
// (kg/m^3), its temperature and the model's composition: the pp chain with Clayton's branching
// factor and weak screening, the CNO cycle and the triple-alpha process.
#pragma once

#include <span>

#include "marivolt/star.hpp"

namespace marivolt {

// Screening sum of the composition (X, Y and the default heavy-element distribution).
double zetacal(const Chemistry& chem);
// pp-chain correction factor C_pp * psi at temperature t (K) and density (kg/m^3). Needs X > 0: the
// pp rate is 0 without hydrogen and never asks for it.
double clay(const Chemistry& chem, double t, double density);
// The same branching factor at a point whose temperature t enters as v = cuberoot(1e6 / t) and
// q = sqrt(1e6 / t), formed by the caller (the literal forms form v with the literal root).
double branching(const Chemistry& chem, double alpha, double density, double v, double q);
// Branching factor of the pp chain for the ratio alpha formed by clay(). Where the formula has
// no value it takes its limit: 0.981 (PPI alone) for alpha = 0, the PPII share 1 - PPI's when
// the proton capture on 7Be is infinitely slow.
double psi(const Chemistry& chem, double alpha, double density, double t);
// pp-chain rate without and with screening (t in K); 0 for X = 0, and the screened rate is 0
// wherever the unscreened one is.
double ppunscreened(const Chemistry& chem, double density, double t);
double ppscreened(const Chemistry& chem, double density, double t, double zeta);
// CNO-cycle rate, t6 = T / 10^6; 0 for X = 0 or no carbon, nitrogen and oxygen.
double cnorate(const Chemistry& chem, double density, double t6);
// Triple-alpha rate, t8 = T / 10^8 (0 where exp(-44.02 / T8) or Y is 0).
double triplealpharate(const Chemistry& chem, double density, double t8);

// The three rates at points of density[k] (kg/m^3) and temperature t[k] (K), for every k (rates
// as long as density and t): the same doubles as cnorate(chem, density[k], t[k] / 1e6),
// triplealpharate(chem, density[k], t[k] / 1e8) and ppscreened(chem, density[k], t[k], zeta), with
// the factors a point's rates share formed once and the CNO powers of four points formed together.
// No initialisers: the integrations hold hundreds of them on the stack, each written by
// pointrates before it is read.
struct PointRates {
  double cno;
  double helium;
  double pp;
};
void pointrates(const Chemistry& chem, std::span<const double> density, std::span<const double> t,
                double zeta, std::span<PointRates> rates);

}  // namespace marivolt
