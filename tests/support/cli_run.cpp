/*
 * Runs the executable once per call and collects its streams and exit status. The stream files
 * live in a scratch folder apart from the one the program starts in, so names() on the working
 * folder shows only what the test and the program put there. Both scratch folders last until
 * runmarivolt returns, after the output has been read into strings.
 */
#include "support/cli_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace marivolt::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "marivolt-cli-XXXXXX").string();
  // On failure path_ stays empty, which the destructor takes as nothing to remove.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  if (!path_.empty()) fs::remove_all(path_, error);
}

std::vector<std::string> ScratchFolder::names() const {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened gives an empty list instead of an exception. Sorting afterwards
  // is needed because directory order is unspecified.
  for (const auto& entry : fs::directory_iterator(path_, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readfile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

CommandRun runmarivolt(const std::vector<std::string>& args, const std::string& input,
                       const fs::path& folder) {
  ScratchFolder streams;  // the captured streams, apart from the folder the program sees
  ScratchFolder own;
  const fs::path where = folder.empty() ? own.path() : folder;
  const fs::path in = streams.path() / "in", out = streams.path() / "out",
                 err = streams.path() / "err";
  { std::ofstream(in, std::ios::binary) << input; }

  std::vector<std::string> words = {MARIVOLT_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Built before the fork, with `words` already complete, so the pointers stay valid and the child
  // has only system calls left to make.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  CommandRun run;
  const pid_t child = ::fork();
  // Without a child the result keeps status -1 and empty texts.
  if (child < 0) return run;
  if (child == 0) {
    const int i = ::open(in.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0 || ::chdir(where.c_str()) != 0) ::_exit(127);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int raw = 0;
  pid_t waited = -1;
  // A signal handled by the test process can interrupt the wait with EINTR while the child still
  // runs, so the wait is repeated.
  do {
    waited = ::waitpid(child, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == child && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = readfile(out);
  run.err = readfile(err);
  return run;
}

}  // namespace marivolt::testing
