// The bash completion of marivolt: the commands and every option of each, made from the
// option definitions (cli/options.hpp) and, for the star's options, the field table: a
// choice's values, file names where a file goes.
#pragma once

#include <string>

namespace marivolt {

// The script installed as share/bash-completion/completions/marivolt.
std::string bashcompletion();

}  // namespace marivolt
