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
  int linkerror = 0;
  target_ = linktarget(path_, &linkerror);
  if (linkerror != 0) return fail(linkerror);
  if (const int refused = replaceproblem(target_)) return fail(refused);

  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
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
  if (code == 0 && sync_ && ::fsync(fd) != 0) code = errno;
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (code != 0) return fail(code);
  if (closed != 0) return fail(closed);
  return true;
}

std::string outputproblem(const std::string& path) {
  int linkerror = 0;
  const std::string target = linktarget(path, &linkerror);
  if (linkerror != 0) return std::strerror(linkerror);
  if (const int refused = replaceproblem(target)) return std::strerror(refused);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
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
  // The file is in place; without the folder's flush its name may not outlast a crash.
  if (sync_)
    if (const int code = syncfolderof(target_)) return fail(code);
  return true;
}

int replaceproblem(const std::string& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return 0;  // written in place: opening it says
  // The kernel's own answer for this user: root may write a file of mode 0444, others not.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
    return EACCES;
  return 0;
}

int syncfolderof(const std::string& file) {
  const int fd = ::open(folderof(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int code = ::fsync(fd) == 0 ? 0 : errno;
  // Some file systems cannot flush a folder at all: nothing more can be done there.
  if (code == EINVAL || code == ENOTSUP) code = 0;
  ::close(fd);
  return code;
}

int publishfile(int fd, const std::string& temporary, const std::string& target, bool sync,
                const char** step) {
  const char* unused = nullptr;
  const char*& at = step != nullptr ? *step : unused;
  at = "write";
  struct stat info {};
  int code = 0;
  if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      ::fchmod(fd, info.st_mode & 07777) != 0)
    code = errno;
  if (code == 0 && sync && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code != 0) return code;
  at = "rename";
  if (::rename(temporary.c_str(), target.c_str()) != 0) return errno;
  at = "folder";
  return sync ? syncfolderof(target) : 0;
}

void OutputFile::discard() {
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::string linktarget(const std::string& path, int* error) {
  int unused = 0;
  int& code = error != nullptr ? *error : unused;
  code = 0;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) code = errno;
    return path;
  }
  if (!S_ISLNK(info.st_mode)) return path;
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) != nullptr) return buffer;
  if (errno != ENOENT) {
    code = errno;  // ELOOP: the links go round
    return path;
  }
  // A link to nowhere: its links followed by hand to the name at the end, the file to create.
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
      code = n < 0 ? errno : ENAMETOOLONG;
      return path;
    }
    const std::string next(buffer, static_cast<std::size_t>(n));
    current = next.front() == '/' ? next : folderof(current) + "/" + next;
  }
  code = ELOOP;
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

int writestandardoutput(std::string_view text, const std::string& who) {
  std::string error;
  if (writeall(STDOUT_FILENO, text, &error) != StreamWrite::failed) return 0;
  const std::string line = who + ": standard output: cannot write: " + error + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  return 3;
}

}  // namespace marivolt
