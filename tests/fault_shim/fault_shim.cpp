// A library preloaded into the program under test (LD_PRELOAD) that makes one chosen call fail,
// as a full disk, a failing disk or an exhausted memory would, and counts the calls so that a
// test can try every one in turn. It is driven by the environment:
//   MARIVOLT_FAULT=KIND:N   the Nth call of KIND fails (counted from 1, once):
//                           write (ENOSPC), fsync (EIO; fdatasync too), rename (EIO),
//                           open (EMFILE; openat too), alloc (operator new: std::bad_alloc);
//                           powerloss: at the Nth write the machine "loses power": every file
//                           the program wrote loses the bytes written after its last fsync (a
//                           file never synced is lost whole, and so is a new name, made or
//                           renamed to, whose folder was not synced after it) and the process
//                           ends at once, status 137.
//   MARIVOLT_FAULT_COUNTS=FILE  at the end, "KIND COUNT" per line for every kind.
//   MARIVOLT_FAULT_TRACE=FILE   a line per fsync and rename, with the paths, in order.
// Writes to standard error are neither counted nor failed: they carry the program's verdict.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

// The replaced allocator hands out malloc()'s memory: its delete frees it.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

enum Kind { kWrite, kFsync, kRename, kOpen, kAlloc, kKinds };
constexpr const char* kNames[kKinds] = {"write", "fsync", "rename", "open", "alloc"};

std::atomic<long> counts[kKinds];
int faultkind = -1;  // the kind that fails, or -1
long faultat = 0;    // its call that fails
bool powerloss = false;
// Set when main() begins: the static constructors before it are not the program's work (an
// allocation that fails there cannot be answered), so they are neither counted nor failed.
std::atomic<bool> ready{false};
thread_local int depth = 0;      // inside the shim's own work: no counting

void readsettings() {
  const char* fault = std::getenv("MARIVOLT_FAULT");
  if (fault == nullptr) return;
  const char* colon = std::strchr(fault, ':');
  if (colon == nullptr) return;
  const std::string kind(fault, colon);
  faultat = std::atol(colon + 1);
  if (kind == "powerloss") {
    powerloss = true;
    faultkind = kWrite;
    return;
  }
  for (int k = 0; k < kKinds; ++k)
    if (kind == kNames[k]) faultkind = k;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string pathof(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?");
}

void trace(const std::string& line) {
  const char* file = std::getenv("MARIVOLT_FAULT_TRACE");
  if (file == nullptr) return;
  static auto realopen = next<int (*)(const char*, int, ...)>("open");
  static auto realwrite = next<ssize_t (*)(int, const void*, size_t)>("write");
  const int fd = realopen(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = realwrite(fd, text.data(), text.size());
  ::close(fd);
}

// What a power loss would leave of each file written: its size at its last fsync, and whether
// its name was made durable (a new file is, once its folder is synced after it appeared).
struct Written {
  off_t synced = 0;
  bool existed = false;  // there before the program wrote it: its old bytes are kept up to `synced`
  bool durable = false;  // its name outlasts a crash
  std::string folder;
};
std::mutex writtenlock;
std::map<std::string, Written>& written() {
  static auto* files = new std::map<std::string, Written>;
  return *files;
}

std::string folderof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

void notewrite(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const std::string path = pathof(fd);
  std::lock_guard<std::mutex> hold(writtenlock);
  if (written().count(path) != 0) return;
  Written w;
  w.folder = folderof(path);
  written()[path] = w;
}

void notesync(int fd) {
  struct stat st {};
  const std::string path = pathof(fd);
  if (::fstat(fd, &st) != 0) return;
  std::lock_guard<std::mutex> hold(writtenlock);
  if (S_ISDIR(st.st_mode)) {
    // The folder's names are now durable: the new files in it, and the renames into it.
    for (auto& [name, w] : written())
      if (w.folder == path) w.durable = true;
    return;
  }
  auto at = written().find(path);
  if (at != written().end()) at->second.synced = st.st_size;
}

// The files as a power loss leaves them, then the end of the process.
[[noreturn]] void losepower() {
  std::lock_guard<std::mutex> hold(writtenlock);
  for (const auto& [path, w] : written()) {
    if (!w.existed && !w.durable)
      ::unlink(path.c_str());
    else
      [[maybe_unused]] const int ignored = ::truncate(path.c_str(), w.synced);
  }
  ::_exit(137);
}

// Whether this call of `kind` is the one that fails.
bool fails(int kind) {
  if (depth > 0 || !ready.load(std::memory_order_acquire)) return false;
  const long n = counts[kind].fetch_add(1) + 1;
  return kind == faultkind && n == faultat;
}

struct Start {
  Start() {
    ++depth;
    readsettings();
    --depth;
  }
  ~Start() {
    ready.store(false);
    const char* file = std::getenv("MARIVOLT_FAULT_COUNTS");
    if (file == nullptr) return;
    ++depth;
    if (FILE* out = std::fopen(file, "w")) {
      for (int k = 0; k < kKinds; ++k) std::fprintf(out, "%s %ld\n", kNames[k], counts[k].load());
      std::fclose(out);
    }
  }
} start;

int openflags(int flags, int fd, bool existed) {
  struct stat regular {};
  if (fd >= 0 && powerloss && depth == 0 && (flags & (O_WRONLY | O_RDWR)) != 0 &&
      ::fstat(fd, &regular) == 0 && S_ISREG(regular.st_mode)) {
    ++depth;
    const std::string path = pathof(fd);
    {
      std::lock_guard<std::mutex> hold(writtenlock);
      if (written().count(path) == 0) {
        Written w;
        w.folder = folderof(path);
        w.existed = existed;
        struct stat st {};
        // A file opened as it was: what it held counts as synced; one truncated holds nothing.
        w.synced = existed && (flags & O_TRUNC) == 0 && ::fstat(fd, &st) == 0 ? st.st_size : 0;
        w.durable = existed;
        written()[path] = w;
      }
    }
    --depth;
  }
  return fd;
}

bool existsat(int dirfd, const char* path) {
  struct stat st {};
  return ::fstatat(dirfd, path, &st, 0) == 0;
}

using Main = int (*)(int, char**, char**);
Main programmain = nullptr;

int countedmain(int argc, char** argv, char** env) {
  ready.store(true, std::memory_order_release);
  return programmain(argc, argv, env);
}

}  // namespace

extern "C" {

// The program's main() is entered through countedmain(), which starts the counting.
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldfini)(), void* stackend) {
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  static auto real = next<Start>("__libc_start_main");
  programmain = main;
  return real(countedmain, argc, argv, init, fini, rtldfini, stackend);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd != STDERR_FILENO && fails(kWrite)) {
    if (powerloss) losepower();
    errno = ENOSPC;
    return -1;
  }
  if (powerloss && fd != STDERR_FILENO && depth == 0) {
    ++depth;
    notewrite(fd);
    --depth;
  }
  return real(fd, buffer, size);
}

int fsync(int fd) {
  static auto real = next<int (*)(int)>("fsync");
  if (fails(kFsync)) {
    errno = EIO;
    return -1;
  }
  const int result = real(fd);
  if (result == 0 && depth == 0) {
    ++depth;
    trace("fsync " + pathof(fd));
    if (powerloss) notesync(fd);
    --depth;
  }
  return result;
}

int fdatasync(int fd) {
  static auto real = next<int (*)(int)>("fdatasync");
  if (fails(kFsync)) {
    errno = EIO;
    return -1;
  }
  const int result = real(fd);
  if (result == 0 && depth == 0) {
    ++depth;
    trace("fsync " + pathof(fd));
    if (powerloss) notesync(fd);
    --depth;
  }
  return result;
}

int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  if (fails(kRename)) {
    errno = EIO;
    return -1;
  }
  ++depth;
  char full[4096];
  const std::string absolutefrom = ::realpath(from, full) != nullptr ? full : from;
  --depth;
  const int result = real(from, to);
  if (result == 0 && depth == 0) {
    ++depth;
    const std::string absoluteto = ::realpath(to, full) != nullptr ? full : to;
    trace(std::string("rename ") + absolutefrom + " " + absoluteto);
    if (powerloss) {
      std::lock_guard<std::mutex> hold(writtenlock);
      auto at = written().find(absolutefrom);
      if (at != written().end()) {
        Written w = at->second;
        written().erase(at);
        w.existed = false;  // a new name: durable only once its folder is synced
        w.durable = false;
        w.folder = folderof(absoluteto);
        written()[absoluteto] = w;
      }
    }
    --depth;
  }
  return result;
}

int open(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (fails(kOpen)) {
    errno = EMFILE;
    return -1;
  }
  const bool existed = powerloss && depth == 0 && existsat(AT_FDCWD, path);
  return openflags(flags, real(path, flags, mode), existed);
}

int open64(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open64");
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (fails(kOpen)) {
    errno = EMFILE;
    return -1;
  }
  const bool existed = powerloss && depth == 0 && existsat(AT_FDCWD, path);
  return openflags(flags, real(path, flags, mode), existed);
}

int openat(int dirfd, const char* path, int flags, ...) {
  static auto real = next<int (*)(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (fails(kOpen)) {
    errno = EMFILE;
    return -1;
  }
  const bool existed = powerloss && depth == 0 && existsat(dirfd, path);
  return openflags(flags, real(dirfd, path, flags, mode), existed);
}

}  // extern "C"

// The program's allocations: the Nth fails as an exhausted memory does.
void* operator new(std::size_t size) {
  if (fails(kAlloc)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (fails(kAlloc)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align) {
  if (fails(kAlloc)) throw std::bad_alloc();
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a == 0 ? a : (size + a - 1) / a * a))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return ::operator new(size, align);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
