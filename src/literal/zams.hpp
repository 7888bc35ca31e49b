// The ZAMS search as first written: searches both sides of the scanned range to the end and
// narrows every bracket to 1e-12 of its distance. Not the engine's search (marivolt::find_zams);
// the reference that tests compare it with.
#pragma once

#include "marivolt/scan.hpp"

namespace marivolt::literal {

Zams findzams(const ScanResult& result);

}  // namespace marivolt::literal
