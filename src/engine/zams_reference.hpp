// The ZAMS search as first written: searches both sides of the scanned range to the end and
// narrows every bracket to 1e-12 of its distance. Not the engine's search (findzams); the
// reference that tests and benchmarks compare it with.
#pragma once

#include "marivolt/scan.hpp"

namespace marivolt {

Zams findzamsreference(const ScanResult& result);

}  // namespace marivolt
