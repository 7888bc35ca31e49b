// Text kept gzip-compressed in memory: a finished job's output, written once as it is
// produced, then read many times, either as the gzip bytes themselves (for a client that takes
// Content-Encoding: gzip) or inflated a piece at a time. It is held in blocks, so that it
// never has to be copied or reallocated whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace marivolt::web {

class GzipText {
 public:
  std::uint64_t size() const { return size_; }                  // bytes of the text
  std::uint64_t compressedsize() const { return compressed_; }  // bytes held
  // The gzip stream (RFC 1952), in order.
  const std::vector<std::string>& blocks() const { return blocks_; }

 private:
  friend class GzipWriter;
  std::vector<std::string> blocks_;
  std::uint64_t size_ = 0, compressed_ = 0;
};

class GzipWriter {
 public:
  GzipWriter();
  ~GzipWriter();
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  void write(std::string_view text);
  // Bytes of compressed output so far (deflate holds back a little until finish).
  std::uint64_t compressedsize() const { return text_.compressed_; }
  GzipText finish();

 private:
  void deflatesome(int flush);
  struct Stream;
  std::unique_ptr<Stream> stream_;
  GzipText text_;
};

// Inflates a GzipText from its start, a piece at a time.
class GzipReader {
 public:
  explicit GzipReader(const GzipText& text);
  ~GzipReader();
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;
  // Up to `size` more bytes of the text; 0 at its end.
  std::size_t read(char* buffer, std::size_t size);

 private:
  struct Stream;
  const GzipText& text_;
  std::unique_ptr<Stream> stream_;
  std::size_t block_ = 0;
  bool ended_ = false;
};

// The whole text (for tests and the socket-free answers).
std::string gunzip(const GzipText& text);

}  // namespace marivolt::web
