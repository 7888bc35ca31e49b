// The table of output quantities against what the program writes: `marivolt fields --outputs`
// names every column that scan's CSV (with --columns all, for each unit of distance) and a
// catalogue run (with and without error columns, with --columns all) write, and no other.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "marivolt/outputs.hpp"
#include "support/batch_run.hpp"
#include "support/csv_reader.hpp"

namespace marivolt {
namespace {

using testing::BatchRun;
using testing::TempDir;

std::vector<std::string> headerof(const std::string& csv) {
  const std::vector<testing::CsvRow> rows = testing::readcsv(csv);
  return rows.empty() ? std::vector<std::string>{} : rows.front();
}

std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

TEST(OutputTable, ListingNamesEveryWrittenColumnAndNoOther) {
  TempDir dir;
  const BatchRun listing = testing::runmarivolt(dir, {"fields", "--outputs", "--format", "json"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::set<std::string> listed;
  for (const auto& entry : nlohmann::json::parse(listing.out)) {
    ASSERT_TRUE(entry.contains("unit") && entry.contains("meaning")) << entry.dump();
    for (const auto& where : entry["where"])
      if (where == "scan csv" || where == "batch") listed.insert(entry["name"]);
  }

  std::set<std::string> written;
  const std::vector<std::vector<std::string>> distances = {
      {"--ly", "8.7"}, {"--pc", "2.6687"}, {"--parallax", "0.37921"},
      {"--parallax-mas", "379.21"}, {"--au", "550147"}};
  for (const auto& distance : distances) {
    std::vector<std::string> args = {"scan", distance[0], distance[1], "--vmag", "-1.42",
                                     "--type", "A1", "--format", "csv", "--columns", "all"};
    const BatchRun run = testing::runmarivolt(dir, args);
    ASSERT_EQ(run.status, 0) << distance[0] << ": " << run.err;
    for (const std::string& c : headerof(run.out)) written.insert(c);
  }
  // Every distance column at once, so that every twin is written; a row gives one of them.
  // (A teff column: a type column would make the star's type column star_type.)
  const std::string plain = "ly,pc,parallax,parallax_mas,au,vmag,teff\n8.7,,,,,-1.42,9940\n";
  const std::string errors =
      "ly,pc,parallax,parallax_mas,au,vmag,teff,vmag_error\n8.7,,,,,-1.42,9940,0.05\n";
  struct Case {
    const char* name;
    const std::string* catalogue;
    std::vector<std::string> options;
  };
  const Case cases[] = {{"plain.csv", &plain, {}},
                        {"all.csv", &plain, {"--columns", "all"}},
                        {"errors.csv", &errors, {"--samples", "20"}},
                        {"errors_all.csv", &errors, {"--samples", "20", "--columns", "all"}}};
  for (const Case& c : cases) {
    testing::writefile(dir.file(c.name), *c.catalogue);
    std::vector<std::string> args = {dir.file(c.name)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BatchRun run = testing::runbatch(dir, args);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    const std::vector<std::string> header = headerof(run.out);
    const std::size_t inputs = headerof(*c.catalogue).size();
    ASSERT_GT(header.size(), inputs) << c.name;
    for (std::size_t i = inputs; i < header.size(); ++i) written.insert(header[i]);
  }

  std::set<std::string> unlisted, unwritten;
  for (const std::string& w : written)
    if (!listed.count(w)) unlisted.insert(w);
  for (const std::string& l : listed)
    if (!written.count(l)) unwritten.insert(l);
  EXPECT_TRUE(unlisted.empty()) << "written but not listed: " << joined(unlisted);
  EXPECT_TRUE(unwritten.empty()) << "listed but never written: " << joined(unwritten);
  // A few names by hand, so that an empty listing and an empty output cannot agree.
  for (const char* name : {"zams_distance_pc", "luminosity_lsun_q16", "distance_au_q84",
                           "pp_lsun", "p_past_zams", "name", "line"})
    EXPECT_TRUE(listed.count(name)) << name;
}

// Every entry that a writer reads has a reader, and every name of a section is written once.
TEST(OutputTable, EntriesAreReadableAndNamedOnce) {
  std::set<std::pair<std::string, OutputSection>> seen;
  for (const OutputQuantity& q : output_quantities()) {
    EXPECT_TRUE(seen.insert({std::string(q.name), q.section}).second) << q.name;
    EXPECT_FALSE(q.meaning.empty()) << q.name;
    const bool written_by_engine = q.section == OutputSection::star ||
                                   q.section == OutputSection::step ||
                                   q.section == OutputSection::step_all;
    if (written_by_engine) {
      EXPECT_NE(q.read, nullptr) << q.name;
    }
    if (q.twins) {
      EXPECT_TRUE(q.name.ends_with("distance_ly")) << q.name;
    }
  }
}

}  // namespace
}  // namespace marivolt
