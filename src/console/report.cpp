#include "console/report.hpp"

#include <cerrno>
#include <cstdarg>

#include "io/format.hpp"

namespace marivolt {

void Report::fail(int code) {
  if (error_ == 0) error_ = code != 0 ? code : EIO;
}

bool Report::open(const char* path) {
  close();
  error_ = 0;
  text_.clear();
  used_ = true;
  errno = 0;
  file_ = std::fopen(path, "w");
  if (file_ == nullptr) {
    fail(errno);
    return false;
  }
  return true;
}

void Report::openmemory() {
  close();
  error_ = 0;
  text_.clear();
  used_ = true;
  memory_ = true;
}

void Report::print(std::string_view text) {
  if (memory_) {
    text_.append(text);
    return;
  }
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(errno);
}

void Report::printf(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  const std::string text = vformat(fmt, args);
  va_end(args);
  print(text);
}

void Report::flush() {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fflush(file_) != 0) fail(errno);
}

bool Report::close() {
  if (file_ != nullptr) {
    errno = 0;
    if (std::fflush(file_) != 0) fail(errno);
    errno = 0;
    if (std::fclose(file_) != 0) fail(errno);
    file_ = nullptr;
  }
  memory_ = false;
  return used_ && ok();
}

}  // namespace marivolt
