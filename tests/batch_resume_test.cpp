// Nothing lost: a run killed (SIGKILL) at a random row and continued with --resume, or stopped
// with Ctrl-C, ends with exactly the output of an uninterrupted run; a torn last row is done
// again; a partial file of another input or settings, or one another run holds, is refused and
// left as it was; a stop signal while waiting for a FIFO's reader ends the run as a signal does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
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
  const Case cases[] = {
      {SIGINT, 130, "failed, "}, {SIGTERM, 143, " (SIGTERM)"}, {SIGHUP, 129, " (SIGHUP)"}};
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
  EXPECT_FALSE(testing::exists(dir.file("out.partial.settings")));  // gone with the partial
  const std::string settings = testing::settingsof(dir, args);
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
    testing::writefile(dir.file("out.partial.settings"), settings);
    const BatchRun run = runbatch(dir, args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(readfile(dir.file("out")) == expected) << tail.size();
  }
  // A torn header: started again.
  testing::writefile(dir.file("out.partial"), expected.substr(0, 10));
  testing::writefile(dir.file("out.partial.settings"), settings);
  EXPECT_EQ(runbatch(dir, args).status, 1);
  EXPECT_TRUE(readfile(dir.file("out")) == expected);
}

// The summary counts the rows whose parallax only the Sun could have, the resumed ones too (from
// the partial's warnings cells), in either format.
TEST_P(Resume, TheSummaryCountsTheProximaParallaxesOfTheRowsAlreadyWritten) {
  const std::string format = GetParam();
  TempDir dir;
  std::string catalogue = "name,parallax,vmag,type\n";
  for (int i = 0; i < 12; ++i)
    catalogue += "s" + std::to_string(i) + "," + (i % 3 == 0 ? "3.8" : "0.1") + ",5,G2\n";
  testing::writefile(dir.file("stars.csv"), catalogue);
  const std::vector<std::string> args = {"stars.csv", "--output", "out",
                                         "--format",  format,     "--resume"};
  const BatchRun whole = runbatch(dir, args);
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_NE(whole.err.find(
                " s; 4 with a parallax nearer than Proxima's (parallax_nearer_than_proxima)\n"),
            std::string::npos)
      << whole.err;
  const std::string expected = readfile(dir.file("out"));
  const std::string settings = testing::settingsof(dir, args);
  // Cut after the header and the first four rows (two of them nearer than Proxima).
  std::size_t cut = 0;
  for (int lines = 0; lines < (format == "csv" ? 5 : 4); ++lines)
    cut = expected.find('\n', cut) + 1;
  testing::writefile(dir.file("out.partial"), expected.substr(0, cut));
  testing::writefile(dir.file("out.partial.settings"), settings);
  const BatchRun resumed = runbatch(dir, args);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(readfile(dir.file("out")) == expected);
  EXPECT_NE(resumed.err.find(
                " s; 4 with a parallax nearer than Proxima's (parallax_nearer_than_proxima)\n"),
            std::string::npos)
      << resumed.err;
}

// The same file name with other rows in it, or a partial file begun with other options: each
// refused with exit status 2, naming what differs, the partial file and its settings untouched.
TEST_P(Resume, APartialFileOfAnotherRunIsRefusedAndLeftAsItWas) {
  const std::string format = GetParam();
  const std::string other = format == std::string("csv") ? "json" : "csv";
  TempDir dir;
  const std::string stars = testing::mixedcatalogue(30);
  std::string changed = stars;
  changed.replace(changed.find("Vega"), 4, "VEGA");
  testing::writefile(dir.file("stars.csv"), stars);
  testing::writefile(dir.file("other.csv"), stars);
  ASSERT_EQ(runbatch(dir, {"stars.csv", "--output", "done", "--format", format}).status, 1);
  const std::string rows = readfile(dir.file("done"));
  const std::string settings =
      testing::settingsof(dir, {"stars.csv", "--output", "out", "--format", format});
  struct Case {
    const char* input;
    std::string text;  // of stars.csv
    std::string format;
    std::string message;
    const char* columns = "default";
  };
  const Case cases[] = {
      {"stars.csv", changed, format,
       "does not continue this input: its row for line 4 has another name"},
      {"stars.csv", testing::mixedcatalogue(10), format, "holds more rows than the input"},
      {"stars.csv", "name,ly,vmag,teff\nx,1,1,5000\n", format, "does not continue this input"},
      {"other.csv", stars, format,
       "FILE: out.partial was begun with the input " + dir.file("stars.csv") +
           ", and this run reads " + dir.file("other.csv")},
      {"stars.csv", stars, other,
       "--format: out.partial was begun with --format " + format + ", and this run has " + other +
           "; a --resume takes the settings the run began with"},
      {"stars.csv", stars, format,
       "--columns: out.partial was begun with --columns default, and this run has all", "all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testing::writefile(dir.file("stars.csv"), c.text);
    testing::writefile(dir.file("out.partial"), rows);
    testing::writefile(dir.file("out.partial.settings"), settings);
    const BatchRun run = runbatch(dir, {c.input, "--output", "out", "--format", c.format,
                                        "--columns", c.columns, "--resume", "--quiet"});
    EXPECT_EQ(run.status, 2) << c.input << " " << c.format;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(readfile(dir.file("out.partial")), rows);
    EXPECT_EQ(readfile(dir.file("out.partial.settings")), settings);
    EXPECT_FALSE(testing::exists(dir.file("out")));
  }
}

// A catalogue with error columns, `rows` long, so that the seed and the draws show in the rows.
std::string errorcatalogue(int rows) {
  std::string text = "name,ly,vmag,teff,ly_error,vmag_error,teff_error\n";
  for (int i = 0; i < rows; ++i)
    text += "s" + std::to_string(i) + "," + std::to_string(5 + i % 40) + ".5," +
            std::to_string(-1 + i % 7) + ".25," + std::to_string(5000 + 97 * (i % 50)) +
            (i % 3 == 0 ? ",,,\n" : ",0.2,0.01,120\n");
  return text;
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename() != "batch.out" && entry.path().filename() != "batch.err")
      files[entry.path().filename().string()] =
          entry.is_regular_file() ? readfile(entry.path().string()) : std::string("(not a file)");
  return files;
}

// The partial file with the last digit of one computed cell (mass_msun) of its `row`-th row
// (from 0, after a CSV header) changed. The rows of errorcatalogue() have no quoted cells.
std::string changedigit(std::string text, std::size_t row, bool csv) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < row + (csv ? 1 : 0); ++i) start = text.find('\n', start) + 1;
  std::size_t end;
  if (csv) {
    const std::string header = text.substr(0, text.find('\n'));
    const auto column =
        std::count(header.begin(), header.begin() + header.find(",mass_msun,") + 1, ',');
    for (long i = 0; i < column; ++i) start = text.find(',', start) + 1;
    end = text.find(',', start);
  } else {
    start = text.find("\"mass_msun\":", start) + 12;
    end = text.find(',', start);
  }
  const std::size_t at = text.find_last_of("0123456789", end);
  EXPECT_GE(at, start);
  text[at] = text[at] == '9' ? '8' : static_cast<char>(text[at] + 1);
  return text;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// A resume that would mix two runs in one file: other settings, a partial file without them
// (an earlier version's), rows that are not what this run computes (a changed digit, CRLF line
// ends), a partial file another run holds. Each is refused with exit status 2 and a message
// naming what differs, and nothing in the folder changes.
TEST_P(Resume, AResumeThatWouldMixTwoRunsIsRefusedAndNothingChanges) {
  const std::string format = GetParam();
  const bool csv = format == std::string("csv");
  TempDir dir;
  constexpr int kStars = 400;
  testing::writefile(dir.file("stars.csv"), errorcatalogue(kStars));
  const std::vector<std::string> args = {"stars.csv", "--output", "out",    "--format", format,
                                         "--samples", "20",       "--seed", "3",        "--quiet"};
  ASSERT_EQ(runbatch(dir, args).status, 0);
  const std::string whole = readfile(dir.file("out"));
  std::remove(dir.file("out").c_str());
  const std::string settings = testing::settingsof(dir, args);
  EXPECT_NE(settings.find("\nseed 3\n"), std::string::npos) << settings;
  std::size_t half = 0;
  for (int i = 0; i < kStars / 2 + (csv ? 1 : 0); ++i) half = whole.find('\n', half) + 1;
  const std::string partial = whole.substr(0, half);
  const std::string version = settings.substr(
      settings.find("\nversion ") + 9,
      settings.find('\n', settings.find("\nversion ") + 1) - settings.find("\nversion ") - 9);
  std::string older = settings;
  older.replace(older.find("version " + version), 8 + version.size(), "version 0.9.0");

  struct Case {
    const char* what;
    std::vector<std::string> more;  // options in place of the run's own
    std::string partial, settings;  // "" settings: none
    std::string message;
  };
  const Case cases[] = {
      {"another seed",
       {"--seed", "4"},
       partial,
       settings,
       "--seed: out.partial was begun with --seed 3, and this run has 4; a --resume takes the "
       "settings the run began with; nothing was changed"},
      {"another number of draws",
       {"--samples", "30"},
       partial,
       settings,
       "--samples: out.partial was begun with --samples 20, and this run has 30"},
      {"other quantiles",
       {"--quantiles", "5,95"},
       partial,
       settings,
       "--quantiles: out.partial was begun with --quantiles 16,50,84, and this run has 5,95"},
      {"another version",
       {},
       partial,
       older,
       "out.partial was begun by marivolt 0.9.0, and this is marivolt " + version +
           ": it cannot be continued; remove it and start afresh"},
      {"no settings beside it",
       {},
       partial,
       "",
       "out.partial has no out.partial.settings beside it (begun by an earlier marivolt, or the "
       "file was removed), so what it was begun with cannot be checked: remove out.partial and "
       "start afresh; nothing was changed"},
      {"settings that are not a settings file",
       {},
       partial,
       "seed 3\n",
       "out.partial.settings is not the settings file of a marivolt batch run"},
      {"a changed digit in the first row",
       {},
       changedigit(partial, 0, csv),
       settings,
       "its row for line 2 is not the row this run computes from it (mass_msun is "},
      {"a changed digit in a middle row",
       {},
       changedigit(partial, 150, csv),
       settings,
       "its row for line 152 is not the row this run computes from it (mass_msun is "},
      {"a changed digit in the last row",
       {},
       changedigit(partial, kStars / 2 - 1, csv),
       settings,
       "its row for line " + std::to_string(kStars / 2 + 1) +
           " is not the row this run computes from it (mass_msun is "},
      {"converted to CRLF",
       {},
       crlf(partial),
       settings,
       csv ? "its header row is not the one this run writes, byte for byte (it ends with CR LF "
             "where this run writes LF: were its line ends converted?)"
           : "its row for line 2 is not the row this run computes from it (it ends with CR LF "
             "where this run writes LF: were its line ends converted?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::writefile(dir.file("out.partial"), c.partial);
    std::remove(dir.file("out.partial.settings").c_str());
    if (!c.settings.empty()) testing::writefile(dir.file("out.partial.settings"), c.settings);
    const auto before = snapshot(dir);
    std::vector<std::string> resume = args;
    for (std::size_t i = 0; i + 1 < c.more.size(); i += 2) {
      const auto at = std::find(resume.begin(), resume.end(), c.more[i]);
      if (at != resume.end())
        *(at + 1) = c.more[i + 1];
      else
        resume.insert(resume.end(), {c.more[i], c.more[i + 1]});
    }
    resume.push_back("--resume");
    const BatchRun run = runbatch(dir, resume);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(snapshot(dir) == before) << "files changed";
  }

  // The same partial file with its settings is continued to the whole run's bytes.
  testing::writefile(dir.file("out.partial"), partial);
  testing::writefile(dir.file("out.partial.settings"), settings);
  std::vector<std::string> resume = args;
  resume.push_back("--resume");
  const BatchRun run = runbatch(dir, resume);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(readfile(dir.file("out")) == whole);
  EXPECT_FALSE(testing::exists(dir.file("out.partial.settings")));
  // An empty partial file without settings holds nothing to mix: it is begun again.
  std::remove(dir.file("out").c_str());
  testing::writefile(dir.file("out.partial"), "");
  EXPECT_EQ(runbatch(dir, resume).status, 0);
  EXPECT_TRUE(readfile(dir.file("out")) == whole);
}

// A partial file one run holds cannot be taken by a second at the same time: the second is
// refused at once, and the first finishes with the whole run's bytes.
TEST_P(Resume, ASecondRunOnTheSamePartialFileIsRefusedAtOnce) {
  const std::string format = GetParam();
  TempDir dir;
  testing::writefile(dir.file("stars.csv"), testing::mixedcatalogue(kRows));
  const std::vector<std::string> args = {"stars.csv", "--output", "out", "--format",
                                         format,      "--jobs",   "2",   "--quiet"};
  ASSERT_EQ(runbatch(dir, args).status, 1);
  const std::string expected = readfile(dir.file("out"));
  std::remove(dir.file("out").c_str());
  std::vector<std::string> resume = args;
  resume.push_back("--resume");
  // A lock held by another process on a partial file: the resume does not wait for it.
  const std::string settings = testing::settingsof(dir, args);
  testing::writefile(dir.file("out.partial"), expected.substr(0, expected.find('\n') + 1));
  testing::writefile(dir.file("out.partial.settings"), settings);
  {
    const int held = ::open(dir.file("out.partial").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto before = snapshot(dir);
    const BatchRun refused = runbatch(dir, resume);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("out.partial is being written by another marivolt batch run (it "
                               "holds the file's lock); nothing was changed"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(snapshot(dir) == before);
    ::close(held);
  }
  // Two runs: the first, stopped partway and resumed, is running when the second starts.
  std::remove(dir.file("out.partial").c_str());
  EXPECT_EQ(stopat(dir, args, 100, SIGKILL), 128 + SIGKILL);
  const pid_t first = testing::startbatch(dir, resume);
  const std::string partial = dir.file("out.partial");
  while (completerows(readfile(partial)) < 200 && testing::exists(partial))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  const BatchRun second = runbatch(dir, resume);
  EXPECT_EQ(testing::waitbatch(first), 1);
  EXPECT_TRUE(readfile(dir.file("out")) == expected);
  EXPECT_EQ(second.status, 2) << second.err;
  EXPECT_NE(second.err.find("being written by another marivolt batch run"), std::string::npos)
      << second.err;
}

INSTANTIATE_TEST_SUITE_P(Formats, Resume, ::testing::Values("csv", "json"));

// `--output FIFO` with nobody reading it: SIGTERM or Ctrl-C ends the wait with 128 + the
// signal, as it ends a run anywhere else, and nothing is left behind.
TEST(BatchSignals, AStopWhileWaitingForAFifosReaderEndsAsASignalDoes) {
  TempDir dir;
  testing::writefile(dir.file("stars.csv"), testing::mixedcatalogue(10));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
    SCOPED_TRACE(strsignal(signal));
    const auto before = snapshot(dir);
    const pid_t pid = testing::startbatch(dir, {"stars.csv", "--output", "fifo"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, signal);
    EXPECT_EQ(testing::waitbatch(pid), status);
    EXPECT_EQ(readfile(dir.file("batch.err")),
              "marivolt batch: --output fifo: interrupted while waiting for a reader\n");
    EXPECT_TRUE(snapshot(dir) == before);
  }
}

}  // namespace
}  // namespace marivolt
