// Nothing lost: a run killed (SIGKILL) at a random row and continued with --resume, or stopped
// with Ctrl-C, ends with exactly the output of an uninterrupted run; a torn last row is done
// again; a partial file of another input or format is refused and left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_catalogues.hpp"
#include "support/batch_run.hpp"

namespace marivolt {
namespace {

using testing::BatchRun;
using testing::readfile;
using testing::runbatch;
using testing::TempDir;

// Enough rows that a kill lands well before the end, however fast the scans.
constexpr int kRows = 3000;

long completerows(const std::string& text) {
  return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// Starts the run and stops it with `signal` once `rows` lines of FILE.partial are written.
int stopat(const TempDir& dir, const std::vector<std::string>& args, long rows, int signal) {
  const pid_t pid = testing::startbatch(dir, args);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (completerows(readfile(dir.file("out.partial"))) < rows &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(pid, signal);
  return testing::waitbatch(pid);
}

class Resume : public ::testing::TestWithParam<const char*> {};

TEST_P(Resume, KilledAtARandomRowAndResumedGivesTheUninterruptedOutput) {
  const std::string format = GetParam();
  TempDir dir;
  testing::writefile(dir.file("stars.csv"), testing::mixedcatalogue(kRows));
  const std::vector<std::string> args = {"stars.csv", "--output", "out", "--format",
                                         format,      "--jobs",   "3",   "--quiet"};
  const BatchRun whole = runbatch(dir, args);
  ASSERT_EQ(whole.status, 1) << whole.err;  // the catalogue has bad rows
  const std::string expected = readfile(dir.file("out"));
  ASSERT_EQ(completerows(expected), kRows + (format == "csv" ? 1 : 0));
  std::remove(dir.file("out").c_str());

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Killed twice: once in the first run, once while resuming.
  const long first = std::uniform_int_distribution<long>(1, kRows / 3)(random);
  const long second = std::uniform_int_distribution<long>(first + 1, kRows - 1000)(random);
  EXPECT_EQ(stopat(dir, args, first, SIGKILL), 128 + SIGKILL);
  EXPECT_FALSE(testing::exists(dir.file("out")));
  std::vector<std::string> resume = args;
  resume.push_back("--resume");
  EXPECT_EQ(stopat(dir, resume, second, SIGKILL), 128 + SIGKILL);
  EXPECT_FALSE(testing::exists(dir.file("out")));
  const BatchRun rest = runbatch(dir, resume);
  EXPECT_EQ(rest.status, 1) << rest.err;  // the status of the whole catalogue
  EXPECT_TRUE(readfile(dir.file("out")) == expected) << "resumed output differs";
  EXPECT_FALSE(testing::exists(dir.file("out.partial")));
}

// Ctrl-C, SIGTERM (a service manager, kill) and SIGHUP (the terminal closed) each stop the run
// the same way: the rows in flight written, a partial file of whole rows, how to go on, and
// 128 + the signal.
TEST_P(Resume, AStopSignalFinishesTheRowsInFlightAndLeavesAPartialFileToContinue) {
  const std::string format = GetParam();
  TempDir dir;
  testing::writefile(dir.file("stars.csv"), testing::mixedcatalogue(kRows));
  const std::vector<std::string> args = {"stars.csv", "--output", "out", "--format",
                                         format,      "--jobs",   "4"};
  ASSERT_EQ(runbatch(dir, args).status, 1);
  const std::string expected = readfile(dir.file("out"));
  std::remove(dir.file("out").c_str());
  struct Case {
    int signal;
    int status;
    const char* said;
  };
  const Case cases[] = {{SIGINT, 130, "failed, "}, {SIGTERM, 143, " (SIGTERM)"},
                        {SIGHUP, 129, " (SIGHUP)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    EXPECT_EQ(stopat(dir, args, 40, c.signal), c.status);
    const std::string partial = readfile(dir.file("out.partial"));
    EXPECT_FALSE(testing::exists(dir.file("out")));
    ASSERT_FALSE(partial.empty());
    EXPECT_EQ(partial.back(), '\n');  // whole rows only
    EXPECT_EQ(expected.compare(0, partial.size(), partial), 0);
    const std::string err = readfile(dir.file("batch.err"));
    EXPECT_NE(err.find(std::string("interrupted") + (c.signal == SIGINT ? "\n" : c.said)),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("out.partial holds the rows done; continue with --resume"),
              std::string::npos)
        << err;

    std::vector<std::string> resume = args;
    resume.push_back("--resume");
    EXPECT_EQ(runbatch(dir, resume).status, 1);
    EXPECT_TRUE(readfile(dir.file("out")) == expected);
    std::remove(dir.file("out").c_str());
  }
}

TEST_P(Resume, ATornLastRowOrAZeroFilledTailIsDoneAgain) {
  const std::string format = GetParam();
  TempDir dir;
  testing::writefile(dir.file("stars.csv"), testing::mixedcatalogue(60));
  const std::vector<std::string> args = {"stars.csv", "--output", "out",     "--format",
                                         format,      "--quiet",  "--resume"};
  ASSERT_EQ(runbatch(dir, args).status, 1);  // --resume without a partial file: from the start
  const std::string expected = readfile(dir.file("out"));
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (expected[i] == '\n') ends.push_back(i + 1);
  const std::size_t cut = ends[ends.size() / 2];
  const std::string tails[] = {
      expected.substr(cut, (ends[ends.size() / 2 + 1] - cut) / 2),  // half a row
      std::string(4096, '\0'),                                      // a power cut's blocks
      expected.substr(cut, 3) + std::string(100, '\0'),
      "",  // cut at a row's end
  };
  for (const std::string& tail : tails) {
    testing::writefile(dir.file("out.partial"), expected.substr(0, cut) + tail);
    const BatchRun run = runbatch(dir, args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(readfile(dir.file("out")) == expected) << tail.size();
  }
  // A torn header: started again.
  testing::writefile(dir.file("out.partial"), expected.substr(0, 10));
  EXPECT_EQ(runbatch(dir, args).status, 1);
  EXPECT_TRUE(readfile(dir.file("out")) == expected);
}

TEST_P(Resume, APartialFileOfAnotherRunIsRefusedAndLeftAsItWas) {
  const std::string format = GetParam();
  const std::string other = format == std::string("csv") ? "json" : "csv";
  TempDir dir;
  testing::writefile(dir.file("stars.csv"), testing::mixedcatalogue(30));
  std::string changed = testing::mixedcatalogue(30);
  changed.replace(changed.find("Vega"), 4, "VEGA");
  testing::writefile(dir.file("changed.csv"), changed);
  testing::writefile(dir.file("short.csv"), testing::mixedcatalogue(10));
  testing::writefile(dir.file("other.csv"), "name,ly,vmag,teff\nx,1,1,5000\n");
  ASSERT_EQ(runbatch(dir, {"stars.csv", "--output", "done", "--format", format}).status, 1);
  const std::string rows = readfile(dir.file("done"));
  struct Case {
    const char* input;
    std::string format;
    std::string message;
    const char* columns = "default";
  };
  const Case cases[] = {
      {"changed.csv", format, "does not continue this input: its row for line 4 has another name"},
      {"short.csv", format, "holds more rows than the input"},
      {"other.csv", format, "does not continue this input"},
      {"stars.csv", other,
       "does not continue this input: it holds " +
           std::string(format == std::string("csv") ? "CSV, and this run writes JSON Lines"
                                                    : "JSON Lines, and this run writes CSV") +
           "; a --resume takes the --format the run began with"},
      {"stars.csv", format,
       "does not continue this input: its columns after the input's are not the ones this run "
       "writes; a --resume takes the --columns and error options the run began with",
       "all"},
  };
  for (const Case& c : cases) {
    testing::writefile(dir.file("out.partial"), rows);
    const BatchRun run = runbatch(dir, {c.input, "--output", "out", "--format", c.format,
                                        "--columns", c.columns, "--resume", "--quiet"});
    EXPECT_EQ(run.status, 2) << c.input << " " << c.format;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(readfile(dir.file("out.partial")), rows);
    EXPECT_FALSE(testing::exists(dir.file("out")));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, Resume, ::testing::Values("csv", "json"));

}  // namespace
}  // namespace marivolt
