// scan's options for the files of the error bars and of the draws.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "rows/error_options.hpp"

namespace marivolt {

// --uncertainty FILE, --draws FILE and --plot-draws FILE, as scan defines them.
void defineerrorfiles(CLI::App& app, ErrorFiles& o);

}  // namespace marivolt
