// Hostile catalogues through the executable: none crashes or hangs, a file that is not a
// catalogue is refused before any row is written, each bad row has its own clear message and
// the good rows around it are exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/batch_catalogues.hpp"
#include "support/batch_run.hpp"

namespace marivolt {
namespace {

using testing::BatchRun;
using testing::readcsv;
using testing::runbatch;
using testing::Table;
using testing::TempDir;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A literal with its NUL bytes, all but the terminating one.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

const char* const kHeader = "name,ly,vmag,type,note\n";
const char* const kSirius = "Sirius,8.7,-1.42,A1,first\n";
const char* const kVega = "Vega,25,0.03,A0,last\n";

BatchRun runtext(const TempDir& dir, const std::string& text, std::vector<std::string> args = {}) {
  testing::writefile(dir.file("hostile.csv"), text);
  args.insert(args.begin(), "hostile.csv");
  return runbatch(dir, args);
}

// The computed columns of a row equal those of the reference row of the same star.
void expectsame(const std::map<std::string, std::string>& row,
                const std::map<std::string, std::string>& reference, const std::string& what) {
  for (const auto& [key, value] : reference) {
    if (key == "line" || key == "note" || key == "name" || key == "ly" || key == "vmag" ||
        key == "type")
      continue;
    EXPECT_EQ(row.at(key), value) << what << ": " << key;
  }
}

TEST(BatchHostile, AFileThatIsNotACatalogueIsRefusedBeforeAnyRow) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty file", "", "it is empty"},
      {"only blank lines", "\n\r\n\n", "it is empty"},
      {"no vmag column", "name,ly,type\nSirius,8.7,A1\n", "no vmag or gmag or btmag column"},
      {"no distance column", "name,vmag,type\nSirius,-1.42,A1\n", "no distance column"},
      {"unknown distance unit", "name,kpc,vmag,type\nSirius,0.0027,-1.42,A1\n",
       "no distance column"},
      {"no temperature column", "name,ly,vmag,class\nSirius,8.7,-1.42,V\n",
       "no teff or type column"},
      {"duplicated column", "name,ly,vmag,type,Vmag\nSirius,8.7,-1.42,A1,1\n", "named twice"},
      {"malformed header", "name,\"ly,vmag,type\nSirius,8.7,-1.42,A1\n", "header row"},
      {"binary noise", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"), "not a catalogue"},
  };
  for (const Case& c : cases) {
    for (const char* format : {"csv", "json"}) {
      const BatchRun run = runtext(dir, c.text, {"--format", format, "--output", "rows"});
      EXPECT_EQ(run.status, 2) << c.what;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
      EXPECT_FALSE(testing::exists(dir.file("rows"))) << c.what;
      EXPECT_FALSE(testing::exists(dir.file("rows.partial"))) << c.what;
    }
  }
  const BatchRun headeronly = runtext(dir, "\xEF\xBB\xBFname,ly,vmag,type\r\n");
  EXPECT_EQ(headeronly.status, 0) << headeronly.err;
  EXPECT_EQ(headeronly.out.rfind("name,ly,vmag,type,line,status,error,", 0), 0u);
  EXPECT_EQ(std::count(headeronly.out.begin(), headeronly.out.end(), '\n'), 1);
  EXPECT_EQ(runtext(dir, "name,ly,vmag,type\n", {"--format", "json"}).out, "");
}

TEST(BatchHostile, EachBadRowGetsItsMessageAndTheRowsAroundItAreExact) {
  TempDir dir;
  const Table reference = readcsv(runtext(dir, std::string(kHeader) + kSirius + kVega).out);
  ASSERT_EQ(reference.size(), 2u);
  ASSERT_EQ(reference[0].at("status"), "ok");
  const std::string mb(1 << 20, 'm');
  struct Case {
    const char* what;
    std::string bad;  // the row between Sirius and Vega
    const char* status;
    const char* error;  // part of the error message
  };
  const Case cases[] = {
      {"text in a number cell", "Bad,far,1,A1,\n", "error", "ly: far is not a number"},
      {"unit in a number cell", "Bad,8.7 ly,1,A1,\n", "error", "ly: 8.7 ly is not a number"},
      {"nan", "Bad,8.7,nan,A1,\n", "error", "vmag: nan is not a number"},
      {"NaN", "Bad,8.7,NaN,A1,\n", "error", "vmag: NaN is not a number"},
      {"inf", "Bad,inf,1,A1,\n", "error", "ly: inf is not a number"},
      {"-infinity", "Bad,8.7,-infinity,A1,\n", "error", "vmag: -infinity is not a number"},
      {"1e999", "Bad,1e999,1,A1,\n", "error", "ly: 1e999 is out of the range of numbers"},
      {"hexadecimal", "Bad,0x10,1,A1,\n", "error", "ly: 0x10 is not a number"},
      {"NUL in a number", bytes("Bad,8.7,1\0,A1,\n"), "error", "vmag: 1\\x00 contains a NUL byte"},
      {"NUL in a type",
       bytes("Bad,8.7,1,A\0"
             "1,\n"),
       "error", "type: A\\x001 contains a NUL byte"},
      {"1 MB name", mb + ",8.7,1,A1,\n", "error", "name: mmmmmmmmmm"},
      {"1 MB number", "Bad,8.7," + mb + ",A1,\n", "error", "(1048576 bytes) is not a number"},
      {"too few cells", "Bad,8.7,1\n", "error", "the row has 3 cells, the header 5"},
      {"too many cells", "Bad,8.7,1,A1,,x,y\n", "error", "the row has 7 cells, the header 5"},
      {"one empty cell", "\"\"\n", "error", "the row has 1 cell, the header 5"},
      {"stray quote", "Bad,8\"7,1,A1,\n", "error", "a quote inside an unquoted cell on line 3"},
      {"text after a quote", "Bad,\"8.7\"x,1,A1,\n", "error",
       "text follows a closing quote on line 3"},
      {"no temperature", "None,8.7,1,,\n", "error", "missing"},
      {"two distances in one cell", "Bad,\"8.7,9\",1,A1,\n", "error", "ly: 8.7,9 is not a number"},
      {"luminosity limit", "Far,1000000,-20,O5,\n", "luminosity_limit", ""},
  };
  for (const Case& c : cases) {
    const BatchRun run = runtext(dir, std::string(kHeader) + kSirius + c.bad + kVega);
    EXPECT_EQ(run.status, 1) << c.what;
    const Table rows = readcsv(run.out);
    ASSERT_EQ(rows.size(), 3u) << c.what;
    expectsame(rows[0], reference[0], c.what);
    expectsame(rows[2], reference[1], c.what);
    EXPECT_EQ(rows[1].at("line"), "3") << c.what;
    EXPECT_EQ(rows[1].at("status"), c.status) << c.what;
    EXPECT_NE(rows[1].at("error").find(c.error), std::string::npos)
        << c.what << ": " << rows[1].at("error").substr(0, 200);
    EXPECT_LT(rows[1].at("error").size(), 300u) << c.what;
    EXPECT_NE(run.err.find("3 rows, 2 ok, 1 failed"), std::string::npos) << run.err;
  }
  // Passed through as it came: a 1 MB note, NUL bytes, quotes and line ends in a note.
  const std::string odd = bytes("a\0b \"quoted\"\r\nnext, line");
  const BatchRun passed = runtext(dir, std::string(kHeader) + "Sirius,8.7,-1.42,A1,\"" + mb +
                                           "\"\nSirius,8.7,-1.42,A1,\"" +
                                           bytes("a\0b \"\"quoted\"\"\r\nnext, line") + "\"\n");
  EXPECT_EQ(passed.status, 0) << passed.err;
  const Table rows = readcsv(passed.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("note"), mb);
  EXPECT_EQ(rows[1].at("note"), odd);
  EXPECT_EQ(rows[1].at("line"), "3");
  expectsame(rows[0], reference[0], "1 MB note");
  expectsame(rows[1], reference[0], "odd note");
}

TEST(BatchHostile, UnterminatedQuoteAndMixedLineEnds) {
  TempDir dir;
  const Table reference = readcsv(runtext(dir, std::string(kHeader) + kSirius + kVega).out);
  // The quote swallows the rest of the file: one error row, and the rows before it exact.
  const BatchRun open = runtext(dir, std::string(kHeader) + kSirius + "\"Open,8.7,1,A1,\n" + kVega);
  EXPECT_EQ(open.status, 1);
  const Table o = readcsv(open.out);
  ASSERT_EQ(o.size(), 2u);
  expectsame(o[0], reference[0], "before the open quote");
  EXPECT_EQ(o[1].at("status"), "error");
  EXPECT_EQ(o[1].at("error"), "the quote opened on line 3 is never closed");

  const BatchRun mixed =
      runtext(dir,
              "name,ly,vmag,type,note\r\nSirius,8.7,-1.42,A1,first\rVega,25,0.03,A0,last\n"
              "\r\nSirius,8.7,-1.42,A1,first\r\nVega,25,0.03,A0,last");
  EXPECT_EQ(mixed.status, 0) << mixed.err;
  const Table m = readcsv(mixed.out);
  ASSERT_EQ(m.size(), 4u);
  const char* lines[] = {"2", "3", "5", "6"};
  for (std::size_t i = 0; i < 4; ++i) {
    expectsame(m[i], reference[i % 2], "mixed line ends");
    EXPECT_EQ(m[i].at("line"), lines[i]);
  }
}

TEST(BatchHostile, ManyRowsOfTheSameStar) {
  TempDir dir;
  const int many = kSanitized ? 10000 : 100000;
  std::string text = kHeader;
  for (int i = 0; i < many; ++i) text += kSirius;
  const BatchRun run = runtext(dir, text, {"--quiet", "--jobs", "8"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string one = runtext(dir, std::string(kHeader) + kSirius).out;
  const std::size_t header = one.find('\n') + 1;
  ASSERT_EQ(run.out.compare(0, header, one, 0, header), 0);
  // Every row: the input cells, its own line number, then the very values of a lone Sirius.
  const std::string prefix = "Sirius,8.7,-1.42,A1,first,";
  const std::string values = one.substr(one.find(",2,", header) + 3);
  std::size_t count = 0;
  for (std::size_t start = header, end; (end = run.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string expected = prefix + std::to_string(count + 2) + "," + values;
    ASSERT_EQ(run.out.compare(start, end + 1 - start, expected), 0) << "row " << count;
    ++count;
  }
  EXPECT_EQ(count, static_cast<std::size_t>(many));
}

}  // namespace
}  // namespace marivolt
