// The nuclear-luminosity integration exactly as first written, kept as the reference for the
// engine's nuclearluminosity(): each rate integrated on its own over the central sphere and the
// shells, every point of every shell evaluated afresh with the literal roots, through the
// working state and the routines of the original program (limset0, limset1, limset2, limsetr,
// looplimset). Tests and benchmarks call it; the program never does.
#pragma once

#include <array>

#include "literal/numeric.hpp"
#include "marivolt/scan.hpp"
#include "reference/polytrope.hpp"
#include "scan/depth_scan.hpp"

namespace marivolt::literal {

// The original program's working values of one step's integration.
struct ModelState {
  int starform = 0;  // 0: n = 3, 1: n = 1.5, 2: n = 3.5
  // The step's model.
  double xdensitycentral = 0.0;  // kg/m^3
  double xtc = 0.0;              // K
  double xrstar = 0.0;           // m
  // The composition.
  double chemx = 0.0, chemy = 0.0, chemz = 0.0, real_xcno = 0.0;
  std::array<double, 30> x = kDefaultDistribution;
  // Shell state.
  double ro = 0.0, ro1 = 0.0;
  double tc = 0.0, tc1 = 0.0;
  double t = 0.0, t1 = 0.0;
  double r = 0.0;
  double r0 = 0.0, r1 = 0.0;
  // Results, solar units.
  double scclaytonluminosity = 0.0;
  double cnoluminosity = 0.0;
  double heliumluminosity = 0.0;
  double totalhluminosity = 0.0;
  double totalluminosity = 0.0;
};

// The model and the composition a state holds, as the engine's kernels take them.
StarModel modelof(const ModelState& s);
Chemistry chemistryof(const ModelState& s);

// The state of the step with `model` of structure code `starform` and `chemistry`.
ModelState modelstate(int starform, const StarModel& model, const Chemistry& chemistry);

// Integration point count of the model's structure: 26 (n = 3), 21 (n = 1.5), 33 (n = 3.5).
int looplimset(const ModelState& s);
// Entries of the model's table pair: 28, 23, 35.
int looplimset2(const ModelState& s, int i);
// ro, tc at the centre; ro1, tc1 at table point 1.
void limset0(ModelState& s);
// ro, t at table point i; ro1, t1 at point i + 1.
void limset1(ModelState& s, int j, int i);
// r: radius of table point 1, the central sphere.
void limset2(ModelState& s, int j);
// r0, r1: radii of table points i and i + 1.
void limsetr(ModelState& s, int j, int i);

// The rates as literally written (ro in kg/m^3, t in K, t6 = T / 10^6, t8 = T / 10^8).
double ppscreenedreference(const ModelState& s, double ro, double t, double zeta);
double cnoratereference(const ModelState& s, double ro, double t6);
double triplealpharatereference(const ModelState& s, double ro, double t8);

// Sets the five luminosities of `s`, to the same bits as the engine's nuclearluminosity().
void nuclearluminosityreference(ModelState& s, int j);

// The same integration with the engine kernel's inputs and result.
Nuclear nuclearluminosity(const Polytrope& polytrope, const StarModel& model,
                          const Chemistry& chemistry);

// A scan step made of the literal forms: findbeta and the nuclear luminosity as first written.
inline constexpr Kernels kKernels{findbetareference, nuclearluminosity};

}  // namespace marivolt::literal
