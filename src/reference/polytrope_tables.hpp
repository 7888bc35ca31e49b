// Lane-Emden tables of the three structures (n = 3, 1.5, 3.5) and the point counts that bound
// the loops over them. The tables are carried as data, never integrated.
#pragma once

#include "state/model_state.hpp"

namespace marivolt {

// One structure's table pair: xi and theta_n(xi) at `length` points.
struct PolytropeTable {
  const double* xi;
  const double* theta;
  int length;
};

void initpolytrope(ModelState& s);
// Integration point count of the model's structure: 26 (n = 3), 21 (n = 1.5), 33 (n = 3.5).
int looplimset(const ModelState& s);
// Entries of the model's table pair: 28, 23, 35.
int looplimset2(const ModelState& s, int i);
// The table pair selected by s.starform.
PolytropeTable polytropetable(const ModelState& s);

}  // namespace marivolt
