// Reads a catalogue: CSV records one at a time from a stream of bytes, in constant memory.
// Quoted cells may hold commas, doubled quotes and line ends; records end with CRLF, LF or a
// lone CR; a UTF-8 byte-order mark before the first record is dropped; blank lines are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marivolt {

// Where the bytes come from. read() returns 0 only at the end of the input and throws
// (std::runtime_error or a caller's own type) when the input cannot be read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct CatalogueRecord {
  std::vector<std::string> cells;
  long line = 0;            // the physical line the record starts on, from 1
  std::string error;        // empty, or why the record is not well-formed CSV
  bool terminated = false;  // ended by a line end rather than by the end of the input
  std::uint64_t end = 0;    // bytes of the input consumed up to and including this record
};

class CatalogueReader {
 public:
  // A record longer than this is refused (its cells dropped) so that a missing closing quote
  // cannot make the reader hold a whole file.
  static constexpr std::size_t kMaxRecordBytes = std::size_t{4} << 20;

  explicit CatalogueReader(ByteSource& source, std::size_t maxrecord = kMaxRecordBytes);
  // The next record; false at the end of the input.
  bool next(CatalogueRecord& record);
  std::uint64_t consumed() const { return consumed_; }

 private:
  int get();
  int peek();
  bool fill();
  void endline(int c);

  ByteSource& source_;
  std::size_t maxrecord_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, size_ = 0;
  std::uint64_t consumed_ = 0;
  long line_ = 1;
  bool started_ = false;
  bool eof_ = false;
};

}  // namespace marivolt
