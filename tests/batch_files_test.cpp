// `marivolt batch FILE...` and `--shard I/N`: several files into one output with a file column,
// their rows numbered through all of them (the draws keyed by that number); N shards whose
// outputs, concatenated with the later headers dropped, are byte for byte the single run's, also
// after a shard was killed and resumed; the refusals of files and shards that do not fit.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_catalogues.hpp"
#include "support/batch_run.hpp"

namespace marivolt {
namespace {

using testing::BatchRun;
using testing::readcsv;
using testing::readfile;
using testing::runbatch;
using testing::TempDir;
using testing::writefile;

// Stars with and without error cells, a bad row now and then; `tag` names them apart.
std::string errorfile(int rows, const std::string& tag) {
  std::string text = "name,ly,vmag,type,ly_error,vmag_error\n";
  const char* types[] = {"A1", "G2", "K5", "F0", "B8", "M2", "Q9"};
  for (int i = 0; i < rows; ++i)
    text += tag + std::to_string(i) + "," + std::to_string(3 + i % 70) + "." +
            std::to_string(i % 10) + "," + std::to_string(i % 9 - 1) + ".5," + types[i % 7] +
            (i % 3 == 0 ? ",,\n" : ",0.3,0.01\n");
  return text;
}

// The shards' outputs as one: the first whole, the later ones without their header (CSV).
std::string concatenated(const std::vector<std::string>& parts, bool csv) {
  std::string all;
  for (std::size_t i = 0; i < parts.size(); ++i)
    all += csv && i > 0 ? parts[i].substr(parts[i].find('\n') + 1) : parts[i];
  return all;
}

TEST(BatchFiles, SeveralFilesGoInOrderIntoOneOutputWithTheirFileAndLine) {
  TempDir dir;
  writefile(dir.file("a.csv"), "name,ly,vmag,type,file\nSirius,8.7,-1.42,A1,x\nBad,far,1,A1,y\n");
  writefile(dir.file("b.csv"), "name,ly,vmag,type,file\r\n\r\nVega,25,0.03,A0,z\r\n");
  const BatchRun both = runbatch(dir, {"a.csv", "b.csv", "--quiet"});
  EXPECT_EQ(both.status, 1) << both.err;  // the bad row
  std::vector<std::string> header;
  const testing::Table rows = readcsv(both.out, &header);
  ASSERT_EQ(rows.size(), 3u);
  // The input's own `file` column keeps its cells under another name.
  ASSERT_GE(header.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 8),
            (std::vector<std::string>{"name", "ly", "vmag", "type", "input_file", "file", "line",
                                      "status"}));
  const char* expected[][4] = {{"a.csv", "2", "ok", "x"}, {"a.csv", "3", "error", "y"},
                               {"b.csv", "3", "ok", "z"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("file"), expected[i][0]) << i;
    EXPECT_EQ(rows[i].at("line"), expected[i][1]) << i;
    EXPECT_EQ(rows[i].at("status"), expected[i][2]) << i;
    EXPECT_EQ(rows[i].at("input_file"), expected[i][3]) << i;
  }
  // Each row's computed cells are those of its file run alone (no error columns: no draws).
  const testing::Table alone = readcsv(runbatch(dir, {"b.csv", "--quiet"}).out);
  for (const auto& [key, value] : alone.at(0))
    if (key != "input_file" && key != "file") {
      EXPECT_EQ(rows[2].at(key), value) << key;
    }
  // One file: no file column, as always.
  std::vector<std::string> one;
  readcsv(runbatch(dir, {"a.csv", "--quiet"}).out, &one);
  EXPECT_EQ(one[4], "file");
  EXPECT_EQ(one[5], "line");
  // JSON Lines has the key too.
  const BatchRun json = runbatch(dir, {"a.csv", "b.csv", "--quiet", "--format", "json"});
  EXPECT_NE(json.out.find("\"input_file\":\"z\",\"file\":\"b.csv\",\"line\":3,"),
            std::string::npos)
      << json.out;
}

// The draws of a row are keyed by its number through all the files: a file read second gives
// other digits than the same file read alone, the same as the rows at those places of one file.
TEST(BatchFiles, RowsAreNumberedThroughAllTheFilesForTheDraws) {
  TempDir dir;
  const std::string a = errorfile(5, "a"), b = errorfile(4, "b");
  writefile(dir.file("a.csv"), a);
  writefile(dir.file("b.csv"), b);
  writefile(dir.file("ab.csv"), a + b.substr(b.find('\n') + 1));
  const testing::Table two =
      readcsv(runbatch(dir, {"a.csv", "b.csv", "--samples", "30", "--quiet"}).out);
  const testing::Table one = readcsv(runbatch(dir, {"ab.csv", "--samples", "30", "--quiet"}).out);
  const testing::Table balone = readcsv(runbatch(dir, {"b.csv", "--samples", "30", "--quiet"}).out);
  ASSERT_EQ(two.size(), 9u);
  ASSERT_EQ(one.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i)
    EXPECT_EQ(two[i].at("luminosity_lsun_q84"), one[i].at("luminosity_lsun_q84")) << i;
  ASSERT_FALSE(two[6].at("luminosity_lsun_q84").empty());
  EXPECT_NE(two[6].at("luminosity_lsun_q84"), balone[1].at("luminosity_lsun_q84"));
}

TEST(BatchFiles, ShardsConcatenateToTheSingleRunByteForByte) {
  TempDir dir;
  const std::vector<std::string> files = {"a.csv", "b.csv", "c.csv", "d.csv"};
  const int sizes[] = {23, 1, 40, 9};
  for (std::size_t k = 0; k < files.size(); ++k)
    writefile(dir.file(files[k]), errorfile(sizes[k], std::string(1, static_cast<char>('a' + k))));
  for (const char* format : {"csv", "json"}) {
    std::vector<std::string> args = files;
    args.insert(args.end(), {"--samples", "20", "--quiet", "--format", format, "-o", "whole"});
    ASSERT_EQ(runbatch(dir, args).status, 1);
    const std::string whole = readfile(dir.file("whole"));
    for (const int n : {1, 3, 7}) {
      std::vector<std::string> parts;
      for (int i = 1; i <= n; ++i) {
        std::vector<std::string> shard = files;
        shard.insert(shard.end(), {"--samples", "20", "--quiet", "--format", format, "--shard",
                                   std::to_string(i) + "/" + std::to_string(n), "-o", "part"});
        const BatchRun run = runbatch(dir, shard);
        EXPECT_LE(run.status, 1) << run.err;
        parts.push_back(readfile(dir.file("part")));
      }
      EXPECT_TRUE(concatenated(parts, format == std::string("csv")) == whole)
          << format << ", " << n << " shards";
      // 73 rows in parts of 10 or 11 rows (7 shards), 24 or 25 (3).
      for (const std::string& part : parts) {
        const long lines = static_cast<long>(std::count(part.begin(), part.end(), '\n'));
        const long rows = lines - (format == std::string("csv") ? 1 : 0);
        EXPECT_TRUE(rows == 73 / n || rows == 73 / n + 1) << rows << " of " << n;
      }
    }
  }
  // More shards than rows: the empty ones hold the header alone.
  std::vector<std::string> parts;
  for (int i = 1; i <= 5; ++i)
    parts.push_back(runbatch(dir, {"b.csv", "--samples", "20", "--quiet", "--shard",
                                   std::to_string(i) + "/5"})
                        .out);
  EXPECT_EQ(concatenated(parts, true), runbatch(dir, {"b.csv", "--samples", "20", "--quiet"}).out);
  EXPECT_EQ(std::count(parts[0].begin(), parts[0].end(), '\n'), 1);
}

// A shard of a job array killed (a node lost) and run again with --resume gives its part, and the
// parts still make the single run; a resume with another --shard is refused, naming it.
TEST(BatchFiles, AShardKilledAndResumedStillMakesTheSingleRun) {
  TempDir dir;
  const std::string all = testing::mixedcatalogue(3000);
  const std::string header = all.substr(0, all.find('\n') + 1);
  std::vector<std::string> files;
  std::size_t at = header.size();
  for (int k = 0; k < 3; ++k) {
    std::size_t end = at;
    for (int i = 0; i < 1000; ++i) end = all.find('\n', end) + 1;
    files.push_back("part" + std::to_string(k) + ".csv");
    writefile(dir.file(files.back()), header + all.substr(at, end - at));
    at = end;
  }
  std::vector<std::string> args = files;
  args.insert(args.end(), {"--quiet", "--jobs", "2", "-o", "whole.csv"});
  ASSERT_EQ(runbatch(dir, args).status, 1);
  const std::string whole = readfile(dir.file("whole.csv"));
  std::vector<std::string> parts;
  for (int i = 1; i <= 3; ++i) {
    std::vector<std::string> shard = files;
    const std::string out = "shard" + std::to_string(i) + ".csv";
    shard.insert(shard.end(), {"--quiet", "--jobs", "2", "--shard", std::to_string(i) + "/3", "-o", out});
    if (i == 2) {
      const pid_t pid = testing::startbatch(dir, shard);
      const std::string partial = dir.file(out + ".partial");
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      auto rows = [&] {
        const std::string text = readfile(partial);
        return std::count(text.begin(), text.end(), '\n');
      };
      while (rows() < 300 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      kill(pid, SIGKILL);
      EXPECT_EQ(testing::waitbatch(pid), 128 + SIGKILL);
      ASSERT_TRUE(testing::exists(partial));
      // Another part of the same run cannot continue this one's rows.
      std::vector<std::string> other = shard;
      *std::find(other.begin(), other.end(), "2/3") = "1/3";
      other.push_back("--resume");
      const std::string before = readfile(partial);
      const BatchRun refused = runbatch(dir, other);
      EXPECT_EQ(refused.status, 2);
      EXPECT_NE(refused.err.find("--shard: " + out +
                                 ".partial was begun with --shard 2/3, and this run has 1/3"),
                std::string::npos)
          << refused.err;
      EXPECT_EQ(readfile(partial), before);
      shard.push_back("--resume");
    }
    const BatchRun run = runbatch(dir, shard);
    EXPECT_EQ(run.status, 1) << run.err;
    parts.push_back(readfile(dir.file(out)));
  }
  EXPECT_TRUE(concatenated(parts, true) == whole);
}

TEST(BatchFiles, FilesAndShardsThatDoNotFitAreRefusedBeforeAnyRow) {
  TempDir dir;
  writefile(dir.file("a.csv"), "name,ly,vmag,type\nSirius,8.7,-1.42,A1\n");
  writefile(dir.file("b.csv"), "name,pc,vmag,type\nSirius,2.67,-1.42,A1\n");
  writefile(dir.file("c.csv"), "not a catalogue\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"a.csv", "b.csv"},
       "b.csv: its columns (name,pc,vmag,type) are not those of a.csv (name,ly,vmag,type): the "
       "files of one run share one header"},
      {{"a.csv", "c.csv"}, "c.csv: its columns (not a catalogue) are not those of a.csv"},
      {{"a.csv", "missing.csv"}, "cannot read missing.csv: No such file or directory"},
      {{"a.csv", "-"}, "FILE: - (standard input) cannot be one of several files; give it alone"},
      {{"-", "--shard", "1/2"}, "--shard: needs catalogue files"},
      {{"a.csv", "--shard", "0/3"}, "--shard: 0/3 is not I/N, whole numbers with 1 <= I <= N"},
      {{"a.csv", "--shard", "4/3"}, "--shard: 4/3 is not I/N"},
      {{"a.csv", "--shard", "2"}, "--shard: 2 is not I/N"},
      {{"a.csv", "--shard", "+1/2"}, "--shard: +1/2 is not I/N"},
      {{"a.csv", "a.csv", "-o", "a.csv"}, "--output a.csv: is the input catalogue"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", "rows.csv"});
    if (std::count(c.args.begin(), c.args.end(), "-o") != 0) args.resize(args.size() - 2);
    const BatchRun run = runbatch(dir, args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(testing::exists(dir.file("rows.csv")));
    EXPECT_FALSE(testing::exists(dir.file("rows.csv.partial")));
  }
}

}  // namespace
}  // namespace marivolt
