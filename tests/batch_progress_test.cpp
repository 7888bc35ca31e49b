// The progress line of batch on a terminal: the rows against their total, the percent, the
// rate and the time left; redrawn in place and cleared before the summary; the rows counted
// beside the run without moving the run's place in the file.
#include "cli/batch_progress.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_run.hpp"
#include "support/batch_catalogues.hpp"

namespace marivolt {
namespace {

using testing::TempDir;

TEST(BatchProgress, LineShowsRowsOfTotalPercentRateAndTimeLeft) {
  struct Case {
    Progress p;
    const char* line;
  };
  const Case cases[] = {
      {{1200, 3, 5000, std::nullopt, 310.4, 12.4}, "1200 of 5000 rows (24%), 310 rows/s, 3 failed, 0:12 left"},
      {{5000, 0, 5000, std::nullopt, 9.25, 0.0}, "5000 of 5000 rows (100%), 9.2 rows/s, 0 failed, 0:00 left"},
      {{7, 0, 100000, std::nullopt, 0.5, 199986.0},
       "7 of 100000 rows (0%), 0.5 rows/s, 0 failed, 55:33:06 left"},
      {{0, 0, 0, std::nullopt, 0, std::nullopt}, "0 of 0 rows (100%), 0 failed"},
      // not counted yet: the share of the file read
      {{40, 1, std::nullopt, 0.257, 80, 90.0}, "40 rows (25% read), 80 rows/s, 1 failed, 1:30 left"},
      // standard input from a pipe: nothing to measure against
      {{40, 1, std::nullopt, std::nullopt, 80, std::nullopt}, "40 rows, 80 rows/s, 1 failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(progressline(c.p), c.line);
}

TEST(BatchProgress, RowCounterCountsRecordsAndLeavesTheOffsetAlone) {
  TempDir dir;
  const std::string path = dir.file("c.csv");
  {
    // 3 rows after 6 bytes the run had read already (standard input, read partly)
    const std::string text =
        "a;b;c\nname;ly;vmag;type\n\"two\nlines\";8.7;1;A1\n\nb;1;1;A1\r\nc;1;1;A1";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
  {
    InputOptions semicolons;
    semicolons.delimiter = ';';
    RowCounter counter(fd, semicolons, "c.csv", 6);
    for (int i = 0; i < 500 && !counter.total(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(counter.total(), 3);
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
  ::close(fd);
}

// The line as drawn: "\r" LINE "\033[K" each time, never a line end inside, the rows never
// going back, and "\r\033[K" clearing it before the summary.
TEST(BatchProgress, DrawnInPlaceAndClearedBeforeTheSummary) {
  TempDir dir;
  std::string catalogue = testing::readfile(testing::starscsv());
  const std::string rows = catalogue.substr(catalogue.find('\n') + 1);
  for (int i = 0; i < 60; ++i) catalogue += rows;  // enough rows to take a while
  const std::string total = std::to_string(61 * std::count(rows.begin(), rows.end(), '\n'));
  {
    const std::string path = dir.file("big.csv");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::write(fd, catalogue.data(), catalogue.size()),
              static_cast<ssize_t>(catalogue.size()));
    ::close(fd);
  }
  ::setenv("MARIVOLT_PROGRESS", "1", 1);
  const testing::BatchRun run = testing::runbatch(dir, {"big.csv", "--jobs", "1", "--output", "out.csv"});
  const testing::BatchRun quiet =
      testing::runbatch(dir, {"big.csv", "--quiet", "--output", "quiet.csv"});
  ::unsetenv("MARIVOLT_PROGRESS");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(quiet.err, "");

  const std::size_t summary = run.err.rfind("marivolt batch: ");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_TRUE(run.err.substr(summary).starts_with("marivolt batch: " + total + " rows, " + total + " ok"))
      << run.err.substr(summary);
  const std::string drawn = run.err.substr(0, summary);
  ASSERT_TRUE(drawn.ends_with("\r\033[K")) << drawn;
  const std::regex line(
      "\r(\\d+)(?: of " + total + " rows \\(\\d+%\\)| rows \\(\\d+% read\\))(?:, [0-9.]+ rows/s)?, 0 "
      "failed(?:, \\d+:\\d\\d left)?\033\\[K");
  long last = 0;
  int lines = 0;
  std::string rest = drawn.substr(0, drawn.size() - 4);
  // The notes on the giants come between the lines, each after the line is cleared.
  rest = std::regex_replace(rest, std::regex("\r\033\\[Kmarivolt batch: note: [^\n]*\n"), "");
  for (std::sregex_iterator i(rest.begin(), rest.end(), line), end; i != end; ++i) {
    const long done = std::stol((*i)[1]);
    EXPECT_GE(done, last);
    last = done;
    ++lines;
  }
  EXPECT_GE(lines, 1) << rest;
  EXPECT_EQ(std::regex_replace(rest, line, ""), "") << rest;
}

}  // namespace
}  // namespace marivolt
