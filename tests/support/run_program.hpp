// Runs the built marivolt executable on an answer script in a temporary folder of its own and
// collects what a user would see: the console output, the exit status and the report file.
#pragma once

#include <string>

namespace marivolt::testing {

struct ProgramRun {
  std::string output;  // everything written to standard output
  int status = -1;     // exit status, -1 when the program did not exit normally
  bool hasreport = false;
  std::string report;  // contents of marivolt.txt, when it exists
};

// `prepare` may set up the folder before the run (for example make marivolt.txt a directory);
// it receives the folder's path.
ProgramRun runprogram(const std::string& input, void (*prepare)(const std::string&) = nullptr);

// The text as the in-process console prints it, for tests that need no executable.
std::string runinprocess(const std::string& input, int* status = nullptr);

}  // namespace marivolt::testing
