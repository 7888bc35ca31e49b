// `marivolt batch` as a user runs it: the shipped catalogue row for row against the engine's
// scan of each star, the same output on 1 and 8 threads, JSON Lines with the same values,
// exit statuses, usage errors that write nothing, output files complete or absent, a closed
// pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "marivolt/marivolt.hpp"
#include "marivolt/outputs.hpp"
#include "support/batch_catalogues.hpp"
#include "support/batch_run.hpp"

namespace marivolt {
namespace {

using testing::BatchRun;
using testing::readcsv;
using testing::runbatch;
using testing::TempDir;

std::optional<double> number(const std::map<std::string, std::string>& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || it->second.empty()) return std::nullopt;
  return std::stod(it->second);
}

std::optional<std::string> text(const std::map<std::string, std::string>& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// The star of a row of data/stars.csv, given to the engine directly.
ScanResult enginescan(const std::map<std::string, std::string>& row) {
  StarRequest r;
  r.name = text(row, "name");
  r.ly = number(row, "ly");
  r.au = number(row, "au");
  r.vmag = number(row, "vmag");
  r.type = text(row, "type");
  r.cls = text(row, "class");
  const Result<BuiltStar> built = build_star(r);
  EXPECT_TRUE(built.ok()) << row.at("name");
  return scan(built->star);
}

TEST(BatchCommand, ShippedCatalogueGivesTheEngineScanOfEveryStar) {
  TempDir dir;
  const BatchRun run = runbatch(dir, {testing::starscsv()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> header;
  const testing::Table rows = readcsv(run.out, &header);
  const testing::Table input = readcsv(testing::readfile(testing::starscsv()));
  ASSERT_EQ(rows.size(), input.size());
  EXPECT_GE(rows.size(), 50u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.at("name"));
    for (const auto& [key, value] : input[i]) EXPECT_EQ(row.at(key), value) << key;
    EXPECT_EQ(row.at("status"), "ok");
    EXPECT_EQ(row.at("error"), "");
    const ScanResult result = enginescan(input[i]);
    ASSERT_EQ(result.steps.size(), 20u);
    // Shortest round-trip text: equal text is the same double.
    for (const auto& [key, cell] : step_outputs(result.steps[10]))
      if (key != "step") {
        EXPECT_EQ(row.at(std::string(key)), output_text(cell)) << key;
      }
    for (const auto& [key, cell] : star_outputs(result.star)) {
      const std::string k(key);
      if (k == "type" || k == "class") {
        EXPECT_EQ(row.at("star_" + k), output_text(cell)) << k;
      }
      if (k == "teff_k" || k == "z" || k == "mu" || k == "x" || k == "y" || k == "cno") {
        EXPECT_EQ(row.count(k) ? row.at(k) : row.at("star_" + k), output_text(cell)) << k;
      }
    }
    int posage = 0;
    for (const Step& s : result.steps) posage += s.positive_age();
    EXPECT_EQ(row.at("posage_steps"), std::to_string(posage));
    const Zams zams = find_zams(result);
    EXPECT_EQ(row.at("zams_distance_ly"), zams.distance_ly ? shortest(*zams.distance_ly) : "");
    EXPECT_EQ(row.at("zams_kind"), zams_kind_name(zams.kind));
    EXPECT_EQ(row.at("zams_side"), zams_side_name(zams.side));
    EXPECT_EQ(row.at("zams_in_range"), zams.in_range() ? "true" : "false");
  }
  // Not a terminal: no progress display; the engine's notes (the giants without a giant
  // temperature), each once, then one summary line.
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.err.substr(at, end - at));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("marivolt batch: " + std::to_string(rows.size()) + " rows, " +
                                   std::to_string(rows.size()) + " ok, 0 failed, ",
                               0),
            0u)
      << run.err;
  lines.pop_back();
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << run.err;
  for (const std::string& line : lines)
    EXPECT_TRUE(line.starts_with("marivolt batch: note: no giant temperature for type ")) << line;
}

// `marivolt scan --format json` of the same star: its step 10, its star and its ZAMS line.
TEST(BatchCommand, ShippedCatalogueAgreesWithMarivoltScan) {
  using Json = nlohmann::json;
  TempDir dir;
  const BatchRun run = runbatch(dir, {testing::starscsv(), "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Table input = readcsv(testing::readfile(testing::starscsv()));
  std::istringstream lines(run.out);
  std::string line;
  for (const auto& star : input) {
    ASSERT_TRUE(std::getline(lines, line));
    const Json row = Json::parse(line);
    std::vector<std::string> args = {"scan",          "--format", "json",          "--name",
                                     star.at("name"), "--vmag",   star.at("vmag"), "--type",
                                     star.at("type"), "--class",  star.at("class")};
    for (const char* d : {"ly", "au"})
      if (!star.at(d).empty()) args.insert(args.end(), {std::string("--") + d, star.at(d)});
    const BatchRun scanrun = testing::runmarivolt(dir, args);
    ASSERT_EQ(scanrun.status, 0) << star.at("name") << scanrun.err;
    const Json scan = Json::parse(scanrun.out);
    SCOPED_TRACE(star.at("name"));
    EXPECT_EQ(row["status"], scan["status"]);
    for (const auto& [key, value] : scan["steps"][10].items())
      if (key != "step") {
        EXPECT_EQ(row[key], value) << key;
      }
    for (const char* key : {"type", "class"})
      EXPECT_EQ(row[std::string("star_") + key], scan["star"][key]);
    for (const char* key : {"teff_k", "x", "y", "z", "mu", "cno"})
      EXPECT_EQ(row[key], scan["star"][key]) << key;
    int posage = 0;
    for (const Json& step : scan["steps"]) posage += step["verdict"] == "PosAge";
    EXPECT_EQ(row["posage_steps"], posage);
    EXPECT_EQ(row["zams_distance_ly"], scan["zams"]["distance_ly"]);
    EXPECT_EQ(row["zams_in_range"], scan["zams"]["in_range"]);
    EXPECT_EQ(row["zams_kind"], scan["zams"]["kind"]);
    EXPECT_EQ(row["zams_side"], scan["zams"]["side"]);
  }
}

TEST(BatchCommand, EightThreadsWriteWhatOneWritesInInputOrder) {
  TempDir dir;
  testing::writefile(dir.file("mixed.csv"), testing::mixedcatalogue(2000));
  for (const char* format : {"csv", "json"}) {
    const BatchRun one = runbatch(dir, {"mixed.csv", "--format", format, "--jobs", "1"});
    const BatchRun eight = runbatch(dir, {"mixed.csv", "--format", format, "--jobs", "8"});
    EXPECT_EQ(one.status, 1) << one.err;  // the mixed catalogue has bad rows
    EXPECT_EQ(eight.status, 1);
    EXPECT_EQ(one.out, eight.out) << format;
  }
  const testing::Table rows = readcsv(runbatch(dir, {"mixed.csv", "--jobs", "8"}).out);
  ASSERT_EQ(rows.size(), 2000u);
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].at("line"), std::to_string(i + 2));
}

TEST(BatchCommand, JsonLinesHoldTheValuesOfTheCsv) {
  TempDir dir;
  testing::writefile(dir.file("mixed.csv"), testing::mixedcatalogue(40));
  const BatchRun csv = runbatch(dir, {"mixed.csv"});
  const BatchRun json = runbatch(dir, {"mixed.csv", "--format", "json"});
  std::vector<std::string> header;
  const testing::Table rows = readcsv(csv.out, &header);
  std::istringstream lines(json.out);
  std::string line;
  std::size_t i = 0;
  std::set<std::string> statuses;
  for (; std::getline(lines, line); ++i) {
    ASSERT_LT(i, rows.size());
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) {
      keys.push_back(key);
      const std::string& cell = rows[i].at(key);
      if (value.is_null()) {
        EXPECT_EQ(cell, "") << key;
      } else if (value.is_boolean()) {
        EXPECT_EQ(cell, value.get<bool>() ? "true" : "false") << key;
      } else if (value.is_number()) {
        EXPECT_EQ(std::stod(cell), value.get<double>()) << key;
      } else {
        EXPECT_EQ(cell, value.get<std::string>()) << key;
      }
    }
    EXPECT_EQ(keys, header);
    statuses.insert(j["status"].get<std::string>());
  }
  EXPECT_EQ(i, rows.size());
  EXPECT_EQ(statuses, (std::set<std::string>{"ok", "error", "luminosity_limit"}));
}

TEST(BatchCommand, ExitStatusesAndUsageErrors) {
  TempDir dir;
  testing::writefile(dir.file("good.csv"), "name,ly,vmag,type\nSirius,8.7,-1.42,A1\n");
  testing::writefile(dir.file("bad.csv"), "name,ly,vmag,type\nSirius,8.7,-1.42,A1\nX,far,1,A1\n");
  testing::writefile(dir.file("limit.csv"), "ly,vmag,type,class\n1e6,-20,O5,I\n");
  testing::writefile(dir.file("nota.csv"), "name,vmag,type\nSirius,-1.42,A1\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;  // part of standard error
  };
  const Case cases[] = {
      {{"good.csv"}, 0, "1 rows, 1 ok, 0 failed"},
      {{"bad.csv"}, 1, "2 rows, 1 ok, 1 failed"},
      {{"limit.csv"}, 1, "1 rows, 0 ok, 1 failed"},
      {{"good.csv", "--quiet"}, 0, ""},
      {{}, 2, "FILE is required"},
      {{"nota.csv"}, 2, "nota.csv is not a catalogue: no distance column"},
      {{"missing.csv"}, 2, "cannot read missing.csv: No such file or directory"},
      {{"."}, 2, "cannot read"},
      {{"good.csv", "--format", "xml"}, 2, "--format"},
      {{"good.csv", "--jobs", "0"}, 2, "--jobs"},
      {{"good.csv", "--jobs", "many"}, 2, "--jobs"},
      {{"good.csv", "--resume"}, 2, "--resume: needs --output FILE"},
      {{"good.csv", "--colour"}, 2, "--colour"},
      {{"good.csv", "other.csv"}, 2, "other.csv"},
  };
  for (const Case& c : cases) {
    const BatchRun run = runbatch(dir, c.args);
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    EXPECT_EQ(run.status, c.status) << args << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << args << run.err;
    if (c.status == 2) {
      EXPECT_EQ(run.out, "") << args;
    }
    if (std::string(c.err).empty()) {
      EXPECT_EQ(run.err, "") << args;
    }
  }
  const BatchRun help = runbatch(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word :
       {"--output", "--format", "--jobs", "--resume", "--quiet", "zams_side",
        "central_density_kg_m3 (kg/m^3)", "luminosity_limit", "model_undefined", "130"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST(BatchCommand, ReadsStandardInputAndWritesAFileCompleteOrNotAtAll) {
  TempDir dir;
  const std::string catalogue = "name,ly,vmag,type\r\nSirius,8.7,-1.42,A1\r\nVega,25,0.03,A0\r\n";
  const BatchRun piped = runbatch(dir, {"-"}, catalogue);
  EXPECT_EQ(piped.status, 0);
  ASSERT_EQ(readcsv(piped.out).size(), 2u);

  const BatchRun tofile = runbatch(dir, {"-", "--output", "rows.csv"}, catalogue);
  EXPECT_EQ(tofile.status, 0) << tofile.err;
  EXPECT_EQ(tofile.out, "");
  EXPECT_EQ(testing::readfile(dir.file("rows.csv")), piped.out);
  EXPECT_FALSE(testing::exists(dir.file("rows.csv.partial")));

  // Not a catalogue: no output file, no partial file.
  const BatchRun nota = runbatch(dir, {"-", "--output", "none.csv"}, "name,vmag\nx,1\n");
  EXPECT_EQ(nota.status, 2);
  EXPECT_FALSE(testing::exists(dir.file("none.csv")));
  EXPECT_FALSE(testing::exists(dir.file("none.csv.partial")));

  // Output that cannot be written: status 3, the file named.
  const BatchRun nodir = runbatch(dir, {"-", "--output", "no/such/dir.csv"}, catalogue);
  EXPECT_EQ(nodir.status, 3);
  EXPECT_NE(nodir.err.find("no/such/dir.csv.partial"), std::string::npos) << nodir.err;
  const BatchRun full = runbatch(dir, {"-", "--output", "-"}, catalogue);
  EXPECT_EQ(full.status, 0);
  // A device is written straight to, never replaced by a renamed file.
  struct stat before {};
  if (stat("/dev/full", &before) == 0 && S_ISCHR(before.st_mode)) {
    const BatchRun devfull = runbatch(dir, {"-", "--output", "/dev/full"}, catalogue);
    EXPECT_EQ(devfull.status, 3) << devfull.err;
    EXPECT_NE(devfull.err.find(
                  "marivolt batch: --output /dev/full: cannot write: No space left on device"),
              std::string::npos)
        << devfull.err;
    struct stat after {};
    EXPECT_TRUE(stat("/dev/full", &after) == 0 && S_ISCHR(after.st_mode));
    EXPECT_FALSE(testing::exists("/dev/full.partial"));
  }
  const BatchRun devnull = runbatch(dir, {"-", "--output", "/dev/null"}, catalogue);
  EXPECT_EQ(devnull.status, 0) << devnull.err;

  // A partial file of an earlier run is not overwritten without --resume.
  testing::writefile(dir.file("kept.csv.partial"), "earlier rows\n");
  const BatchRun kept = runbatch(dir, {"-", "--output", "kept.csv"}, catalogue);
  EXPECT_EQ(kept.status, 2);
  EXPECT_NE(kept.err.find("kept.csv.partial exists"), std::string::npos) << kept.err;
  EXPECT_EQ(testing::readfile(dir.file("kept.csv.partial")), "earlier rows\n");
}

TEST(BatchCommand, AClosedPipeEndsQuietly) {
  TempDir dir;
  // Far more output than a pipe and head's reads hold, however fast the rows come: the run
  // must meet the closed pipe, not finish first. Every row models, so the status is 0 however
  // many rows were written before the pipe closed (a failed row written before it makes it 1).
  std::string rows = "name,ly,vmag,type\n";
  for (int i = 0; i < 5000; ++i) rows += "Sirius " + std::to_string(i) + ",8.7,-1.42,A1\n";
  testing::writefile(dir.file("mixed.csv"), rows);
  testing::writefile(dir.file("pipe.sh"),
                     "cd '" + dir.path() +
                         "' && '" MARIVOLT_EXE
                         "' batch mixed.csv --jobs 2 2> err.txt | head -c 100 > /dev/null\n"
                         "exit ${PIPESTATUS[0]}\n");
  const int raw = std::system(("bash '" + dir.file("pipe.sh") + "'").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(testing::readfile(dir.file("err.txt")), "");
}

TEST(BatchCommand, ProgressOnATerminalAtMostTenTimesASecondThenCleared) {
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  TempDir dir;
  testing::writefile(dir.file("mixed.csv"), testing::mixedcatalogue(2000, false));
  // script(1) gives the run a terminal; standard output goes to a file.
  testing::writefile(dir.file("tty.sh"),
                     "cd '" + dir.path() +
                         "' && script -qec \"'" MARIVOLT_EXE
                         "' batch mixed.csv --jobs 1 > rows.csv\" tty.txt < /dev/null "
                         "> /dev/null\n");
  const int raw = std::system(("bash '" + dir.file("tty.sh") + "'").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  const std::string tty = testing::readfile(dir.file("tty.txt"));
  if (tty.find("marivolt batch") == std::string::npos && WEXITSTATUS(raw) != 1)
    GTEST_SKIP() << "script(1) could not give the run a terminal: " << tty;
  EXPECT_EQ(WEXITSTATUS(raw), 1);  // the catalogue has luminosity-limit rows
  EXPECT_EQ(readcsv(testing::readfile(dir.file("rows.csv"))).size(), 2000u);
  const std::size_t summary = tty.find("marivolt batch: 2000 rows, ");
  ASSERT_NE(summary, std::string::npos) << tty;
  EXPECT_EQ(tty.compare(summary - 4, 4, "\r\033[K"), 0) << "cleared before the summary";
  const std::size_t draws = static_cast<std::size_t>(std::count(
                                tty.begin(), tty.begin() + static_cast<long>(summary), '\r')) -
                            1;
  EXPECT_GE(draws, 1u);
  EXPECT_NE(tty.find(" rows/s, "), std::string::npos) << tty;
  EXPECT_NE(tty.find(" left\033[K"), std::string::npos) << tty;
  const std::size_t end = tty.find(" s", summary);
  const double seconds = std::stod(tty.substr(tty.rfind(", ", end) + 2));
  EXPECT_LE(static_cast<double>(draws), 10 * seconds + 1) << draws << " draws in " << seconds;
  // --quiet on a terminal: nothing at all.
  testing::writefile(dir.file("quiet.sh"),
                     "cd '" + dir.path() +
                         "' && script -qec \"'" MARIVOLT_EXE
                         "' batch mixed.csv --quiet > rows.csv\" quiet.txt < /dev/null "
                         "> /dev/null\n");
  std::system(("bash '" + dir.file("quiet.sh") + "'").c_str());
  const std::string quiet = testing::readfile(dir.file("quiet.txt"));
  EXPECT_EQ(quiet.find("rows/s"), std::string::npos) << quiet;
  EXPECT_EQ(quiet.find("marivolt batch:"), std::string::npos) << quiet;
}

}  // namespace
}  // namespace marivolt
