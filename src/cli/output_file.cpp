#include "cli/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace marivolt {

namespace {

std::string folderof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new file "FOLDER/.NAME.XXXXXX" with a random suffix, as creat() would (mode 0666
// less the umask); the descriptor, or -1 with errno set.
int createtemporary(const std::string& target, std::string* name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const std::string stem = folderof(target) + "/." + nameof(target) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem;
    for (int i = 0; i < 6; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool OutputFile::fail(int code) {
  error_ = std::strerror(code);
  discard();
  return false;
}

bool OutputFile::prepare(std::string_view text) {
  discard();
  error_.clear();
  inplace_ = false;
  target_ = linktarget(path_);

  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return fail(EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    inplace_ = true;
    const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    const int code = writeloop(fd, text);
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (code != 0) return fail(code);
    if (closed != 0) return fail(closed);
    return true;
  }
  if (!exists && !target_.empty() && target_.back() == '/') return fail(EISDIR);

  const int fd = createtemporary(target_, &temporary_);
  if (fd < 0) return fail(errno);
  // A file that is replaced keeps its permissions.
  int code = exists && ::fchmod(fd, info.st_mode & 07777) != 0 ? errno : 0;
  if (code == 0) code = writeloop(fd, text);
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (code != 0) return fail(code);
  if (closed != 0) return fail(closed);
  return true;
}

std::string outputproblem(const std::string& path) {
  const std::string target = linktarget(path);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (exists && !S_ISREG(info.st_mode))
    return ::access(target.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
  if (!exists && !target.empty() && target.back() == '/') return std::strerror(EISDIR);
  std::string probe;
  const int fd = createtemporary(target, &probe);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

bool OutputFile::commit() {
  if (inplace_) return error_.empty();
  if (temporary_.empty()) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::string linktarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) != nullptr) return buffer;
  return path;
}

int writeloop(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

bool samefile(const std::string& a, const std::string& b) {
  std::error_code e1, e2;
  const auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, e1), e1);
  const auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, e2), e2);
  return !e1 && !e2 && pa == pb;
}

StreamWrite writeall(int fd, std::string_view text, std::string* error) {
  const int code = writeloop(fd, text);
  if (code == 0) return StreamWrite::ok;
  if (code == EPIPE) return StreamWrite::closed;
  if (error != nullptr) *error = std::strerror(code);
  return StreamWrite::failed;
}

}  // namespace marivolt
