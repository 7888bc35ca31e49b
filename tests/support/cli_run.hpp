// Runs the built marivolt executable with arguments, the way a shell would but without one
// (arguments with spaces pass as they are), in a folder of the test's choosing, and collects
// standard output, standard error and the exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace marivolt::testing {

struct CommandRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when the program did not exit normally
};

// A temporary folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The names in the folder, sorted, hidden ones included.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

// `marivolt ARGS...` with standard input from `input`, started in `folder` (a fresh scratch
// folder when empty).
CommandRun runmarivolt(const std::vector<std::string>& args, const std::string& input = "",
                       const std::filesystem::path& folder = {});

// The contents of a file, empty when it cannot be read.
std::string readfile(const std::filesystem::path& path);

}  // namespace marivolt::testing
