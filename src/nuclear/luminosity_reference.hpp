// The nuclear-luminosity integration exactly as first written, kept as the reference for the fast
// form in luminosity.hpp: each rate integrated on its own over the central sphere and the
// shells, every point of every shell evaluated afresh with the literal roots. Tests and
// benchmarks call it; the program calls nuclearluminosity().
#pragma once

#include "state/model_state.hpp"

namespace marivolt {

// The same fields, to the same bits, as nuclearluminosity(s, j).
void nuclearluminosityreference(ModelState& s, int j);

}  // namespace marivolt
