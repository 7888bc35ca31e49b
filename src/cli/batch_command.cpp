#include "cli/batch_command.hpp"

#include <cstdio>

namespace marivolt {

// Placeholder until the catalogue runs are built.
int runbatchcommand(int /*argc*/, char** /*argv*/) {
  std::fputs("marivolt: batch: not built yet\n", stderr);
  return 2;
}

}  // namespace marivolt
