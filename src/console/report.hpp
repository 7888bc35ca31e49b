// The report file "marivolt.txt" (or, for tests and benchmarks, a string in memory).
// It remembers whether every write and the close succeeded, so a full disk is reported
// instead of passing for a finished report. Closing is automatic on destruction, so an
// early end of the program still leaves everything written so far in the file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace marivolt {

class Report {
 public:
  Report() = default;
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  ~Report() { close(); }

  // Creates or empties the file for writing. False (with error() set) when it cannot be opened.
  bool open(const char* path);
  // Collects the report in memory instead of a file; text() returns it.
  void openmemory();

  void print(std::string_view text);
  void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Pushes what is buffered to the file (for an early end); a failure is remembered.
  void flush();
  // Closes the file. True when the open, every write and the close succeeded.
  bool close();

  bool isopen() const { return file_ != nullptr || memory_; }
  bool ok() const { return error_ == 0; }
  // The errno of the first failure, 0 when there was none.
  int error() const { return error_; }
  const std::string& text() const { return text_; }

 private:
  void fail(int code);

  std::FILE* file_ = nullptr;
  bool memory_ = false;
  bool used_ = false;
  int error_ = 0;
  std::string text_;
};

}  // namespace marivolt
