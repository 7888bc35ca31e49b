/*
 * Offers two ways to play an answer script: runprogram starts the executable through the shell in
 * a fresh folder, and runinprocess drives the same dialogue on string streams. The first also
 * collects the report file; the second returns only console text and the dialogue's return code.
 */
#include "support/run_program.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.hpp"
#include "dialogue/entry_state.hpp"
#include "dialogue/main_menu.hpp"

namespace marivolt::testing {

namespace {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramRun runprogram(const std::string& input, void (*prepare)(const std::string&)) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "marivolt-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path dir(pattern);
  { std::ofstream(dir / "answers.in", std::ios::binary) << input; }
  // Called after answers.in exists and before the program starts, so whatever it sets up is what
  // the program finds.
  if (prepare != nullptr) prepare(dir.string());
  const std::string command =
      "cd '" + dir.string() + "' && '" MARIVOLT_EXE "' < answers.in > console.out 2> console.err";
  const int raw = std::system(command.c_str());
  ProgramRun run;
  // std::system gives a wait status, so the exit code has to be extracted. A failed cd also shows
  // up here, as the shell's own nonzero status.
  if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.output = slurp(dir / "console.out");
  const fs::path report = dir / "marivolt.txt";
  std::error_code error;
  // A directory named marivolt.txt is not a regular file and leaves hasreport false.
  if (fs::is_regular_file(report, error)) {
    run.hasreport = true;
    run.report = slurp(report);
  }
  fs::remove_all(dir, error);
  return run;
}

std::string runinprocess(const std::string& input, int* status) {
  std::istringstream in(input);
  std::ostringstream out;
  Console console(in, out);
  EntryState state;
  const int code = runmarivolt(console, state);
  if (status != nullptr) *status = code;
  return out.str();
}

}  // namespace marivolt::testing
