// `marivolt scan` with measurement errors through the built executable: the JSON summary, the
// summary CSV and the draws CSV agree with one another and with percentiles recomputed from
// the draws; the same seed gives the same bytes, another seed other draws; the table gains
// its block; refusals name the option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_run.hpp"
#include "support/csv_reader.hpp"

namespace marivolt {
namespace {

using json = nlohmann::ordered_json;
using testing::CommandRun;
using testing::CsvRow;
using testing::readcsv;
using testing::readfile;
using testing::runmarivolt;
using testing::ScratchFolder;
using Args = std::vector<std::string>;

// No --seed is given, so runs on these arguments alone report the default seed 1, and the 200
// samples are the count that the JSON, draws, table and plot checks below expect.
const Args kSirius = {"scan", "--parallax-mas", "379.21", "--parallax-mas-error",
                      "1.58", "--vmag",         "-1.46",  "--vmag-error",
                      "0.01", "--teff",         "9940",   "--teff-error",
                      "130",  "--samples",      "200"};

// Takes args by value, so the append changes a copy and kSirius stays the same for the next test.
Args with(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Type 7: linear between the order statistics at (n - 1) p.
double type7(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  // p is in percent and v must hold at least one value. For 200 values and p = 16, h = 199 * 16 /
  // 100 = 31.84, so the result lies 0.84 of the way from v[31] to v[32] in sorted order.
  const double h = (v.size() - 1) * p / 100;
  const std::size_t lo = static_cast<std::size_t>(h);
  // At p = 100, or with a single value, there is no upper neighbour to interpolate towards, so the
  // largest value is the answer.
  if (lo + 1 >= v.size()) return v.back();
  return v[lo] + (h - lo) * (v[lo + 1] - v[lo]);
}

// Looks the column up by its header name, so the draws check does not depend on the order of the
// columns.
std::size_t columnof(const CsvRow& header, const std::string& name) {
  const auto it = std::find(header.begin(), header.end(), name);
  EXPECT_NE(it, header.end()) << name;
  return static_cast<std::size_t>(it - header.begin());
}

TEST(CliUncertainty, JsonSummaryCsvAndDrawsAgree) {
  ScratchFolder folder;
  // The two CSV names are relative and are read back from the scratch folder below, so the run has
  // to work inside that folder. One run writes all three outputs, which therefore describe the
  // same draws.
  const CommandRun run =
      runmarivolt(with(kSirius, {"--format", "json", "--uncertainty", "u.csv", "--draws", "d.csv"}),
                  "", folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const json doc = json::parse(run.out);
  // ordered_json keeps the keys in document order, so the comparison pins their order as well as
  // their names.
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"star", "steps", "zams", "uncertainty", "status", "warnings"}));
  const json& u = doc["uncertainty"];
  EXPECT_EQ(u["samples"], 200);
  EXPECT_EQ(u["seed"], 1);
  EXPECT_EQ(u["dropped"], 0);
  for (const char* q : {"distance_ly", "luminosity_lsun", "mass_msun", "radius_rsun",
                        "central_temperature_k", "central_density_kg_m3", "nuclear_ratio", "age_yr",
                        "zams_distance_ly", "distance_parallax_mas", "zams_distance_parallax_mas"})
    EXPECT_TRUE(u["quantities"].contains(q)) << q;

  // The draws file: 200 rows, and the JSON's percentiles are theirs.
  const std::vector<CsvRow> draws = readcsv(readfile(folder.path() / "d.csv"));
  // One header row plus 200 draws; this matches the dropped count of 0 above. It is an ASSERT
  // because front() and the percentiles below need the rows to be there.
  ASSERT_EQ(draws.size(), 201u);
  const CsvRow& header = draws.front();
  EXPECT_EQ(header[0], "draw");
  for (const char* q : {"luminosity_lsun", "zams_distance_ly", "distance_parallax_mas"}) {
    std::vector<double> values;
    for (std::size_t i = 1; i < draws.size(); ++i)
      values.push_back(std::stod(draws[i][columnof(header, q)]));
    const json& s = u["quantities"][q];
    // EXPECT_DOUBLE_EQ allows only 4 units in the last place, so the draws file must carry enough
    // digits for its values to be read back almost exactly. A file rounded to a few decimals would
    // fail here.
    EXPECT_DOUBLE_EQ(s["q16"].get<double>(), type7(values, 16)) << q;
    EXPECT_DOUBLE_EQ(s["q50"].get<double>(), type7(values, 50)) << q;
    EXPECT_DOUBLE_EQ(s["q97_5"].get<double>(), type7(values, 97.5)) << q;
  }
  // The parallax draws are normal around the given parallax: about 1.58 mas of spread.
  EXPECT_NEAR(u["quantities"]["distance_parallax_mas"]["std"].get<double>(), 1.58, 0.25);

  // The summary CSV carries the JSON's numbers, as written.
  const std::vector<CsvRow> summary = readcsv(readfile(folder.path() / "u.csv"));
  ASSERT_EQ(summary.front(),
            (CsvRow{"quantity", "q02_5", "q16", "q50", "q84", "q97_5", "mean", "std"}));
  ASSERT_EQ(summary.size(), 1 + u["quantities"].size());
  for (std::size_t i = 1; i < summary.size(); ++i) {
    const json& s = u["quantities"][summary[i][0]];
    // Column 0 holds the quantity's name, which picks the JSON object; each further header cell is
    // the key within it. The comparison is on text, not on parsed numbers, and a JSON null must
    // appear as an empty cell.
    for (std::size_t c = 1; c < summary[i].size(); ++c)
      EXPECT_EQ(summary[i][c], s[summary.front()[c]].is_null() ? "" : s[summary.front()[c]].dump())
          << summary[i][0];
  }
}

TEST(CliUncertainty, SeedsAndRepeatedRuns) {
  const CommandRun a = runmarivolt(with(kSirius, {"--format", "json"}));
  const CommandRun b = runmarivolt(with(kSirius, {"--format", "json"}));
  const CommandRun c = runmarivolt(with(kSirius, {"--format", "json", "--seed", "2"}));
  ASSERT_EQ(a.status, 0) << a.err;
  // Whole outputs are compared, so anything that varies between runs, such as a time stamp, would
  // break this as surely as a different draw.
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);
  EXPECT_EQ(json::parse(c.out)["uncertainty"]["seed"], 2);
  // Without errors the output is what it always was.
  const CommandRun plain =
      runmarivolt({"scan", "--ly", "8.6", "--vmag", "-1.46", "--teff", "9940", "--format", "json"});
  EXPECT_FALSE(json::parse(plain.out).contains("uncertainty"));
}

TEST(CliUncertainty, TableBlock) {
  const CommandRun run = runmarivolt(kSirius);
  ASSERT_EQ(run.status, 0) << run.err;
  // The leading newline pins the block's heading to the start of a line. The spaces around the
  // names below keep a longer name from matching.
  EXPECT_NE(run.out.find("\nwith errors: 200 draws, seed 1; 0 dropped"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  zams_distance_ly "), std::string::npos);
  EXPECT_NE(run.out.find("  ZAMS distance "), std::string::npos);
  EXPECT_NE(run.out.find("past the ZAMS (Lnuc/Lobs >= 1): "), std::string::npos);
}

TEST(CliUncertainty, PlotShadesTheBands) {
  ScratchFolder folder;
  const CommandRun run =
      runmarivolt(with(kSirius, {"--range", "20", "--plot", "p.svg", "--output", "/dev/null"}), "",
                  folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = readfile(folder.path() / "p.svg");
  auto count = [&svg](const std::string& part) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping hits would count too; the
    // parts looked for here cannot overlap themselves.
    for (std::size_t at = svg.find(part); at != std::string::npos; at = svg.find(part, at + 1)) ++n;
    return n;
  };
  // The bands are recognised by their opacity value alone. Another element drawn with 0.18 would
  // change this count, and a new band opacity has to be changed here and in the check without
  // errors at the end.
  EXPECT_EQ(count("opacity=\"0.18\""), 2u)
      << "a band for the distance and one for the ZAMS distance";
  EXPECT_EQ(count("With errors (200 draws): distance 16-84 %: "), 1u);
  EXPECT_EQ(count("ZAMS distance 16-84 %: "), 1u);
  // The draws' histograms: the distance panel with both series, the luminosity panel.
  const CommandRun hist = runmarivolt(
      with(kSirius, {"--plot-draws", "h.svg", "--output", "/dev/null"}), "", folder.path());
  ASSERT_EQ(hist.status, 0) << hist.err;
  const std::string h = readfile(folder.path() / "h.svg");
  for (const char* part : {"drawn distance (200)", "ZAMS distance (200)", "L/Lsun (200)",
                           "distance (light-years)", "luminosity (L/Lsun)"})
    EXPECT_NE(h.find(part), std::string::npos) << part;
  const CommandRun bad = runmarivolt(with(kSirius, {"--plot-draws", "h.gif"}), "", folder.path());
  EXPECT_EQ(bad.status, 2);
  const CommandRun plain =
      runmarivolt({"scan", "--ly", "8.6", "--vmag", "-1.46", "--teff", "9940", "--plot", "q.svg"},
                  "", folder.path());
  // The counterpart of the count of 2 above: the same star given without errors must draw no band.
  EXPECT_EQ(readfile(folder.path() / "q.svg").find("opacity=\"0.18\""), std::string::npos);
}

TEST(CliUncertainty, RefusalsNameTheOption) {
  // The distance is given with --ly, which is what makes --pc-error a mismatch in the first case,
  // while --ly-error is accepted and lets the --samples and --seed cases reach their own checks.
  const Args star = {"scan", "--ly", "8.6", "--vmag", "-1.46", "--teff", "9940"};
  struct Case {
    Args more;
    // Searched for as a part of the error output, so a message may be cut short here, as
    // "--vmag-error: nan" is.
    const char* message;
  };
  // The upper seed limit is 2^53. The next integer, 9007199254740993, has no double of its own and
  // rounds to 2^53, so a range check made only after conversion to double would let it through.
  const Case cases[] = {
      {{"--pc-error", "0.1"},
       "--pc-error 0.1: goes with --pc, but the distance is given with --ly"},
      {{"--ly-error", "-0.1"}, "--ly-error: -0.1 is not a finite error >= 0"},
      {{"--vmag-error", "nan"}, "--vmag-error: nan"},
      {{"--ly-error", "0.1", "--samples", "5"},
       "--samples: 5 is not a whole number from 10 to 1000000"},
      {{"--ly-error", "0.1", "--samples", "2e6"},
       "--samples: 2e6 is not a whole number from 10 to 1000000"},
      {{"--ly-error", "0.1", "--seed", "1.5"},
       "--seed: 1.5 is not a whole number from 0 to 9007199254740992"},
      {{"--ly-error", "0.1", "--seed", "9007199254740993"},
       "--seed: 9007199254740993 is not a whole number from 0 to 9007199254740992"},
      {{"--samples", "100"}, "--samples 100: needs an error"},
      {{"--seed", "3"}, "--seed 3: needs an error"},
      {{"--draws", "d.csv"}, "--draws d.csv: needs an error"},
      {{"--plot-draws", "h.svg"}, "--plot-draws h.svg: needs an error"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that a file found in it can only come from that run. The
    // --draws and --plot-draws cases thus show that the refusal comes before the output file is
    // created.
    ScratchFolder folder;
    const CommandRun run = runmarivolt(with(star, c.more), "", folder.path());
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(folder.names().empty()) << c.message;
  }
}

}  // namespace
}  // namespace marivolt
