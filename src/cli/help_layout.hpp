// The layout of `marivolt scan --help` and `marivolt batch --help`: CLI11's, with the option
// groups one empty line apart and the usage line set off from them.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>

namespace marivolt {

// A formatter for a command's App, with the option column `width` characters wide.
std::shared_ptr<CLI::Formatter> helpformatter(std::size_t width);

}  // namespace marivolt
