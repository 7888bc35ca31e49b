#include "rows/decompress.hpp"

#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace marivolt {

std::string_view compressionname(Compression compression) {
  switch (compression) {
    case Compression::gzip:
      return "gzip";
    case Compression::bzip2:
      return "bzip2";
    case Compression::xz:
      return "xz";
    case Compression::zstd:
      return "zstd";
    case Compression::none:
      break;
  }
  return "none";
}

Compression compressionof(std::string_view head) {
  using namespace std::string_view_literals;
  if (head.starts_with("\x1f\x8b"sv)) return Compression::gzip;
  if (head.starts_with("BZh"sv) && head.size() >= 4 && head[3] >= '1' && head[3] <= '9')
    return Compression::bzip2;
  if (head.starts_with("\xfd"
                       "7zXZ\0"sv))
    return Compression::xz;
  if (head.starts_with("\x28\xb5\x2f\xfd"sv)) return Compression::zstd;
  return Compression::none;
}

std::string_view HeadSource::head(std::size_t size) {
  while (head_.size() < size && !ended_) {
    const std::size_t had = head_.size();
    head_.resize(size);
    const std::size_t n = inner_.read(head_.data() + had, size - had);
    head_.resize(had + n);
    taken_ += n;
    if (n == 0) ended_ = true;
  }
  return std::string_view(head_).substr(at_, std::min(size, head_.size()) - at_);
}

std::size_t HeadSource::read(char* buffer, std::size_t size) {
  if (at_ < head_.size()) {
    const std::size_t n = std::min(size, head_.size() - at_);
    std::memcpy(buffer, head_.data() + at_, n);
    at_ += n;
    if (at_ == head_.size()) {
      head_.clear();
      head_.shrink_to_fit();
      at_ = 0;
    }
    return n;
  }
  if (ended_) return 0;
  const std::size_t n = inner_.read(buffer, size);
  taken_ += n;
  return n;
}

DecompressingSource::DecompressingSource(ByteSource& raw, std::string name)
    : head_(raw), name_(std::move(name)) {
  compression_ = compressionof(head_.head(6));
  if (compression_ == Compression::none) return;
  buffer_.resize(64 * 1024);
  archive_ = archive_read_new();
  if (archive_ == nullptr) throw std::bad_alloc();
  // Only the filter the magic number names, and the raw "format": the stream is one file.
  switch (compression_) {
    case Compression::gzip:
      archive_read_support_filter_gzip(archive_);
      break;
    case Compression::bzip2:
      archive_read_support_filter_bzip2(archive_);
      break;
    case Compression::xz:
      archive_read_support_filter_xz(archive_);
      break;
    case Compression::zstd:
      archive_read_support_filter_zstd(archive_);
      break;
    case Compression::none:
      break;
  }
  archive_read_support_format_raw(archive_);
  try {
    if (archive_read_open(archive_, this, nullptr, &DecompressingSource::feed, nullptr) !=
        ARCHIVE_OK)
      fail("cannot start");
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(archive_, &entry);
    if (r == ARCHIVE_EOF) {
      ended_ = true;
    } else if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      fail("cannot read");
    }
  } catch (...) {
    // No destructor runs for an object whose constructor throws: the archive goes here.
    archive_read_free(archive_);
    archive_ = nullptr;
    throw;
  }
}

DecompressingSource::~DecompressingSource() {
  if (archive_ != nullptr) archive_read_free(archive_);
}

la_ssize_t DecompressingSource::feed(struct archive* a, void* self, const void** buffer) {
  auto* source = static_cast<DecompressingSource*>(self);
  try {
    const std::size_t n = source->head_.read(source->buffer_.data(), source->buffer_.size());
    *buffer = source->buffer_.data();
    return static_cast<la_ssize_t>(n);
  } catch (...) {
    // Not through libarchive's C frames: kept, and thrown again once it has returned.
    source->rawerror_ = std::current_exception();
    archive_set_error(a, EIO, "the input cannot be read");
    return -1;
  }
}

void DecompressingSource::fail(const char* what) {
  if (rawerror_) std::rethrow_exception(rawerror_);
  const char* why = archive_ != nullptr ? archive_error_string(archive_) : nullptr;
  throw std::runtime_error("cannot read " + name_ + ": " +
                           std::string(compressionname(compression_)) + ": " +
                           (why != nullptr ? why : what));
}

std::size_t DecompressingSource::read(char* buffer, std::size_t size) {
  if (compression_ == Compression::none) return head_.read(buffer, size);
  if (ended_ || size == 0) return 0;
  for (;;) {
    const la_ssize_t n = archive_read_data(archive_, buffer, size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) {
      ended_ = true;
      return 0;
    }
    if (n == ARCHIVE_RETRY) continue;
    if (n == ARCHIVE_WARN) continue;
    fail("cannot decompress");
  }
}

}  // namespace marivolt
