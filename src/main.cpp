// MARIVOLT: models one star at twenty distances around its nominal one and writes the
// derivation to marivolt.txt. Reads its answers from standard input.
#include <iostream>
#include <string_view>

#include "cli/batch_command.hpp"
#include "dialogue/main_menu.hpp"
#include "io/console.hpp"
#include "state/model_state.hpp"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "batch")
    return marivolt::runbatchcommand(argc - 1, argv + 1);
  std::ios::sync_with_stdio(false);
  marivolt::ModelState state;
  marivolt::Console console(std::cin, std::cout);
  return marivolt::runmarivolt(console, state);
}
