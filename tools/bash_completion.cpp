// Writes marivolt's bash completion to standard output; the build installs what it writes.
#include <cstdio>

#include "cli/completion.hpp"

int main() {
  const std::string text = marivolt::bashcompletion();
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
