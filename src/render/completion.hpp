// The bash completion of marivolt: the commands, every option of scan (the star's from the
// field table, with a choice's values) and of batch, file names where a file goes.
#pragma once

#include <string>

namespace marivolt {

// The script installed as share/bash-completion/completions/marivolt.
std::string bashcompletion();

}  // namespace marivolt
