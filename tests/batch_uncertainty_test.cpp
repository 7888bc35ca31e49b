// `marivolt batch` with error columns: the same bytes on one core and on many and after a
// resumed run; row 0 agrees with `scan` of the same star; rows without error cells leave the
// columns blank; --quantiles names its columns; refusals name the column or option.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/batch_run.hpp"
#include "support/csv_reader.hpp"

namespace marivolt {
namespace {

using testing::BatchRun;
using testing::CsvRow;
using testing::readcsv;
using testing::readfile;
using testing::runbatch;
using testing::runmarivolt;
using testing::TempDir;
using testing::writefile;

const std::string kCatalogue =
    "name,ly,pc,vmag,teff,ly_error,pc_error,vmag_error,teff_error\n"
    "Sirius,8.6,,-1.46,9940,0.04,,0.01,130\n"
    "Plain,8.7,,-1.42,9940,,,,\n"
    "Parsecs,,2.64,-1.46,9940,,0.1,,\n"
    "Vega,25.04,,0.03,9602,0.07,,0.01,180\n"
    "Wrong,8.6,,-1.46,9940,,0.1,,\n";

std::size_t columnof(const CsvRow& header, const std::string& name) {
  const auto it = std::find(header.begin(), header.end(), name);
  EXPECT_NE(it, header.end()) << name;
  return static_cast<std::size_t>(it - header.begin());
}

TEST(BatchUncertainty, SameBytesAcrossJobsAndResume) {
  TempDir dir;
  writefile(dir.file("stars.csv"), kCatalogue);
  const BatchRun one = runbatch(dir, {"stars.csv", "--samples", "60", "--jobs", "1"});
  const BatchRun many = runbatch(dir, {"stars.csv", "--samples", "60", "--jobs", "4"});
  EXPECT_EQ(one.status, 1) << one.err;  // the row Wrong
  EXPECT_EQ(one.out, many.out);

  // A run cut after its first two rows, continued.
  const std::vector<CsvRow> rows = readcsv(one.out);
  std::size_t cut = 0;
  for (int newlines = 0; newlines < 3; ++cut)
    if (one.out[cut] == '\n') ++newlines;
  const std::vector<std::string> resume = {"stars.csv", "--samples", "60", "--output", "out.csv",
                                           "--resume"};
  const std::string settings = testing::settingsof(dir, resume);
  writefile(dir.file("out.csv.partial"), one.out.substr(0, cut));
  writefile(dir.file("out.csv.partial.settings"), settings);
  const BatchRun resumed = runbatch(dir, resume);
  EXPECT_EQ(resumed.status, 1) << resumed.err;
  EXPECT_EQ(readfile(dir.file("out.csv")), one.out);

  const CsvRow& header = rows.front();
  const std::size_t q50 = columnof(header, "luminosity_lsun_q50");
  const std::size_t past = columnof(header, "p_past_zams");
  // After p_past_zams the draws without a model, by why, as scan's JSON counts them.
  EXPECT_EQ(past, header.size() - 4);
  const std::size_t dropped = columnof(header, "draws_dropped");
  EXPECT_EQ(dropped, past + 1);
  EXPECT_EQ(columnof(header, "draws_luminosity_limit"), past + 2);
  EXPECT_EQ(columnof(header, "draws_undefined"), past + 3);
  columnof(header, "zams_distance_pc_q84");
  const std::size_t error = columnof(header, "error");
  EXPECT_FALSE(rows[1][q50].empty());
  for (std::size_t c = dropped; c < dropped + 3; ++c) EXPECT_EQ(rows[1][c], "0") << header[c];
  // Every draw of Sirius is NegAge (Lnuc < Lobserved): none has an age, and the row says so.
  EXPECT_EQ(rows[1][error], "the percentiles of age_yr are empty: no draw has one");
  EXPECT_TRUE(rows[2][q50].empty() && rows[2][past].empty()) << "a row without error cells";
  EXPECT_TRUE(rows[2][dropped].empty() && rows[2][error].empty()) << "a row without error cells";
  EXPECT_FALSE(rows[3][columnof(header, "distance_pc_q16")].empty());
  EXPECT_TRUE(rows[3][columnof(header, "age_yr_q50")].empty()) << "no draw past the ZAMS";
  // The empty percentiles of an ok row say why; a twin of another unit (distance_pc_q16 of
  // the row in ly) is not the row's and goes unmentioned.
  EXPECT_EQ(rows[3][columnof(header, "status")], "ok");
  EXPECT_EQ(rows[3][error], "the percentiles of age_yr are empty: no draw has one");
  EXPECT_TRUE(rows[1][columnof(header, "distance_pc_q16")].empty());
  EXPECT_EQ(rows[5][columnof(header, "status")], "error");
  EXPECT_EQ(rows[5][columnof(header, "error")],
            "pc_error: 0.1 needs the distance pc, but the distance is given as ly");
  EXPECT_TRUE(rows[5][q50].empty());
}

TEST(BatchUncertainty, FirstRowIsTheScanOfTheStar) {
  TempDir dir;
  writefile(dir.file("stars.csv"), kCatalogue);
  const BatchRun batch =
      runbatch(dir, {"stars.csv", "--samples", "80", "--seed", "5", "--quantiles", "2.5,50,97.5"});
  const BatchRun scan =
      runmarivolt(dir, {"scan", "--ly", "8.6", "--ly-error", "0.04", "--vmag", "-1.46",
                        "--vmag-error", "0.01", "--teff", "9940", "--teff-error", "130",
                        "--samples", "80", "--seed", "5", "--format", "json"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const nlohmann::json u = nlohmann::json::parse(scan.out)["uncertainty"];
  const std::vector<CsvRow> rows = readcsv(batch.out);
  const CsvRow& header = rows.front();
  for (const char* q : {"luminosity_lsun", "radius_rsun", "zams_distance_ly", "nuclear_ratio"})
    for (const char* p : {"q02_5", "q50", "q97_5"})
      EXPECT_EQ(std::stod(rows[1][columnof(header, std::string(q) + "_" + p)]),
                u["quantities"][q][p].get<double>())
          << q << " " << p;
  EXPECT_EQ(std::stod(rows[1][columnof(header, "p_past_zams")]), u["p_past_zams"].get<double>());
  EXPECT_EQ(std::count(header.begin(), header.end(), "mass_msun_q16"), 0);
}

// The draws without a model, counted as scan's JSON counts them, and the row's error cell
// saying why its percentiles are empty when no draw has a model.
TEST(BatchUncertainty, DrawsWithoutAModelAreCountedAndEmptyPercentilesExplained) {
  struct Case {
    const char* row;  // ly,ly_error,vmag,vmag_error,type
    std::vector<std::string> scan;
    const char* status;
    const char* error;
  };
  const Case cases[] = {
      // Half the drawn distances at or below 0: dropped.
      {"0.001,0.002,-1.42,,A1", {"--ly", "0.001", "--ly-error", "0.002", "--vmag", "-1.42", "--type", "A1"},
       "ok", ""},
      // Every draw above the luminosity limit, as the star itself.
      {"1e6,,-20,0.01,O5", {"--ly", "1e6", "--vmag", "-20", "--vmag-error", "0.01", "--type", "O5"},
       "luminosity_limit",
       "no model: at step 0 (1050000 ly) L/Lsun = 1.80473e+20 is above the limit of 1e+07 for a "
       "stable star; no draw has a model (0 dropped, 40 above the luminosity limit, 0 "
       "undefined): the percentiles and p_past_zams are empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TempDir dir;
    writefile(dir.file("stars.csv"), std::string("ly,ly_error,vmag,vmag_error,type\n") + c.row + "\n");
    const BatchRun batch = runbatch(dir, {"stars.csv", "--samples", "40"});
    std::vector<std::string> args = {"scan"};
    args.insert(args.end(), c.scan.begin(), c.scan.end());
    for (const char* more : {"--samples", "40", "--format", "json"}) args.push_back(more);
    const BatchRun scan = runmarivolt(dir, args);
    const nlohmann::json u = nlohmann::json::parse(scan.out)["uncertainty"];
    const std::vector<CsvRow> rows = readcsv(batch.out);
    ASSERT_EQ(rows.size(), 2u) << batch.err;
    const CsvRow& header = rows.front();
    EXPECT_EQ(rows[1][columnof(header, "status")], c.status);
    EXPECT_EQ(rows[1][columnof(header, "draws_dropped")], u["dropped"].dump());
    EXPECT_EQ(rows[1][columnof(header, "draws_luminosity_limit")], u["luminosity_limit"].dump());
    EXPECT_EQ(rows[1][columnof(header, "draws_undefined")], u["undefined"].dump());
    EXPECT_GT(u["dropped"].get<int>() + u["luminosity_limit"].get<int>(), 0);
    if (*c.error != '\0') {
      EXPECT_EQ(rows[1][columnof(header, "error")], c.error);
    }
  }
}

TEST(BatchUncertainty, Refusals) {
  TempDir dir;
  writefile(dir.file("plain.csv"), "ly,vmag,teff\n8.6,-1.46,9940\n");
  writefile(dir.file("stars.csv"), kCatalogue);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"plain.csv", "--samples", "100"}, "--samples: needs an error column in the catalogue"},
      {{"stars.csv", "--samples", "5"}, "--samples: 5 is not a whole number from 10 to 1000000"},
      {{"stars.csv", "--seed", "-1"}, "--seed: -1 is not a whole number from 0 to"},
      {{"stars.csv", "--quantiles", "50,101"},
       "--quantiles: 101 is not a percentile from 0 to 100"},
      {{"stars.csv", "--quantiles", "50,,84"}, "--quantiles: an empty item is not a percentile"},
      {{"stars.csv", "--quantiles", "50,50"}, "--quantiles: 50 is given twice"},
  };
  for (const Case& c : cases) {
    const BatchRun run = runbatch(dir, c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // A bad error cell is that row's error, naming the column as the header spells it.
  writefile(dir.file("neg.csv"), "ly,vmag,teff,VMAG_ERROR\n8.6,-1.46,9940,-0.1\n");
  const BatchRun neg = runbatch(dir, {"neg.csv"});
  EXPECT_EQ(neg.status, 1);
  EXPECT_NE(neg.out.find("VMAG_ERROR: -0.1 is not a finite error >= 0"), std::string::npos)
      << neg.out;
}

}  // namespace
}  // namespace marivolt
