#include "cli/error_files.hpp"

#include "cli/options.hpp"

namespace marivolt {

void defineerrorfiles(CLI::App& app, ErrorFiles& o) {
  addoption(app, "scan", "--uncertainty", o.uncertainty);
  addoption(app, "scan", "--draws", o.draws);
  addoption(app, "scan", "--plot-draws", o.plotdraws);
}

}  // namespace marivolt
