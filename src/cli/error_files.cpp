#include "cli/error_files.hpp"

namespace marivolt {

void defineerrorfiles(CLI::App& app, ErrorFiles& o, const std::string& group) {
  app.add_option("--uncertainty", o.uncertainty,
                 "also write the error bars as CSV, a row per quantity")
      ->type_name("FILE")
      ->group(group);
  app.add_option("--draws", o.draws, "also write every draw as CSV")
      ->type_name("FILE")
      ->group(group);
  app.add_option("--plot-draws", o.plotdraws,
                 "also draw histograms of the draws: FILE.svg, .png or .pdf")
      ->type_name("FILE")
      ->group(group);
}

}  // namespace marivolt
