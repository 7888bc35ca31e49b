// The catalogue reader: RFC 4180 cells, line ends of every kind, the byte-order mark, line
// numbers that point at the row in the file, malformed records marked rather than fatal, and
// the same records whatever sizes the input arrives in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rows/catalogue.hpp"

namespace marivolt {
namespace {

struct Read {
  std::vector<std::vector<std::string>> cells;
  std::vector<long> lines;
  std::vector<std::string> errors;
  std::vector<bool> terminated;
};

// Hands out the text a few bytes at a time, as a pipe may.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(std::string text, std::size_t step) : text_(std::move(text)), step_(step) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, step_, text_.size() - pos_});
    text_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t step_, pos_ = 0;
};

Read readall(ByteSource& source, std::size_t maxrecord = CatalogueReader::kMaxRecordBytes) {
  CatalogueReader reader(source, maxrecord);
  CatalogueRecord r;
  Read out;
  while (reader.next(r)) {
    out.cells.push_back(r.cells);
    out.lines.push_back(r.line);
    out.errors.push_back(r.error);
    out.terminated.push_back(r.terminated);
  }
  return out;
}

Read readall(const std::string& text) {
  StringSource source(text);
  return readall(source);
}

using Rows = std::vector<std::vector<std::string>>;

TEST(CatalogueReader, ReadsRfc4180CellsAndEveryLineEnd) {
  struct Case {
    const char* what;
    std::string text;
    Rows rows;
    std::vector<long> lines;
  };
  const Case cases[] = {
      {"LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CRLF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"lone CR", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"mixed, no final line end",
       "a,b\r\n1,2\n3,4\r5,6",
       {{"a", "b"}, {"1", "2"}, {"3", "4"}, {"5", "6"}},
       {1, 2, 3, 4}},
      {"byte-order mark",
       "\xEF\xBB\xBFname,ly\nSirius,8.7\n",
       {{"name", "ly"}, {"Sirius", "8.7"}},
       {1, 2}},
      {"quoted comma, quote, newlines",
       "n,v\n\"a,b\",\"say \"\"hi\"\"\"\n\"two\nlines\",\"crlf\r\ninside\"\nlast,1\n",
       {{"n", "v"}, {"a,b", "say \"hi\""}, {"two\nlines", "crlf\r\ninside"}, {"last", "1"}},
       {1, 2, 3, 6}},
      {"empty cells", ",,\n\"\",x,\n", {{"", "", ""}, {"", "x", ""}}, {1, 2}},
      {"blank lines skipped, counted", "a\n\n\r\n\nb\n\n", {{"a"}, {"b"}}, {1, 5}},
      {"NUL bytes kept",
       std::string("a,b\nx\0y,2\n", 10),
       {{"a", "b"}, {std::string("x\0y", 3), "2"}},
       {1, 2}},
      {"spaces kept", " a , b \n", {{" a ", " b "}}, {1}},
  };
  for (const Case& c : cases) {
    for (std::size_t step :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 20}) {
      TrickleSource source(c.text, step);
      const Read r = readall(source);
      EXPECT_EQ(r.cells, c.rows) << c.what << ", step " << step;
      EXPECT_EQ(r.lines, c.lines) << c.what << ", step " << step;
      for (const std::string& e : r.errors) EXPECT_EQ(e, "") << c.what;
    }
  }
}

TEST(CatalogueReader, MarksMalformedRecordsAndReadsOn) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t bad;      // index of the record marked
    const char* message;  // part of its error
    std::size_t records;  // how many records in all
  };
  const Case cases[] = {
      {"quote inside an unquoted cell", "a,b\nx\"y,1\nok,2\n", 1,
       "a quote inside an unquoted cell on line 2", 3},
      {"text after the closing quote", "a,b\n\"x\"y,1\nok,2\n", 1,
       "text follows a closing quote on line 2", 3},
      {"unterminated quote runs to the end", "a,b\nok,1\n\"open,2\nmore,3\n", 2,
       "the quote opened on line 3 is never closed", 3},
  };
  for (const Case& c : cases) {
    const Read r = readall(c.text);
    ASSERT_EQ(r.cells.size(), c.records) << c.what;
    EXPECT_NE(r.errors[c.bad].find(c.message), std::string::npos)
        << c.what << ": " << r.errors[c.bad];
    for (std::size_t i = 0; i < r.errors.size(); ++i)
      if (i != c.bad) {
        EXPECT_EQ(r.errors[i], "") << c.what << " record " << i;
      }
  }
  // The rows around a malformed one are exact.
  const Read r = readall("a,b\nx\"y,1\nok,2\n");
  EXPECT_EQ(r.cells[2], (std::vector<std::string>{"ok", "2"}));
  EXPECT_EQ(r.lines[2], 3);
}

TEST(CatalogueReader, TellsWhetherTheLastRecordWasEnded) {
  // --resume drops a last row that did not get its line end: it may be torn.
  EXPECT_EQ(readall("a\nb\n").terminated, (std::vector<bool>{true, true}));
  EXPECT_EQ(readall("a\nb").terminated, (std::vector<bool>{true, false}));
  EXPECT_EQ(readall("a\n\"b\n").terminated, (std::vector<bool>{true, false}));
}

TEST(CatalogueReader, ConsumedCountsTheBytesThroughEachRecord) {
  const std::string text = "\xEF\xBB\xBFh\r\nrow one\n\n\"q\nq\"\r\nend";
  StringSource source(text);
  CatalogueReader reader(source);
  CatalogueRecord r;
  std::vector<std::uint64_t> ends;
  while (reader.next(r)) ends.push_back(r.end);
  EXPECT_EQ(ends, (std::vector<std::uint64_t>{6, 14, 22, 25}));
}

// Bytes without end, as /dev/zero gives them.
class EndlessSource : public ByteSource {
 public:
  explicit EndlessSource(char byte) : byte_(byte) {}
  std::size_t read(char* buffer, std::size_t size) override {
    std::fill(buffer, buffer + size, byte_);
    given += size;
    return size;
  }
  std::size_t given = 0;

 private:
  char byte_;
};

TEST(CatalogueReader, RefusesARecordAsSoonAsItPassesTheLimit) {
  const std::string big(5000, 'x');
  for (const std::string& row : {big + ",1\nok,2\n", "\"" + big + "\"\n", std::string(5000, ',')}) {
    const std::string text = "a,b\n" + row;
    StringSource source(text);
    CatalogueReader reader(source, 4096);
    CatalogueRecord r;
    ASSERT_TRUE(reader.next(r));
    try {
      reader.next(r);
      ADD_FAILURE() << "not refused";
    } catch (const RecordTooLong& e) {
      EXPECT_STREQ(e.what(), "line 2: the row is longer than 4096 bytes");
    }
  }
  // An endless line is refused after the limit, not read for ever.
  for (char byte : {'\0', 'x', ','}) {
    EndlessSource endless(byte);
    CatalogueReader reader(endless);
    CatalogueRecord r;
    EXPECT_THROW(reader.next(r), RecordTooLong);
    EXPECT_LT(endless.given, CatalogueReader::kMaxRecordBytes + (1 << 20));
  }
  // A 1 MB cell is well inside the default limit.
  const std::string mb(1 << 20, 'y');
  const Read m = readall("a,b\n\"" + mb + "\",1\n");
  ASSERT_EQ(m.cells.size(), 2u);
  EXPECT_EQ(m.cells[1][0], mb);
}

TEST(CatalogueReader, TwoByteOrderMarksAreAnErrorOfTheFirstRecord) {
  const Read one = readall("\xEF\xBB\xBF" "a,b\n1,2\n");
  EXPECT_EQ(one.cells[0], (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(one.errors[0], "");
  const Read two = readall("\xEF\xBB\xBF\xEF\xBB\xBF" "a,b\n1,2\n");
  EXPECT_EQ(two.errors[0], "the file begins with two byte-order marks");
  EXPECT_EQ(two.errors[1], "");
}

// The separator is the header's: of comma, semicolon and tab, the one that splits it into the
// most field names; with none, the one giving the most cells; comma on a tie.
TEST(CatalogueReader, TellsTheDelimiterByTheHeader) {
  const std::pair<const char*, char> headers[] = {
      {"name,ly,vmag,type", ','},
      {"name;ly;vmag;type", ';'},
      {"name\tly\tvmag\ttype", '\t'},
      {" Name ; LY ; VMag ; SpType ", ';'},
      {"name;ly;vmag;type;note, with a comma", ';'},
      {"name,ly,vmag,type,\"note; a semicolon\"", ','},
      {"\"name\";\"ly\";\"vmag\";\"type\"", ';'},
      {"a;b;c", ';'},
      {"a,b;c", ','},
      {"", ','},
  };
  for (const auto& [header, expected] : headers) EXPECT_EQ(detectdelimiter(header), expected) << header;
  EXPECT_EQ(delimiterfrom(","), ',');
  EXPECT_EQ(delimiterfrom(";"), ';');
  EXPECT_EQ(delimiterfrom("\t"), '\t');
  EXPECT_EQ(delimiterfrom("\\t"), '\t');
  EXPECT_EQ(delimiterfrom("TAB"), '\t');
  EXPECT_EQ(delimiterfrom("|"), 0);
  EXPECT_EQ(delimiterfrom(""), 0);

  // Read through: a byte-order mark, CRLF, blank lines before the header, a quoted cell
  // holding the separator; a few bytes at a time too, as from a pipe.
  const std::string text =
      "\xEF\xBB\xBF\r\nname;ly;vmag;type\r\n\"Alpha; A\";8.7;-1.42;A1 V\r\nB,1;25;0.03;A0\r\n";
  const Rows expected = {
      {"name", "ly", "vmag", "type"}, {"Alpha; A", "8.7", "-1.42", "A1 V"}, {"B,1", "25", "0.03", "A0"}};
  for (std::size_t step : {1, 2, 5, 4096}) {
    TrickleSource source(text, step);
    CatalogueReader reader(source, CatalogueReader::kMaxRecordBytes, 0);
    CatalogueRecord r;
    Rows cells;
    while (reader.next(r)) {
      EXPECT_EQ(r.error, "");
      cells.push_back(r.cells);
    }
    EXPECT_EQ(cells, expected) << step;
    EXPECT_EQ(reader.delimiter(), ';');
  }
  // Given, it is not second-guessed; the default stays the comma.
  StringSource forced("name;ly\tvmag\n");
  CatalogueReader tabs(forced, CatalogueReader::kMaxRecordBytes, '\t');
  CatalogueRecord r;
  ASSERT_TRUE(tabs.next(r));
  EXPECT_EQ(r.cells, (std::vector<std::string>{"name;ly", "vmag"}));
  EXPECT_EQ(readall("a;b\n").cells, (Rows{{"a;b"}}));
}

TEST(CatalogueReader, EmptyInputHasNoRecords) {
  EXPECT_TRUE(readall("").cells.empty());
  EXPECT_TRUE(readall("\n\r\n").cells.empty());
  EXPECT_TRUE(readall("\xEF\xBB\xBF").cells.empty());
}

}  // namespace
}  // namespace marivolt
