#include "cli/batch_progress.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "rows/catalogue.hpp"

namespace marivolt {

namespace {

std::string clock(double s) {
  const long t = static_cast<long>(s + 0.5);
  char text[32];
  if (t >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", t / 60, t % 60);
  return text;
}

// The file from an offset of its own: the run's reader keeps the descriptor's.
class PreadSource : public ByteSource {
 public:
  PreadSource(int fd, off_t start, const std::atomic<bool>& stop)
      : fd_(fd), stop_(stop), offset_(start) {}
  std::size_t read(char* buffer, std::size_t size) override {
    if (stop_.load()) throw std::runtime_error("stopped");
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer, size, offset_);
      if (n >= 0) {
        offset_ += n;
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) throw std::runtime_error("unreadable");
    }
  }

 private:
  int fd_;
  const std::atomic<bool>& stop_;
  off_t offset_;
};

}  // namespace

std::string progressline(const Progress& p) {
  std::string line = std::to_string(p.done);
  if (p.total) {
    const long percent =
        *p.total > 0 ? static_cast<long>(100.0 * static_cast<double>(p.done) / *p.total) : 100;
    line += " of " + std::to_string(*p.total) + " rows (" + std::to_string(percent) + "%)";
  } else {
    line += " rows";
    if (p.fraction) line += " (" + std::to_string(static_cast<long>(100 * *p.fraction)) + "% read)";
  }
  if (p.rate > 0) {
    char rate[32];
    if (p.rate < 10)
      std::snprintf(rate, sizeof rate, "%.1f", p.rate);
    else
      std::snprintf(rate, sizeof rate, "%ld", static_cast<long>(p.rate));
    line += ", " + std::string(rate) + " rows/s";
  }
  line += ", " + std::to_string(p.failed) + " failed";
  if (p.left && std::isfinite(*p.left)) line += ", " + clock(*p.left) + " left";
  return line;
}

RowCounter::RowCounter(int fd, const InputOptions& options, const std::string& name, off_t start)
    : thread_([this, fd, options, name, start] {
        try {
          // The file read again as the run reads it: every form, compressed or not.
          const std::unique_ptr<CatalogueStream> stream =
              opencatalogue(std::make_unique<PreadSource>(fd, start, stop_), name, options);
          CatalogueRecord record;
          long records = 0;
          while (stream->next(record)) {
            ++records;
            if (stop_.load()) return;
          }
          total_.store(records);
        } catch (const std::exception&) {
          // Stopped, unreadable or a record too long: the count stays unknown.
        }
      }) {}

RowCounter::~RowCounter() {
  stop_.store(true);
  thread_.join();
}

std::optional<long> RowCounter::total() const {
  const long t = total_.load();
  return t >= 0 ? std::optional<long>(t) : std::nullopt;
}

}  // namespace marivolt
