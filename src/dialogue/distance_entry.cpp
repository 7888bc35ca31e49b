#include "dialogue/distance_entry.hpp"

namespace marivolt {

void mainseq(Console& console, ModelState& /*s*/) {
  console.print("\nThe model dialogue is not available yet.\n");
}

}  // namespace marivolt
