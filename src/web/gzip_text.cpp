#include "web/gzip_text.hpp"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace marivolt::web {

namespace {

// A block of compressed output: large enough that a big result is a few hundred of them,
// small enough that the last one's slack does not matter.
constexpr std::size_t kBlock = 256 * 1024;
// The window bits that make zlib write and read a gzip header and trailer.
constexpr int kGzipWindow = 15 + 16;

}  // namespace

struct GzipWriter::Stream {
  z_stream z{};
};

struct GzipReader::Stream {
  z_stream z{};
};

GzipWriter::GzipWriter() : stream_(std::make_unique<Stream>()) {
  // Level 6 (zlib's default): output rows compress about tenfold at a fraction of the cost of
  // computing them.
  if (deflateInit2(&stream_->z, 6, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib: cannot start compressing");
}

GzipWriter::~GzipWriter() {
  deflateEnd(&stream_->z);
}

void GzipWriter::deflatesome(int flush) {
  z_stream& z = stream_->z;
  char out[64 * 1024];
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    const int status = deflate(&z, flush);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      throw std::runtime_error("zlib: cannot compress");
    std::string_view wrote(out, sizeof out - z.avail_out);
    text_.compressed_ += wrote.size();
    while (!wrote.empty()) {
      if (text_.blocks_.empty() || text_.blocks_.back().size() == kBlock) {
        text_.blocks_.emplace_back();
        text_.blocks_.back().reserve(kBlock);
      }
      std::string& block = text_.blocks_.back();
      const std::size_t n = std::min(wrote.size(), kBlock - block.size());
      block.append(wrote.substr(0, n));
      wrote.remove_prefix(n);
    }
    if (status == Z_STREAM_END) return;
    // The output had room to spare: deflate took all it was given.
    if (z.avail_out != 0 && flush != Z_FINISH) return;
  }
}

void GzipWriter::write(std::string_view text) {
  z_stream& z = stream_->z;
  text_.size_ += text.size();
  while (!text.empty()) {
    const std::size_t piece = std::min<std::size_t>(text.size(), 1u << 30);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(piece);
    while (z.avail_in != 0) deflatesome(Z_NO_FLUSH);
    text.remove_prefix(piece);
  }
}

GzipText GzipWriter::finish() {
  stream_->z.avail_in = 0;
  deflatesome(Z_FINISH);
  if (!text_.blocks_.empty()) text_.blocks_.back().shrink_to_fit();
  return std::move(text_);
}

GzipReader::GzipReader(const GzipText& text) : text_(text), stream_(std::make_unique<Stream>()) {
  if (inflateInit2(&stream_->z, kGzipWindow) != Z_OK)
    throw std::runtime_error("zlib: cannot start inflating");
}

GzipReader::~GzipReader() {
  inflateEnd(&stream_->z);
}

std::size_t GzipReader::read(char* buffer, std::size_t size) {
  z_stream& z = stream_->z;
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  z.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
  const std::size_t asked = z.avail_out;
  while (!ended_ && z.avail_out != 0) {
    if (z.avail_in == 0) {
      if (block_ == text_.blocks().size()) throw std::runtime_error("zlib: the text is cut short");
      const std::string& block = text_.blocks()[block_++];
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
      z.avail_in = static_cast<uInt>(block.size());
    }
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END)
      ended_ = true;
    else if (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_in == 0))
      throw std::runtime_error("zlib: the text cannot be inflated");
  }
  return asked - z.avail_out;
}

std::string gunzip(const GzipText& text) {
  std::string out(text.size(), '\0');
  GzipReader reader(text);
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t n = reader.read(out.data() + at, out.size() - at);
    if (n == 0) break;
    at += n;
  }
  out.resize(at);
  return out;
}

}  // namespace marivolt::web
