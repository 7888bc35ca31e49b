// Compressed catalogues read as the bytes they hold: gzip, bzip2, xz and zstd, told by the
// stream's first bytes (its magic number) whatever the file is called, decompressed as they are
// read (libarchive), in constant memory. Bytes that are not compressed pass through unchanged.
#pragma once

#include <archive.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "rows/catalogue.hpp"

namespace marivolt {

enum class Compression { none, gzip, bzip2, xz, zstd };
// "gzip", "bzip2", "xz", "zstd"; "none".
std::string_view compressionname(Compression compression);
// The compression whose magic number `head` begins with.
Compression compressionof(std::string_view head);

// A source's first bytes looked at before they are read: head() gathers up to `size` of them
// (fewer only at the end of the input); read() then hands them out first.
class HeadSource : public ByteSource {
 public:
  explicit HeadSource(ByteSource& inner) : inner_(inner) {}
  std::string_view head(std::size_t size);
  std::size_t read(char* buffer, std::size_t size) override;
  // The bytes read from the inner source so far.
  std::uint64_t taken() const { return taken_; }

 private:
  ByteSource& inner_;
  std::string head_;
  std::size_t at_ = 0;
  bool ended_ = false;
  std::uint64_t taken_ = 0;
};

// `raw`'s bytes, decompressed where they begin with a compression's magic number. A corrupt or
// truncated stream throws std::runtime_error naming `name` and the compression ("cannot read
// stars.csv.gz: gzip: truncated input"); what `raw` throws passes through.
class DecompressingSource : public ByteSource {
 public:
  DecompressingSource(ByteSource& raw, std::string name);
  ~DecompressingSource() override;
  DecompressingSource(const DecompressingSource&) = delete;
  DecompressingSource& operator=(const DecompressingSource&) = delete;
  std::size_t read(char* buffer, std::size_t size) override;
  Compression compression() const { return compression_; }
  // The bytes taken from `raw` so far (compressed bytes for a compressed stream).
  std::uint64_t rawconsumed() const { return head_.taken(); }

 private:
  static la_ssize_t feed(struct archive*, void* self, const void** buffer);
  [[noreturn]] void fail(const char* what);

  HeadSource head_;
  std::string name_;
  Compression compression_ = Compression::none;
  struct archive* archive_ = nullptr;
  std::vector<char> buffer_;
  std::exception_ptr rawerror_;
  bool ended_ = false;
};

}  // namespace marivolt
