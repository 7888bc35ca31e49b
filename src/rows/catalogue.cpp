#include "rows/catalogue.hpp"

#include <algorithm>
#include <cstring>

#include "io/ascii_case.hpp"
#include "marivolt/fields.hpp"

namespace marivolt {

std::size_t StringSource::read(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, text_.size() - pos_);
  std::memcpy(buffer, text_.data() + pos_, n);
  pos_ += n;
  return n;
}

namespace {

std::string_view trimmedname(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

char detectdelimiter(std::string_view line) {
  char best = kDelimiters[0];
  std::size_t bestknown = 0, bestcells = 0;
  for (const char d : kDelimiters) {
    // The line as cells: quotes kept out of the way of the separators, not unescaped (a
    // quoted name is rare, and counts only if it names a field once its quotes are gone).
    std::size_t cells = 0, known = 0;
    bool quoted = false;
    std::string cell;
    auto endcell = [&] {
      ++cells;
      std::string name = asciilower(trimmedname(cell));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
      if (field_of_column(trimmedname(name))) ++known;
      cell.clear();
    };
    for (const char c : line) {
      if (c == '"') quoted = !quoted;
      if (!quoted && (c == '\r' || c == '\n')) break;
      if (!quoted && c == d)
        endcell();
      else
        cell.push_back(c);
    }
    endcell();
    if (known > bestknown || (known == bestknown && bestknown == 0 && cells > bestcells)) {
      best = d;
      bestknown = known;
      bestcells = cells;
    }
  }
  return best;
}

std::string delimitername(char delimiter) {
  if (delimiter == '\t') return "tab";
  return std::string("'") + delimiter + "'";
}

char delimiterfrom(std::string_view text) {
  if (text == "," || text == ";" || text == "\t") return text.front();
  if (text == "\\t" || asciilower(text) == "tab") return '\t';
  return 0;
}

CatalogueReader::CatalogueReader(ByteSource& source, std::size_t maxrecord, char delimiter)
    : source_(source), maxrecord_(maxrecord), buffer_(64 * 1024), delimiter_(delimiter) {}

bool CatalogueReader::fill() {
  if (eof_) return false;
  pos_ = 0;
  size_ = source_.read(buffer_.data(), buffer_.size());
  if (size_ == 0) eof_ = true;
  return size_ > 0;
}

int CatalogueReader::peek() {
  if (pos_ == size_ && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

int CatalogueReader::get() {
  const int c = peek();
  if (c >= 0) {
    ++pos_;
    ++consumed_;
  }
  return c;
}

// The rest of the line the reader stands at, as far as the buffer holds it: the buffer is
// filled until a line end is in it, the input ends or it is full.
std::string_view CatalogueReader::lineahead() {
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, size_ - pos_);
    size_ -= pos_;
    pos_ = 0;
  }
  while (!eof_ && size_ < buffer_.size() &&
         std::string_view(buffer_.data(), size_).find_first_of("\r\n") == std::string_view::npos) {
    const std::size_t n = source_.read(buffer_.data() + size_, buffer_.size() - size_);
    if (n == 0) eof_ = true;
    size_ += n;
  }
  return std::string_view(buffer_.data(), size_);
}

// After a CR or LF has been read: a CR LF pair is one line end.
void CatalogueReader::endline(int c) {
  if (c == '\r' && peek() == '\n') get();
  ++line_;
}

int CatalogueReader::upcoming() {
  if (!started_) {
    started_ = true;
    // A source may hand out fewer than the mark's three bytes at a time: gather them first
    // (and three more, to see a second mark).
    while (!eof_ && size_ < 6) {
      const std::size_t n = source_.read(buffer_.data() + size_, buffer_.size() - size_);
      if (n == 0) eof_ = true;
      size_ += n;
    }
    if (size_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
      pos_ = 3;
      consumed_ = 3;
      doublemark_ = size_ >= 6 && std::memcmp(buffer_.data() + 3, "\xEF\xBB\xBF", 3) == 0;
    }
  }
  // Blank lines are not records.
  for (;;) {
    const int c = peek();
    if (c < 0 || (c != '\r' && c != '\n')) return c;
    endline(get());
  }
}

bool CatalogueReader::next(CatalogueRecord& record) {
  if (upcoming() < 0) return false;
  record.cells.clear();
  record.comment = false;
  record.error.clear();
  record.line = line_;
  record.index = records_++;
  record.terminated = false;
  const std::uint64_t start = consumed_;
  std::string cell;
  // Every byte of the record counts, separators and quotes too.
  auto budget = [&]() {
    if (consumed_ - start > maxrecord_)
      throw RecordTooLong("line " + std::to_string(record.line) + ": the row is longer than " +
                          (maxrecord_ % (1 << 20) == 0 ? std::to_string(maxrecord_ >> 20) + " MiB"
                                                       : std::to_string(maxrecord_) + " bytes"));
  };
  auto keep = [&](int c) {
    budget();
    cell.push_back(static_cast<char>(c));
  };
  auto fault = [&](std::string text) {
    if (record.error.empty()) record.error = std::move(text);
  };
  if (doublemark_) {
    doublemark_ = false;
    fault("the file begins with two byte-order marks");
  }
  if (comments_ && peek() == '#') {
    get();
    int c;
    while ((c = peek()) >= 0 && c != '\r' && c != '\n') keep(get());
    if (c >= 0) {
      endline(get());
      record.terminated = true;
    }
    record.cells.push_back(std::move(cell));
    record.comment = true;
    record.end = consumed_;
    return true;
  }
  // The first record that is not a comment tells the separator.
  if (delimiter_ == 0) delimiter_ = detectdelimiter(lineahead());
  auto skipblanks = [&] {
    if (!trim_) return;
    while (blank(peek())) {
      budget();
      get();
    }
  };

  for (;;) {
    skipblanks();
    int c = peek();
    if (c == '"') {
      get();
      const long opened = line_;
      for (;;) {
        c = get();
        if (c < 0) {
          fault("the quote opened on line " + std::to_string(opened) + " is never closed");
          break;
        }
        if (c == '"') {
          if (peek() == '"') {
            get();
            keep('"');
            continue;
          }
          break;
        }
        keep(c);
        if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
      }
      // After the closing quote only a delimiter or the end of the record may follow; anything
      // else is kept as part of the cell, and the record is marked.
      skipblanks();
      c = peek();
      if (c >= 0 && c != delimiter_ && c != '\r' && c != '\n') {
        fault("text follows a closing quote on line " + std::to_string(line_));
        while ((c = peek()) >= 0 && c != delimiter_ && c != '\r' && c != '\n') keep(get());
      }
    } else {
      while ((c = peek()) >= 0 && c != delimiter_ && c != '\r' && c != '\n') {
        get();
        if (c == '"') fault("a quote inside an unquoted cell on line " + std::to_string(line_));
        keep(c);
      }
      if (trim_)
        while (!cell.empty() && blank(static_cast<unsigned char>(cell.back()))) cell.pop_back();
    }
    record.cells.push_back(std::move(cell));
    cell.clear();
    c = get();
    if (c == delimiter_) {
      budget();
      continue;
    }
    if (c == '\r' || c == '\n') {
      endline(c);
      record.terminated = true;
    }
    break;
  }
  record.end = consumed_;
  return true;
}

}  // namespace marivolt
