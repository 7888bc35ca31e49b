// The server's compressed store of results: what goes in comes out, byte for byte, read in
// pieces of any size, across the store's block boundaries; and the bytes held are a gzip
// stream that zlib's own one-call inflate reads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

#include "web/gzip_text.hpp"

namespace marivolt::web {
namespace {

// Text of `size` bytes: repetitive rows, or random bytes (about incompressible).
std::string sample(std::size_t size, bool random) {
  std::string out;
  std::mt19937_64 rng(size);
  while (out.size() < size) {
    if (random)
      out += static_cast<char>(rng() & 0xff);
    else
      out += "s" + std::to_string(out.size()) + ",8.7,-1.42,A1,ok,,,A1,V,10265\n";
  }
  out.resize(size);
  return out;
}

TEST(GzipText, GivesBackWhatWasWrittenInPiecesOfAnySize) {
  struct Case {
    std::size_t size;
    bool random;
    std::size_t writes, reads;  // the pieces written and read
  };
  const Case cases[] = {
      {0, false, 1, 7},
      {1, true, 1, 1},
      {100000, false, 1, 64 * 1024},
      {3 << 20, true, 4096, 65536},    // several blocks held, as a result of a few MiB
      {3 << 20, true, 1 << 20, 4093},  // reads that never end on a block's end
      {5 << 20, false, 777, 1 << 20},
  };
  for (const Case& c : cases) {
    const std::string text = sample(c.size, c.random);
    GzipWriter writer;
    for (std::size_t at = 0; at < text.size(); at += c.writes)
      writer.write(std::string_view(text).substr(at, c.writes));
    const GzipText stored = writer.finish();
    EXPECT_EQ(stored.size(), text.size());
    std::uint64_t held = 0;
    for (const std::string& block : stored.blocks()) held += block.size();
    EXPECT_EQ(held, stored.compressedsize());
    if (c.random && c.size > 0) {
      EXPECT_GT(stored.blocks().size(), c.size / (512 * 1024)) << c.size;
    } else if (c.size > 100000) {
      EXPECT_LT(stored.compressedsize(), text.size() / 5) << c.size;
    }
    GzipReader reader(stored);
    std::string back, piece(c.reads, '\0');
    for (;;) {
      const std::size_t n = reader.read(piece.data(), piece.size());
      if (n == 0) break;
      back.append(piece, 0, n);
    }
    EXPECT_TRUE(back == text) << c.size << " bytes, " << back.size() << " back";
    EXPECT_TRUE(gunzip(stored) == text);

    // The held bytes as one gzip stream, read by zlib without our reader.
    std::string whole;
    for (const std::string& block : stored.blocks()) whole += block;
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::string out(text.size() + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(whole.data());
    z.avail_in = static_cast<uInt>(whole.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    EXPECT_TRUE(out == text);
  }
}

}  // namespace
}  // namespace marivolt::web
