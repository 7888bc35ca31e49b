// What scan and batch say about the arguments CLI11 could not place (the App allows extras
// and hands them back): an unknown option gets the nearest known one.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace marivolt {

// The message for the arguments `app` left over, or empty when there are none:
// "--vmg: unknown option; did you mean --vmag?" for the first unknown option ("--vmg=3"
// too), without the hint when no option is close; CLI11's own words for stray values.
std::string leftoverproblem(const CLI::App& app, const std::vector<std::string>& leftover);

}  // namespace marivolt
