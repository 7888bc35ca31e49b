// Reads a catalogue: CSV records one at a time from a stream of bytes, in constant memory.
// Quoted cells may hold commas, doubled quotes and line ends; records end with CRLF, LF or a
// lone CR; a UTF-8 byte-order mark before the first record is dropped; blank lines are skipped.
// The cells are separated by commas, or by semicolons or tabs: given, or told by the header.
// The readers of the other file forms (rows/catalogue_input.hpp) build on it: they turn on
// comment lines (# at the start of a line) and blanks around cells, which plain reading keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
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

// Thrown by a ByteSource whose read was cut short by a request to stop (Ctrl-C).
class ReadInterrupted : public std::runtime_error {
 public:
  ReadInterrupted() : std::runtime_error("interrupted") {}
};

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A record grew past the reader's limit: it is refused the moment it does, since where it
// would end (if ever: /dev/zero) cannot be known. The input is not read any further.
class RecordTooLong : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The separators a catalogue may use, and the one its header line uses: of comma, semicolon
// and tab, the one that splits the line into the most cells naming a field (a field's name or
// alias, in any case, blanks around it ignored); where none names one, the one that gives the
// most cells; on a tie, comma before semicolon before tab.
inline constexpr char kDelimiters[] = {',', ';', '\t'};
char detectdelimiter(std::string_view headerline);
// "','", "';'", "tab": a delimiter as messages name it.
std::string delimitername(char delimiter);
// --delimiter's text: ",", ";", a tab, "\t" or "tab" (any case); 0 for anything else.
char delimiterfrom(std::string_view text);

struct CatalogueRecord {
  std::vector<std::string> cells;
  long line = 0;            // the physical line the record starts on, from 1
  long index = 0;           // the records before it: 0 for the header, 1 for the first row
  std::string error;        // empty, or why the record is not well-formed CSV
  bool terminated = false;  // ended by a line end rather than by the end of the input
  std::uint64_t end = 0;    // bytes of the input consumed up to and including this record
  std::size_t file = 0;     // of a run over several files (CatalogueFiles), which, from 0
  // With comments() on: a line that begins with '#', as one cell (the text after the '#',
  // its line end dropped), not split into cells.
  bool comment = false;
};

class CatalogueReader {
 public:
  // A record longer than this is refused so that a missing closing quote or an endless line
  // cannot make the reader hold or scan a whole file.
  static constexpr std::size_t kMaxRecordBytes = std::size_t{4} << 20;
  // The limit for reading back the rows written for such records: every input cell may be
  // quoted with its quotes doubled, and the computed cells follow.
  static constexpr std::size_t kMaxOutputRecordBytes = 2 * kMaxRecordBytes + (64 << 10);

  // `delimiter` 0: detected from the first record's line (detectdelimiter()).
  explicit CatalogueReader(ByteSource& source, std::size_t maxrecord = kMaxRecordBytes,
                           char delimiter = ',');
  // The next record; false at the end of the input. Throws RecordTooLong ("line 2: the row is
  // longer than 4 MiB") and whatever the source throws. A file that begins with two
  // byte-order marks gets an error on its first record (the second would rename the first
  // column).
  bool next(CatalogueRecord& record);
  // The first byte of the next record, blank lines passed over; -1 at the end of the input.
  int upcoming();
  std::uint64_t consumed() const { return consumed_; }
  // The separator of the cells: as given, or once the first record is read, as detected.
  char delimiter() const { return delimiter_; }
  // From the next record on: lines that begin with '#' are comment records; blanks (spaces,
  // and tabs unless they separate the cells) around a cell, quoted or not, are not part of
  // it; the separator is `delimiter` (0: told by the next record's line).
  void comments(bool on) { comments_ = on; }
  void trim(bool on) { trim_ = on; }
  void setdelimiter(char delimiter) { delimiter_ = delimiter; }

 private:
  int get();
  int peek();
  bool fill();
  void endline(int c);
  std::string_view lineahead();
  bool blank(int c) const { return (c == ' ' || c == '\t') && c != delimiter_; }

  ByteSource& source_;
  std::size_t maxrecord_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, size_ = 0;
  std::uint64_t consumed_ = 0;
  long line_ = 1;
  long records_ = 0;
  bool started_ = false;
  bool eof_ = false;
  bool doublemark_ = false;  // a second byte-order mark follows the first
  bool comments_ = false, trim_ = false;
  char delimiter_;
};

}  // namespace marivolt
