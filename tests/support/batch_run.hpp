// Runs the built executable as `marivolt batch ...` in a folder of its own: what it wrote on
// standard output and standard error, its exit status; or starts it and hands back the process
// for tests that interrupt or kill it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace marivolt::testing {

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct BatchRun {
  std::string out, err;
  int status = -1;  // exit status; 128 + signal when a signal ended it
};

// `args` follow "batch"; `input` is standard input. Runs in `dir`.
BatchRun runbatch(const TempDir& dir, const std::vector<std::string>& args,
                  const std::string& input = "");
// The same with standard input opened on the file `inputpath` itself (not a copy in a pipe).
BatchRun runbatchfrom(const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& inputpath);
// The executable with these arguments (no "batch" in front), standard input /dev/null.
BatchRun runmarivolt(const TempDir& dir, const std::vector<std::string>& args);
// Started with standard output and error to files in `dir`, standard input from /dev/null.
pid_t startbatch(const TempDir& dir, const std::vector<std::string>& args);
// The FILE.partial.settings a run with `args` (args[0] its input file, with --output FILE)
// writes before its first row: the run is begun on a pipe in the input's place, held open after
// the input's text, and stopped. For tests that make a partial file by hand.
std::string settingsof(const TempDir& dir, const std::vector<std::string>& args);
// Waits for it: the exit status, or 128 + signal.
int waitbatch(pid_t pid);

std::string readfile(const std::string& path);
void writefile(const std::string& path, const std::string& text);
bool exists(const std::string& path);

}  // namespace marivolt::testing
