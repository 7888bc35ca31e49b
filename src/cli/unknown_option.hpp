// What the commands say about their arguments: the ones CLI11 could not place (the App allows
// extras and hands them back) get the nearest known option, and one parse for every command.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/escaped_controls.hpp"

namespace marivolt {

// The message for the arguments `app` left over, or empty when there are none:
// "--vmg: unknown option; did you mean --vmag?" for the first unknown option ("--vmg=3"
// too), without the hint when no option is close; CLI11's own words for stray values.
std::string leftoverproblem(const CLI::App& app, const std::vector<std::string>& leftover);

// Parses the arguments of `marivolt COMMAND` (argv[0] stands for the program's name) with
// extras allowed: nothing when the command goes on, otherwise its exit status: 0 after --help
// or --version (written), 2 after a usage error, said on standard error as
// "marivolt COMMAND: PROBLEM" and "marivolt COMMAND: see 'marivolt COMMAND --help' for the
// options". `words` rewords CLI11's message of a usage error, where a command has its own.
std::optional<int> parsecommandline(CLI::App& app, int argc, char** argv,
                                    const std::string& command,
                                    std::string (*words)(const CLI::ParseError&) = nullptr);

}  // namespace marivolt
