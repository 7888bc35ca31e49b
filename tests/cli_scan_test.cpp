// `marivolt scan` through the built executable: what each option accepts and refuses, each
// output format read back independently, the exit statuses, and outputs that are complete
// or absent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "io/format.hpp"
#include "marivolt/outputs.hpp"
#include "support/cli_run.hpp"
#include "support/csv_reader.hpp"

namespace marivolt {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandRun;
using testing::CsvRow;
using testing::readcsv;
using testing::readfile;
using testing::runmarivolt;
using testing::ScratchFolder;
using Args = std::vector<std::string>;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The documented example.
const Args kSirius = {"scan", "--ly",    "8.7", "--vmag",      "-1.42",        "--type",
                      "A1",   "--class", "V",   "--chemistry", "schwarzschild"};

Args with(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

Args operator+(Args a, const Args& b) {
  return with(std::move(a), b);
}

// Sirius with one option replaced (or added), the rest as in kSirius.
Args sirius(const Args& replace) {
  Args args = {"scan"};
  const Args base = Args(kSirius.begin() + 1, kSirius.end());
  for (std::size_t i = 0; i + 1 < base.size(); i += 2) {
    bool replaced = false;
    for (std::size_t k = 0; k + 1 < replace.size(); k += 2) replaced |= replace[k] == base[i];
    if (!replaced) args.insert(args.end(), {base[i], base[i + 1]});
  }
  return with(args, replace);
}

// Sirius with these options left out.
Args without(std::initializer_list<const char*> names) {
  Args args = {"scan"};
  for (std::size_t i = 1; i + 1 < kSirius.size(); i += 2) {
    bool drop = false;
    for (const char* name : names) drop |= kSirius[i] == name;
    if (!drop) args.insert(args.end(), {kSirius[i], kSirius[i + 1]});
  }
  return args;
}

json parsejson(const CommandRun& run) {
  json value = json::parse(run.out, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << run.out;
  return value;
}

TEST(CliScan, UsageErrorsNameTheOptionAndValueAndWriteNothing) {
  const std::string fifty(50, 'n');
  struct Case {
    Args args;
    std::string message;  // standard error starts with it
  };
  const Case cases[] = {
      // numbers are one whole decimal number
      {sirius({"--ly", "far"}), "marivolt scan: --ly: far is not a number (one decimal number such as 8.7"},
      {sirius({"--ly", "8.7abc"}), "marivolt scan: --ly: 8.7abc is not"},
      {sirius({"--ly", "nan"}), "marivolt scan: --ly: nan is not"},
      {sirius({"--ly", "inf"}), "marivolt scan: --ly: inf is not"},
      {sirius({"--ly", "1e999"}), "marivolt scan: --ly: 1e999 is out of the range of numbers"},
      {sirius({"--vmag", "1e-400"}), "marivolt scan: --vmag: 1e-400 is out of the range of numbers"},
      {sirius({"--ly", ""}), "marivolt scan: --ly:  is not"},
      {sirius({"--ly", "+-8"}), "marivolt scan: --ly: +-8 is not"},
      {sirius({"--ly", "0x10"}), "marivolt scan: --ly: 0x10 is not"},
      {sirius({"--ly", " 8.7"}), "marivolt scan: --ly:  8.7 is not"},
      {sirius({"--vmag", "-1.42x"}), "marivolt scan: --vmag: -1.42x is not"},
      {sirius({"--range", "five"}), "marivolt scan: --range: five is not"},
      // values the engine refuses, in the option's terms
      {sirius({"--ly", "0"}), "marivolt scan: --ly: 0 "},
      {sirius({"--ly", "-8.7"}), "marivolt scan: --ly: -8.7 "},
      {without({"--ly"}) + Args{"--pc", "0"}, "marivolt scan: --pc: 0 "},
      {without({"--ly"}) + Args{"--parallax", "-0.379"}, "marivolt scan: --parallax: -0.379 "},
      {without({"--ly"}) + Args{"--parallax", "1e-320"}, "marivolt scan: --parallax: 1e-320 "},
      {without({"--ly"}) + Args{"--parallax-mas", "0"}, "marivolt scan: --parallax-mas: 0 "},
      {without({"--ly"}) + Args{"--au", "-1"}, "marivolt scan: --au: -1 "},
      {sirius({"--range", "7"}), "marivolt scan: --range: 7 "},
      {sirius({"--structure", "2"}), "marivolt scan: --structure: 2 is not one of 3, 1.5, 3.5"},
      {sirius({"--structure", "2.0"}), "marivolt scan: --structure: 2.0 is not one of 3, 1.5, 3.5"},
      {sirius({"--name", fifty}), "marivolt scan: --name: " + fifty + " "},
      {sirius({"--type", "Q1"}), "marivolt scan: --type: Q1 "},
      {sirius({"--type", "A11"}), "marivolt scan: --type: A11 "},
      {sirius({"--type", "A1x"}), "marivolt scan: --type: A1x "},
      {sirius({"--class", "VIII"}), "marivolt scan: --class: VIII "},
      {without({"--type", "--class"}) + Args{"--teff", "0"}, "marivolt scan: --teff: 0 "},
      {without({"--type", "--class"}) + Args{"--teff", "-5770"}, "marivolt scan: --teff: -5770 "},
      {sirius({"--chemistry", "3"}), "marivolt scan: --chemistry: 3 "},
      {sirius({"--chemistry", "solar"}), "marivolt scan: --chemistry: solar "},
      {without({"--chemistry"}) + Args{"--x", "1.2", "--y", "0", "--cno", "0"},
       "marivolt scan: --x: 1.2 "},
      {without({"--chemistry"}) + Args{"--x", "0.7", "--y", "-0.1", "--cno", "0"},
       "marivolt scan: --y: -0.1 "},
      {without({"--chemistry"}) + Args{"--x", "0.7", "--y", "0.28", "--cno", "-0.01"},
       "marivolt scan: --cno: -0.01 "},
      {without({"--chemistry"}) + Args{"--x", "0.7", "--y", "0.28", "--cno", "0.5"},
       "marivolt scan: --cno: 0.5 "},
      {without({"--chemistry"}) + Args{"--x", "0.7", "--y", "0.4", "--cno", "0"}, "marivolt scan: --"},
      // combinations
      {without({"--ly"}), "marivolt scan: a distance is required"},
      {sirius({"--pc", "2.67"}), "marivolt scan: --ly and --pc: give only one distance"},
      {without({"--vmag"}), "marivolt scan: --vmag is required"},
      {without({"--type", "--class"}), "marivolt scan: a temperature is required"},
      {sirius({"--teff", "9000"}), "marivolt scan: --teff and --type: give only one"},
      {without({"--type"}) + Args{"--teff", "9000"}, "marivolt scan: --class V: goes with --type"},
      {sirius({"--x", "0.7"}), "marivolt scan: --chemistry and --x/--y/--cno"},
      {without({"--chemistry"}) + Args{"--x", "0.7", "--y", "0.28"},
       "marivolt scan: a custom chemistry needs all of --x, --y and --cno; missing: --cno"},
      // the options themselves
      {sirius({"--format", "xml"}), "marivolt scan: --format: xml is not one of table, csv, json"},
      {with(kSirius, {"--ly", "8.7"}), "marivolt scan: --ly: given more than once"},
      {with(kSirius, {"--bogus", "1"}), "marivolt scan: --bogus: unknown option\n"},
      {with(kSirius, {"--vmg", "1"}), "marivolt scan: --vmg: unknown option; did you mean --vmag?\n"},
      {with(kSirius, {"--parallax-ms=0.3"}),
       "marivolt scan: --parallax-ms: unknown option; did you mean --parallax-mas?\n"},
      {with(kSirius, {"extra"}), "marivolt scan: The following argument was not expected: extra"},
      // CLI11 takes the next word as the value, here --output, and the value is refused
      {with(kSirius, {"--vmag"}), "marivolt scan: --vmag: --output is not a number"},
      {sirius({"--report", "out.txt"}), "marivolt scan: --report out.txt: is the same file as --output"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ScratchFolder folder;
    Args args = with(c.args, {"--output", "out.txt"});
    if (std::find(args.begin(), args.end(), "--report") == args.end())
      args = with(args, {"--report", "report.txt"});
    const CommandRun run = runmarivolt(args, "", folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(folder.names().empty());
  }
}

// The star as understood, through the JSON "star" object.
TEST(CliScan, EveryOptionGivesTheStarItNames) {
  struct Case {
    Args args;
    const char* key;
    json expected;
  };
  const Case cases[] = {
      {kSirius, "distance_ly", 8.7},
      {without({"--ly"}) + Args{"--ly=8.7"}, "distance_ly", 8.7},
      {sirius({"--ly", "+8.7"}), "distance_ly", 8.7},
      {sirius({"--ly", "87e-1"}), "distance_ly", 8.7},
      {sirius({"--ly", "0.87E+01"}), "distance_ly", 8.7},
      {without({"--ly"}) + Args{"--pc", "2"}, "distance_ly", 2 * 3.26},
      {{"scan", "--au", "1", "--vmag", "-26.74", "--type", "V0"}, "distance_ly", 1.581395349e-05},
      {kSirius, "range_percent", 5.0},
      {sirius({"--range", "10"}), "range_percent", 10.0},
      {sirius({"--range", "0.1"}), "range_percent", 0.1},
      {kSirius, "structure", 3.0},
      {sirius({"--structure", "1.5"}), "structure", 1.5},
      {sirius({"--structure", "3.5"}), "structure", 3.5},
      {kSirius, "name", "star"},
      {sirius({"--name", "Alpha CMa, A"}), "name", "Alpha CMa, A"},
      {sirius({"--name", std::string(49, 'n')}), "name", std::string(49, 'n')},
      {sirius({"--vmag", "-1.42"}), "vmag", -1.42},
      {kSirius, "type", "A1"},
      {sirius({"--type", "a1.5"}), "type", "A1.5"},
      {sirius({"--type", "G2"}), "teff_k", 5780.0},
      {kSirius, "class", "V"},
      {without({"--class"}), "class", "V"},
      {sirius({"--class", "ZAMS"}), "class", "ZAMS"},
      {sirius({"--class", "VII"}), "class", "VII"},
      {sirius({"--type", "K5", "--class", "III"}), "teff_k", 3780.0},
      {without({"--type", "--class"}) + Args{"--teff", "8190"}, "type", "A7"},
      {without({"--type", "--class"}) + Args{"--teff", "8190"}, "teff_k", 8190.0},
      {kSirius, "x", 0.75},
      {sirius({"--chemistry", "1"}), "x", 0.75},
      {sirius({"--chemistry", "Brask"}), "x", 0.63},
      {sirius({"--chemistry", "experimental"}), "y", 0.37},
      {without({"--chemistry"}), "x", 0.5976},
      {sirius({"--chemistry", "5"}), "z", 0.0199},
      {without({"--chemistry"}) + Args{"--x", "0.7", "--y", "0.28", "--cno", "0.01"}, "cno", 0.01},
      {without({"--chemistry"}) + Args{"--x", "0.7", "--y", "0.28", "--cno", "0.01"}, "z",
       1 - 0.7 - 0.28},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const CommandRun run = runmarivolt(with(c.args, {"--format", "json"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const json star = parsejson(run)["star"];
    if (c.expected.is_number())
      EXPECT_NEAR(star[c.key].get<double>(), c.expected.get<double>(),
                  1e-9 * std::abs(c.expected.get<double>()))
          << c.key;
    else
      EXPECT_EQ(star[c.key], c.expected) << c.key;
  }
}

TEST(CliScan, AnOptionWithoutItsValueIsAUsageError) {
  const CommandRun run = runmarivolt(with(kSirius, {"--vmag"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("marivolt scan: --vmag: needs a value\n")) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(CliScan, ParallaxInMilliArcSecondsIsTheSameDistance) {
  const json a =
      parsejson(runmarivolt(without({"--ly"}) + Args{"--parallax", "0.379", "--format", "json"}));
  const json b =
      parsejson(runmarivolt(without({"--ly"}) + Args{"--parallax-mas", "379", "--format", "json"}));
  EXPECT_NEAR(a["star"]["distance_ly"].get<double>(), 8.606503, 1e-6);
  EXPECT_NEAR(b["star"]["distance_ly"].get<double>(), a["star"]["distance_ly"].get<double>(),
              1e-12);
}

// The three formats of one scan carry the same values: CSV and JSON bit for bit, the table
// those values rounded to six digits.
TEST(CliScan, TableCsvAndJsonAgreeAndReadBack) {
  const Args star = sirius({"--range", "20"});
  const CommandRun table = runmarivolt(star);
  const CommandRun csv = runmarivolt(with(star, {"--format", "csv"}));
  const CommandRun js = runmarivolt(with(star, {"--format", "json"}));
  ASSERT_EQ(table.status, 0);
  ASSERT_EQ(csv.status, 0);
  ASSERT_EQ(js.status, 0);
  EXPECT_EQ(table.err + csv.err + js.err, "");

  bool ok = false;
  std::vector<CsvRow> rows = readcsv(csv.out, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(rows.size(), 21u);
  // The star's name comes first in every row; the step's columns follow.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_FALSE(rows[r].empty());
    EXPECT_EQ(rows[r].front(), r == 0 ? "name" : "star");
    rows[r].erase(rows[r].begin());
  }
  const auto& columns = step_columns();
  ASSERT_EQ(rows[0], CsvRow(columns.begin(), columns.end()));
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
            "name,step,distance_ly,luminosity_lsun,mass_msun,radius_rsun,central_temperature_k,"
            "central_density_kg_m3,nuclear_ratio,verdict,age_yr,core_lifetime_yr,white_dwarf,"
            "red_dwarf,red_giant");

  const json value = parsejson(js);
  EXPECT_EQ(value["status"], "ok");
  const json& steps = value["steps"];
  ASSERT_EQ(steps.size(), 20u);
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; (next = table.out.find('\n', at)) != std::string::npos;
       at = next + 1)
    lines.push_back(table.out.substr(at, next - at));

  for (std::size_t j = 0; j < 20; ++j) {
    SCOPED_TRACE("step " + std::to_string(j));
    const CsvRow& row = rows[j + 1];
    const json& step = steps[j];
    ASSERT_EQ(row.size(), columns.size());
    EXPECT_EQ(step.size(), columns.size());
    EXPECT_EQ(step["step"], j);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string key(columns[i]);
      const json& v = step[key];
      if (v.is_number_float()) {
        // Shortest round trip: the CSV text reads back as the JSON's double, and no digit is
        // missing or extra.
        const double d = v.get<double>();
        EXPECT_EQ(std::strtod(row[i].c_str(), nullptr), d) << key;
        EXPECT_EQ(row[i], shortest(d)) << key;
      } else if (v.is_boolean()) {
        EXPECT_EQ(row[i], v.get<bool>() ? "true" : "false") << key;
      } else if (v.is_string()) {
        EXPECT_EQ(row[i], v.get<std::string>()) << key;
      } else if (v.is_null()) {
        // No age where the verdict is NegAge: an empty cell, null, not 0.
        EXPECT_EQ(key, "age_yr");
        EXPECT_EQ(step["verdict"], "NegAge");
        EXPECT_EQ(row[i], "");
      } else if (!v.is_number_integer()) {
        ADD_FAILURE() << key << " is " << v.dump();
      }
    }
    if (step["verdict"] == "PosAge") {
      EXPECT_TRUE(step["age_yr"].is_number()) << j;
    }
    // The table row: step, distance, L, M, R, Tc, ratio, verdict, age (PosAge only), flags.
    std::string found;
    for (const std::string& line : lines) {
      std::istringstream words(line);
      std::string first;
      if (words >> first && first == std::to_string(j) &&
          has(line, format("%.6g", step["distance_ly"].get<double>())))
        found = line;
    }
    ASSERT_FALSE(found.empty());
    std::istringstream words(found);
    std::vector<std::string> cells;
    for (std::string w; words >> w;) cells.push_back(w);
    ASSERT_GE(cells.size(), 10u) << found;
    const char* keys[] = {"distance_ly", "luminosity_lsun",       "mass_msun",
                          "radius_rsun", "central_temperature_k", "nuclear_ratio"};
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(cells[k + 1], format("%.6g", step[keys[k]].get<double>())) << keys[k];
    EXPECT_EQ(cells[7], step["verdict"].get<std::string>());
    EXPECT_EQ(cells[8],
              step["verdict"] == "PosAge" ? format("%.6g", step["age_yr"].get<double>()) : "-");
  }

  const json& zams = value["zams"];
  EXPECT_EQ(zams["kind"], "crossing");
  EXPECT_EQ(zams["side"], "in");
  EXPECT_EQ(zams["in_range"], true);
  EXPECT_NEAR(zams["distance_ly"].get<double>(), 7.79, 0.005);
  EXPECT_TRUE(has(table.out, "\n" + zams["note"].get<std::string>() + "\n"));
  EXPECT_TRUE(has(table.out, "  distance   8.7 ly = 2.66871 pc, scanned +-20 % in 20 steps\n"));
  EXPECT_TRUE(has(table.out, "  star       type A1 V, Teff 10265 K\n"));
  EXPECT_TRUE(has(table.out, "  chemistry  schwarzschild: X 0.75, Y 0.23, Z 0.02, mu 0.594354"));

  // The star's keys in the documented order.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(js.out);
  std::vector<std::string> keys;
  for (const auto& item : ordered["star"].items()) keys.push_back(item.key());
  const auto& want = star_columns();
  EXPECT_EQ(keys, std::vector<std::string>(want.begin(), want.end()));
}

TEST(CliScan, TheDocumentedSiriusExample) {
  const CommandRun run = runmarivolt(with(kSirius, {"--format", "json"}));
  ASSERT_EQ(run.status, 0);
  const json zams = parsejson(run)["zams"];
  EXPECT_EQ(zams["note"], "ZAMS distance 7.79 ly (outside the scanned range, nearer)");
  EXPECT_EQ(zams["side"], "nearer");
  EXPECT_EQ(zams["in_range"], false);
  const CommandRun table = runmarivolt(kSirius);
  EXPECT_TRUE(table.out.ends_with("\nZAMS distance 7.79 ly (outside the scanned range, nearer)\n"))
      << table.out;
}

TEST(CliScan, ExitStatusesSayWhetherTheStarCouldBeModelled) {
  // Brighter than the limit at step 0: status 1, the explanation with the limit the scan
  // applies (10^7, not the dialogue's "Max = 10**6" block), no steps.
  const Args beacon = {"scan", "--ly", "1000", "--vmag", "-30", "--type", "B0", "--chemistry", "1"};
  for (const char* form : {"table", "csv", "json"}) {
    SCOPED_TRACE(form);
    ScratchFolder folder;
    const CommandRun run =
        runmarivolt(with(beacon, {"--format", form, "--output", "out", "--report", "rep.txt"}), "",
                    folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("marivolt scan: no model: at step 0 (1050 ly) L/Lsun = 1.51"))
        << run.err;
    EXPECT_FALSE(has(run.err, "10**6")) << run.err;
    EXPECT_FALSE(has(run.err, "EXIT MARIVOLT")) << run.err;
    // The explanation, then the warning that says the same in one line.
    EXPECT_TRUE(run.err.ends_with(" is above the limit of 1e+07 for a stable star\n"
                                  "marivolt scan: warning: luminosity_limit: "
                                  "The luminosity of 1.51e+18 Lsun at step 0 (1050 ly) is above "
                                  "the limit of 1e+07 Lsun for a stable star; the scan stopped "
                                  "there.\n"))
        << run.err;
    const std::string out = readfile(folder.path() / "out");
    const std::string report = readfile(folder.path() / "rep.txt");
    EXPECT_TRUE(report.starts_with("MARIVOLT Stellar Distance Scanner\n"));
    EXPECT_TRUE(has(report, "MARIVOLT Model=0:"));
    EXPECT_FALSE(has(report, "DEPTH SCAN SUMMARY"));
    if (std::string(form) == "json") {
      const json value = json::parse(out);
      EXPECT_EQ(value["status"], "luminosity_limit");
      EXPECT_TRUE(value["steps"].empty());
      EXPECT_EQ(value["zams"]["kind"], "limit");
      EXPECT_TRUE(value["zams"]["distance_ly"].is_null());
    } else if (std::string(form) == "csv") {
      EXPECT_EQ(readcsv(out).size(), 1u);  // the header only
    } else {
      EXPECT_TRUE(has(out, "No model: at step 0 (1050 ly) L/Lsun = ")) << out;
    }
  }

  // A model that is not finite: status 1, null values, never nan or inf.
  const Args absurd = {"scan", "--ly", "10", "--vmag", "1", "--teff", "1e300"};
  const CommandRun js = runmarivolt(with(absurd, {"--format", "json"}));
  EXPECT_EQ(js.status, 1);
  EXPECT_TRUE(js.err.starts_with("marivolt scan: model undefined: ")) << js.err;
  const json value = parsejson(js);
  EXPECT_EQ(value["status"], "model_undefined");
  ASSERT_EQ(value["steps"].size(), 20u);
  EXPECT_TRUE(value["steps"][0]["luminosity_lsun"].is_null());
  EXPECT_EQ(value["steps"][0]["step"], 0);
  const CommandRun csv = runmarivolt(with(absurd, {"--format", "csv"}));
  EXPECT_EQ(csv.status, 1);
  for (const std::string& text : {js.out, csv.out}) {
    EXPECT_FALSE(has(text, "nan"));
    EXPECT_FALSE(has(text, "inf"));
  }
  EXPECT_EQ(readcsv(csv.out)[1][3], "");

  // The giant fallback is a note, not an error.
  const CommandRun giant = runmarivolt({"scan", "--ly", "470", "--vmag", "1.64", "--type", "B2",
                                        "--class", "III", "--format", "csv"});
  EXPECT_EQ(giant.status, 0);
  EXPECT_TRUE(giant.err.starts_with("marivolt scan: note: ")) << giant.err;
  EXPECT_TRUE(has(giant.err, "B2")) << giant.err;
}

TEST(CliScan, OutputFilesAreCompleteOrAbsent) {
  {
    ScratchFolder folder;
    const CommandRun run = runmarivolt(
        with(kSirius, {"--format", "csv", "--output", "scan.csv", "--report", "report.txt"}), "",
        folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"report.txt", "scan.csv"}));
    EXPECT_EQ(readcsv(readfile(folder.path() / "scan.csv")).size(), 21u);
    EXPECT_TRUE(readfile(folder.path() / "report.txt").ends_with(" LY.\n"));
    // "-" is standard output, for the results or for the report when the results go to a file.
    const CommandRun dash = runmarivolt(with(kSirius, {"--format", "csv", "--output", "-"}));
    EXPECT_EQ(dash.out, readfile(folder.path() / "scan.csv"));
    const CommandRun report = runmarivolt(with(kSirius, {"--report", "-", "--output", "t.txt"}));
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.out, readfile(folder.path() / "report.txt"));
    const CommandRun both = runmarivolt(with(kSirius, {"--report", "-"}));
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(both.err.starts_with("marivolt scan: --report -: standard output carries the results"))
        << both.err;
    EXPECT_EQ(both.out, "");
  }
  struct Case {
    const char* what;
    Args extra;
    const char* message;
  };
  const Case cases[] = {
      {"a missing folder",
       {"--output", "missing/scan.csv"},
       "marivolt scan: --output missing/scan.csv: cannot write: No such file or directory\n"},
      {"a directory in the way",
       {"--output", "taken"},
       "marivolt scan: --output taken: cannot write: Is a directory\n"},
      {"a full disk",
       {"--output", "/dev/full"},
       "marivolt scan: --output /dev/full: cannot write: No space left on device\n"},
      {"a report that fails",
       {"--output", "old.csv", "--report", "/dev/full"},
       "marivolt scan: --report /dev/full: cannot write: No space left on device\n"},
      {"a report into a directory",
       {"--report", "taken", "--output", "old.csv"},
       "marivolt scan: --report taken: cannot write: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    fs::create_directory(folder.path() / "taken");
    std::ofstream(folder.path() / "old.csv") << "old\n";
    const CommandRun run = runmarivolt(with(kSirius, c.extra), "", folder.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    // Nothing new, nothing half-written: the old file is as it was.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"old.csv", "taken"}));
    EXPECT_EQ(readfile(folder.path() / "old.csv"), "old\n");
    EXPECT_TRUE(fs::is_directory(folder.path() / "taken"));
  }
}

// Runs the scan with standard output into a pipe whose reader has already gone.
CommandRun runintoclosedpipe(const Args& args, const fs::path& folder) {
  int ends[2];
  CommandRun run;
  if (::pipe(ends) != 0) return run;
  const fs::path err = folder / ".." / (folder.filename().string() + ".err");
  ::close(ends[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (e < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(ends[1], 1);
    ::dup2(e, 2);
    std::vector<std::string> words = {MARIVOLT_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  int raw = 0;
  if (::waitpid(child, &raw, 0) == child && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.err = readfile(err);
  fs::remove(err);
  return run;
}

TEST(CliScan, AClosedPipeEndsQuietly) {
  for (const char* form : {"table", "csv", "json"}) {
    SCOPED_TRACE(form);
    ScratchFolder folder;
    const CommandRun run =
        runintoclosedpipe(with(kSirius, {"--format", form, "--report", "r.txt"}), folder.path());
    EXPECT_EQ(run.status, 0);  // not killed by SIGPIPE, and no error
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"r.txt"});
  }
  // Standard output that fails otherwise is an error.
  ScratchFolder folder;
  const std::string command = "'" MARIVOLT_EXE
                              "' scan --ly 8.7 --vmag -1.42 --teff 9000 > /dev/full "
                              "2> '" +
                              (folder.path() / "err").string() + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 3);
  EXPECT_EQ(readfile(folder.path() / "err"),
            "marivolt scan: standard output: cannot write: No space left on device\n");
}

TEST(CliScan, HelpDocumentsEveryOptionColumnStatusAndExitStatus) {
  const CommandRun run = runmarivolt({"scan", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const char* options[] = {
      "--ly",        "--pc",   "--parallax", "--parallax-mas", "--au",     "--range",     "--name",
      "--structure", "--vmag", "--teff",     "--type",         "--class",  "--chemistry", "--x",
      "--y",         "--cno",  "--format",   "--output",       "--report", "--help"};
  for (const char* option : options) EXPECT_TRUE(has(run.out, std::string(option) + " ")) << option;
  for (std::string_view column : step_columns())
    EXPECT_TRUE(has(run.out, std::string(column))) << column;
  for (std::string_view key : star_columns()) EXPECT_TRUE(has(run.out, std::string(key))) << key;
  for (const char* word : {"ok;", "luminosity_limit", "model_undefined", "crossing", "jump", "none",
                           "limit", "nearer", "farther", "Exit status", "(ly)", "kg/m^3",
                           "(K)", "(yr)", "schwarzschild", "brask", "experimental", "clayton"})
    EXPECT_TRUE(has(run.out, word)) << word;
  for (int status = 0; status <= 3; ++status)
    EXPECT_TRUE(has(run.out, "\n  " + std::to_string(status) + "  ")) << status;
  // Lines fit a terminal.
  std::size_t longest = 0;
  for (std::size_t at = 0, next; (next = run.out.find('\n', at)) != std::string::npos;
       at = next + 1)
    longest = std::max(longest, next - at);
  EXPECT_LE(longest, 100u);
}

}  // namespace
}  // namespace marivolt
