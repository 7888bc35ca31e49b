// VOTable: the FIELD elements of the chosen TABLE give the columns (name, unit, UCD, datatype),
// and its rows come from TABLEDATA or from a base64 STREAM of BINARY or BINARY2, parsed as the
// bytes arrive (expat), so that a table of any size is read in constant memory.
#include <expat.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>

#include "io/ascii_case.hpp"
#include "rows/batch_row.hpp"
#include "rows/catalogue_forms.hpp"

namespace marivolt::detail {

namespace {

enum class Kind { boolean, bit, ubyte, i16, i32, i64, chars, unichars, f32, f64, c64, c128 };

struct VoField {
  Kind kind = Kind::chars;
  std::string datatype;
  std::size_t count = 1;            // elements of a fixed array
  bool variable = false;            // arraysize with '*': a count before the elements
  std::optional<std::string> null;  // VALUES null="..."
};

std::optional<Kind> kindof(std::string_view datatype) {
  struct Named {
    std::string_view name;
    Kind kind;
  };
  static constexpr Named kinds[] = {{"boolean", Kind::boolean},
                                    {"bit", Kind::bit},
                                    {"unsignedByte", Kind::ubyte},
                                    {"short", Kind::i16},
                                    {"int", Kind::i32},
                                    {"long", Kind::i64},
                                    {"char", Kind::chars},
                                    {"unicodeChar", Kind::unichars},
                                    {"float", Kind::f32},
                                    {"double", Kind::f64},
                                    {"floatComplex", Kind::c64},
                                    {"doubleComplex", Kind::c128}};
  for (const Named& k : kinds)
    if (k.name == datatype) return k.kind;
  return std::nullopt;
}

std::size_t elementsize(Kind kind) {
  switch (kind) {
    case Kind::boolean:
    case Kind::ubyte:
    case Kind::chars:
      return 1;
    case Kind::i16:
    case Kind::unichars:
      return 2;
    case Kind::i32:
    case Kind::f32:
      return 4;
    case Kind::i64:
    case Kind::f64:
    case Kind::c64:
      return 8;
    case Kind::c128:
      return 16;
    case Kind::bit:
      return 0;
  }
  return 1;
}

std::uint64_t bigendian(const unsigned char* p, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v = (v << 8) | p[i];
  return v;
}

std::string_view localname(const XML_Char* name) {
  std::string_view n(name);
  const std::size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

const XML_Char* attribute(const XML_Char** attrs, std::string_view wanted) {
  for (std::size_t i = 0; attrs[i] != nullptr; i += 2)
    if (localname(attrs[i]) == wanted) return attrs[i + 1];
  return nullptr;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::strchr(" \t\r\n", text.front()) != nullptr) text.remove_prefix(1);
  while (!text.empty() && std::strchr(" \t\r\n", text.back()) != nullptr) text.remove_suffix(1);
  return text;
}

void appendutf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A number given as text in a typed column: NaN is missing, a float32 its shortest decimal.
std::string numbertext(const VoField& f, std::string_view text) {
  text = trimmed(text);
  if (f.null && text == *f.null) return {};
  if (f.kind == Kind::f32 || f.kind == Kind::f64) {
    const std::string lower = asciilower(text);
    if (lower == "nan" || lower == "+nan" || lower == "-nan") return {};
    if (f.kind == Kind::f32 && f.count == 1 && !f.variable) {
      float v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(v))
        return floattext(v);
    }
  }
  return std::string(text);
}

class VoTableStream : public CatalogueStream {
 public:
  VoTableStream(InputChain chain, const InputOptions& options)
      : chain_(std::move(chain)),
        wanted_(options.table == 0 ? 1 : options.table),
        noted_(options.table != 0),
        maxrecord_(options.maxrecord),
        buffer_(64 * 1024) {
    parser_ = XML_ParserCreate(nullptr);
    if (parser_ == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &VoTableStream::onstart, &VoTableStream::onend);
    XML_SetCharacterDataHandler(parser_, &VoTableStream::ontext);
    // No document type's entities and no external entities: the table's own bytes only.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    try {
      while (!headerdone_ && feed()) {
      }
      if (!headerdone_) {
        if (tables_ == 0)
          throw NotACatalogue("it holds no TABLE element: it is not a VOTable of a table");
        throw NotACatalogue("--table " + std::to_string(wanted_) + ": the file holds " +
                            std::to_string(tables_) + (tables_ == 1 ? " table" : " tables"));
      }
    } catch (...) {
      XML_ParserFree(parser_);
      throw;
    }
    StreamFacts facts;
    facts.columns = std::move(columns);
    facts.format = InputFormat::votable;
    facts.compression = chain_.decompressed->compression();
    describe(std::move(facts));
  }
  ~VoTableStream() override { XML_ParserFree(parser_); }
  VoTableStream(const VoTableStream&) = delete;
  VoTableStream& operator=(const VoTableStream&) = delete;

  bool next(CatalogueRecord& record) override {
    while (rows_.empty() && feed()) {
    }
    if (rows_.empty()) return false;
    record = std::move(rows_.front());
    rows_.pop_front();
    record.index = ++count_;
    record.end = chain_.consumed();
    return true;
  }

  std::uint64_t consumed() const override { return chain_.consumed(); }

 private:
  // One more piece of the input through the parser; false once the document is done.
  bool feed() {
    if (finished_) return false;
    const std::size_t n = chain_.content->read(buffer_.data(), buffer_.size());
    const XML_Status s = XML_Parse(parser_, buffer_.data(), static_cast<int>(n), n == 0);
    if (error_) std::rethrow_exception(error_);
    if (stopped_) {
      finished_ = true;
      return !rows_.empty();
    }
    if (s == XML_STATUS_ERROR) {
      const std::string what =
          "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
          ": not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(parser_));
      if (!headerdone_) throw NotACatalogue(what);
      throw std::runtime_error(what);
    }
    if (n == 0) finished_ = true;
    return !finished_ || !rows_.empty();
  }

  // Stops the parser with an error, thrown once XML_Parse has returned.
  void fail(std::exception_ptr e) {
    if (!error_) error_ = std::move(e);
    XML_StopParser(parser_, XML_FALSE);
  }
  void done() {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  static void onstart(void* self, const XML_Char* name, const XML_Char** attrs) {
    auto* s = static_cast<VoTableStream*>(self);
    try {
      s->start(localname(name), attrs);
    } catch (...) {
      s->fail(std::current_exception());
    }
  }
  static void onend(void* self, const XML_Char* name) {
    auto* s = static_cast<VoTableStream*>(self);
    try {
      s->end(localname(name));
    } catch (...) {
      s->fail(std::current_exception());
    }
  }
  static void ontext(void* self, const XML_Char* text, int size) {
    auto* s = static_cast<VoTableStream*>(self);
    try {
      s->text(std::string_view(text, static_cast<std::size_t>(size)));
    } catch (...) {
      s->fail(std::current_exception());
    }
  }

  void start(std::string_view name, const XML_Char** attrs) {
    if (name == "TABLE") {
      ++tables_;
      if (tables_ == wanted_) {
        intable_ = true;
      } else if (tables_ > wanted_) {
        if (!noted_)
          note("the file holds more than one table: the first is read; --table N reads the N-th");
        done();
      }
      return;
    }
    if (name == "INFO") {
      const XML_Char* n = attribute(attrs, "name");
      const XML_Char* v = attribute(attrs, "value");
      failedquery_ = n != nullptr && v != nullptr && std::string_view(n) == "QUERY_STATUS" &&
                     std::string_view(v) == "ERROR";
      infotext_.clear();
      return;
    }
    if (!intable_) return;
    if (name == "FIELD") {
      if (headerdone_) return;
      InputColumn c;
      const XML_Char* n = attribute(attrs, "name");
      if (n == nullptr) n = attribute(attrs, "ID");
      c.name =
          n != nullptr ? std::string(trimmed(n)) : "column" + std::to_string(columns.size() + 1);
      if (const XML_Char* u = attribute(attrs, "unit")) c.unit = std::string(trimmed(u));
      if (const XML_Char* u = attribute(attrs, "ucd")) c.ucd = u;
      VoField f;
      const XML_Char* d = attribute(attrs, "datatype");
      f.datatype = d != nullptr ? d : "";
      const std::optional<Kind> kind = kindof(f.datatype);
      if (!kind)
        throw NotACatalogue("the FIELD " + batchshownvalue(c.name) + " has the datatype " +
                            batchshownvalue(f.datatype) + ", not one of VOTable's");
      f.kind = *kind;
      if (const XML_Char* a = attribute(attrs, "arraysize")) {
        const std::string_view size = trimmed(a);
        f.variable = size.find('*') != std::string_view::npos;
        std::size_t total = 1;
        std::size_t at = 0;
        while (at < size.size()) {
          std::size_t x = size.find('x', at);
          if (x == std::string_view::npos) x = size.size();
          const std::string_view dim = size.substr(at, x - at);
          std::size_t v = 0;
          const auto [end, ec] = std::from_chars(dim.data(), dim.data() + dim.size(), v);
          if (ec == std::errc() && v > 0 && v < (std::size_t{1} << 24)) total *= v;
          if (total > (std::size_t{1} << 24)) total = std::size_t{1} << 24;
          at = x + 1;
        }
        f.count = total;
        // "10*": at most 10, yet counted in the stream as any variable array.
        if (size == "*") f.count = 1;
      }
      fields_.push_back(std::move(f));
      columns.push_back(std::move(c));
      infield_ = true;
      return;
    }
    if (name == "VALUES" && infield_ && !fields_.empty()) {
      if (const XML_Char* n = attribute(attrs, "null"))
        fields_.back().null = std::string(trimmed(n));
      return;
    }
    if (name == "DATA") {
      headerdone_ = true;
      return;
    }
    if (name == "TR") {
      // A row ends the header, DATA or not: FIELDs after it would widen the rows before.
      headerdone_ = true;
      intr_ = true;
      cells_.assign(fields_.size(), std::string());
      column_ = 0;
      rowline_ = XML_GetCurrentLineNumber(parser_);
      return;
    }
    if (name == "TD") {
      intd_ = true;
      td_.clear();
      return;
    }
    if (name == "BINARY" || name == "BINARY2") {
      headerdone_ = true;
      binary2_ = name == "BINARY2";
      return;
    }
    if (name == "STREAM") {
      headerdone_ = true;
      if (attribute(attrs, "href") != nullptr)
        throw std::runtime_error("the table's rows are in another file (STREAM href): not read");
      const XML_Char* e = attribute(attrs, "encoding");
      if (e == nullptr || std::string_view(e) != "base64")
        throw std::runtime_error("the table's STREAM is not base64-encoded: not read");
      instream_ = true;
      return;
    }
    if (name == "FITS")
      throw std::runtime_error("the table's rows are a FITS file inside the VOTable: not read");
  }

  void end(std::string_view name) {
    if (name == "INFO") {
      if (failedquery_) {
        std::string said(trimmed(infotext_));
        throw NotACatalogue("the VOTable says its query failed" +
                            (said.empty() ? "" : ": " + said));
      }
      return;
    }
    if (!intable_) return;
    if (name == "FIELD") {
      infield_ = false;
    } else if (name == "TD") {
      intd_ = false;
      // A TD outside a TR (or past the FIELDs) has no cell to go to.
      if (intr_ && column_ < fields_.size() && column_ < cells_.size()) {
        const VoField& f = fields_[column_];
        cells_[column_] = f.kind == Kind::chars || f.kind == Kind::unichars
                              ? std::string(trimmed(td_))
                              : numbertext(f, td_);
      }
      ++column_;
    } else if (name == "TR") {
      if (!intr_) return;  // an end without its start: not a row
      intr_ = false;
      CatalogueRecord r;
      r.line = static_cast<long>(rowline_);
      if (column_ != fields_.size())
        r.error = "the row has " + std::to_string(column_) + (column_ == 1 ? " cell" : " cells") +
                  ", the table " + std::to_string(fields_.size());
      r.cells = std::move(cells_);
      r.terminated = true;
      rows_.push_back(std::move(r));
    } else if (name == "STREAM") {
      instream_ = false;
      if (bytes_.size() > at_)
        throw std::runtime_error("the table's binary stream ends inside a row (row " +
                                 std::to_string(binaryrows_ + 1) + ")");
    } else if (name == "TABLE") {
      intable_ = false;
      headerdone_ = true;
      if (noted_) done();
    }
  }

  void text(std::string_view t) {
    if (failedquery_) {
      if (infotext_.size() < 4096) infotext_.append(t.substr(0, 4096));
      return;
    }
    if (!intable_) return;
    if (intd_) {
      if (td_.size() + t.size() > maxrecord_)
        throw RecordTooLong("line " + std::to_string(rowline_) + ": the row is longer than " +
                            std::to_string(maxrecord_ >> 20) + " MiB");
      td_.append(t);
      return;
    }
    if (instream_) base64(t);
  }

  void base64(std::string_view t) {
    static const auto table = [] {
      std::array<signed char, 256> v{};
      v.fill(-1);
      const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      for (int i = 0; i < 64; ++i)
        v[static_cast<unsigned char>(a[i])] = static_cast<signed char>(i);
      return v;
    }();
    for (const char c : t) {
      if (c == '=') {
        // The last group of the stream may be short: "xx==" gives one byte, "xxx=" two.
        if (inquad_ == 2) bytes_.push_back(static_cast<char>((quad_ >> 4) & 0xFF));
        if (inquad_ == 3) {
          bytes_.push_back(static_cast<char>((quad_ >> 10) & 0xFF));
          bytes_.push_back(static_cast<char>((quad_ >> 2) & 0xFF));
        }
        quad_ = 0;
        inquad_ = 0;
        continue;
      }
      const signed char v = table[static_cast<unsigned char>(c)];
      if (v < 0) continue;  // white space
      quad_ = (quad_ << 6) | static_cast<std::uint32_t>(v);
      if (++inquad_ == 4) {
        bytes_.push_back(static_cast<char>((quad_ >> 16) & 0xFF));
        bytes_.push_back(static_cast<char>((quad_ >> 8) & 0xFF));
        bytes_.push_back(static_cast<char>(quad_ & 0xFF));
        quad_ = 0;
        inquad_ = 0;
      }
    }
    while (binaryrow()) {
    }
    if (at_ > 0) {
      bytes_.erase(0, at_);
      at_ = 0;
    }
    if (bytes_.size() > maxrecord_)
      throw RecordTooLong("row " + std::to_string(binaryrows_ + 1) + ": the row is longer than " +
                          std::to_string(maxrecord_ >> 20) + " MiB");
  }

  // One row from the decoded bytes, where they hold a whole one.
  bool binaryrow() {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + at_;
    const std::size_t n = bytes_.size() - at_;
    std::size_t used = 0;
    const std::size_t mask = binary2_ ? (fields_.size() + 7) / 8 : 0;
    if (n < mask) return false;
    used = mask;
    std::vector<std::string> cells(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const VoField& f = fields_[i];
      std::size_t count = f.count;
      if (f.variable) {
        if (n - used < 4) return false;
        count = bigendian(p + used, 4);
        used += 4;
        if (count > maxrecord_)
          throw RecordTooLong("row " + std::to_string(binaryrows_ + 1) +
                              ": an array of the row is longer than " +
                              std::to_string(maxrecord_ >> 20) + " MiB");
      }
      const std::size_t size = f.kind == Kind::bit ? (count + 7) / 8 : count * elementsize(f.kind);
      if (n - used < size) return false;
      const bool isnull = binary2_ && (p[i / 8] & (0x80 >> (i % 8))) != 0;
      if (!isnull) cells[i] = value(f, p + used, count);
      used += size;
    }
    // A table without FIELDs would make rows of no bytes for ever.
    if (used == 0) throw std::runtime_error("the table's binary rows have no FIELDs to read");
    CatalogueRecord r;
    r.line = static_cast<long>(++binaryrows_);
    r.cells = std::move(cells);
    r.terminated = true;
    rows_.push_back(std::move(r));
    at_ += used;
    return true;
  }

  static std::string value(const VoField& f, const unsigned char* p, std::size_t count) {
    if (f.kind == Kind::chars) {
      std::string s(reinterpret_cast<const char*>(p), count);
      if (const std::size_t nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
      return std::string(trimmed(s));
    }
    if (f.kind == Kind::unichars) {
      std::string s;
      for (std::size_t i = 0; i < count; ++i) {
        const auto c = static_cast<std::uint32_t>(bigendian(p + 2 * i, 2));
        if (c == 0) break;
        appendutf8(s, c);
      }
      return std::string(trimmed(s));
    }
    if (f.kind == Kind::bit) {
      std::string s;
      for (std::size_t i = 0; i < count; ++i)
        s.push_back((p[i / 8] & (0x80 >> (i % 8))) ? '1' : '0');
      return s;
    }
    const std::size_t size = elementsize(f.kind);
    const std::size_t parts = f.kind == Kind::c64 || f.kind == Kind::c128 ? 2 : 1;
    std::string out;
    bool allnull = true;
    for (std::size_t i = 0; i < count * parts; ++i) {
      const unsigned char* e = p + i * (size / parts);
      std::string one;
      switch (f.kind) {
        case Kind::boolean: {
          const char c = static_cast<char>(e[0]);
          one = c == 'T' || c == 't' || c == '1'   ? "true"
                : c == 'F' || c == 'f' || c == '0' ? "false"
                                                   : "";
          break;
        }
        case Kind::ubyte:
          one = std::to_string(e[0]);
          break;
        case Kind::i16:
          one = std::to_string(static_cast<std::int16_t>(bigendian(e, 2)));
          break;
        case Kind::i32:
          one = std::to_string(static_cast<std::int32_t>(bigendian(e, 4)));
          break;
        case Kind::i64:
          one = std::to_string(static_cast<std::int64_t>(bigendian(e, 8)));
          break;
        case Kind::f32:
        case Kind::c64: {
          const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bigendian(e, 4)));
          if (!std::isnan(v)) one = floattext(v);
          break;
        }
        case Kind::f64:
        case Kind::c128: {
          const double v = std::bit_cast<double>(bigendian(e, 8));
          if (!std::isnan(v)) one = doubletext(v);
          break;
        }
        default:
          break;
      }
      if (f.null && one == *f.null) one.clear();
      allnull = allnull && one.empty();
      if (i > 0) out.push_back(' ');
      out += one;
    }
    return allnull ? std::string() : out;
  }

  InputChain chain_;
  XML_Parser parser_ = nullptr;
  int wanted_;
  bool noted_;
  std::size_t maxrecord_;
  std::vector<char> buffer_;
  std::exception_ptr error_;
  bool stopped_ = false, finished_ = false;
  int tables_ = 0;
  bool intable_ = false, headerdone_ = false, infield_ = false, intd_ = false, instream_ = false;
  bool intr_ = false;
  bool binary2_ = false, failedquery_ = false;
  std::string infotext_;
  std::vector<InputColumn> columns;
  std::vector<VoField> fields_;
  std::vector<std::string> cells_;
  std::size_t column_ = 0;
  std::string td_;
  XML_Size rowline_ = 0;
  std::string bytes_;
  std::size_t at_ = 0;
  std::uint32_t quad_ = 0;
  int inquad_ = 0;
  long binaryrows_ = 0;
  std::deque<CatalogueRecord> rows_;
  long count_ = 0;
};

}  // namespace

std::unique_ptr<CatalogueStream> openvotable(InputChain chain, const InputOptions& options) {
  return std::make_unique<VoTableStream>(std::move(chain), options);
}

}  // namespace marivolt::detail
