// What the data outputs say of a scan: distances back in the unit they were given in, no age
// where there is none, red_dwarf as the red-dwarf region, every quantity of a step with
// --columns all, and the catalogue's twins and luminosity-limit reasons.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "marivolt/marivolt.hpp"
#include "marivolt/outputs.hpp"
#include "render/csv_output.hpp"
#include "render/json_output.hpp"
#include "render/scan_text.hpp"
#include "render/table.hpp"
#include "rows/batch_row.hpp"
#include "scan/depth_scan.hpp"
#include "support/cli_run.hpp"
#include "support/csv_reader.hpp"

namespace marivolt {
namespace {

using testing::CommandRun;
using testing::readcsv;
using testing::runmarivolt;

const OutputValue* find(const OutputRow& fields, std::string_view name) {
  for (const auto& [key, cell] : fields)
    if (key == name) return &cell;
  return nullptr;
}

std::vector<std::string_view> names(const OutputRow& fields) {
  std::vector<std::string_view> out;
  for (const auto& [key, cell] : fields) out.push_back(key);
  return out;
}

struct UnitCase {
  DistanceUnit unit;
  std::optional<double> StarRequest::*field;
  double given;
  const char* twin;     // the twin's name in steps and star
  const char* zams;     // in a catalogue
  const char* heading;  // the table's distance column
};

const UnitCase kUnits[] = {
    {DistanceUnit::pc, &StarRequest::pc, 2.6687, "distance_pc", "zams_distance_pc", "distance pc"},
    {DistanceUnit::parallax, &StarRequest::parallax, 0.37921, "distance_parallax",
     "zams_distance_parallax", "parallax arcsec"},
    {DistanceUnit::parallax_mas, &StarRequest::parallax_mas, 379.21, "distance_parallax_mas",
     "zams_distance_parallax_mas", "parallax mas"},
    {DistanceUnit::au, &StarRequest::au, 550147, "distance_au", "zams_distance_au", "distance au"},
};

StarRequest sirius() {
  StarRequest r;
  r.vmag = -1.42;
  r.type = "A1";
  r.chemistry = "schwarzschild";
  return r;
}

// Each distance unit comes back in every output: the nominal value exactly as given, the
// other steps and the ZAMS distance through the builders' own conversion, so each twin read
// back in light-years is the step's light-years.
TEST(DistanceTwins, EveryOutputGivesTheDistanceInTheUnitGiven) {
  for (const UnitCase& c : kUnits) {
    SCOPED_TRACE(c.twin);
    StarRequest r = sirius();
    r.*c.field = c.given;
    const Result<BuiltStar> built = build_star(r);
    ASSERT_TRUE(built.ok());
    const Star& star = built->star;
    EXPECT_EQ(star.distance_unit, c.unit);
    const ScanResult result = scan(star);
    const Zams zams = find_zams(result);
    ASSERT_EQ(result.steps.size(), 20u);

    const OutputRow starf = star_outputs(star);
    ASSERT_NE(find(starf, c.twin), nullptr);
    EXPECT_EQ(std::get<double>(*find(starf, c.twin)), c.given);

    for (const Step& step : result.steps) {
      const OutputRow f = step_outputs(step, star, false);
      EXPECT_EQ(names(f), step_columns(step_columns_of(star)));
      EXPECT_EQ(names(f)[2], std::string_view(c.twin));
      const double twin = std::get<double>(*find(f, c.twin));
      if (step.index == 10) {
        EXPECT_EQ(twin, c.given);
      }
      const Result<double> back = lightyears_from(c.unit, twin);
      ASSERT_TRUE(back.ok());
      EXPECT_NEAR(*back, step.distance_ly, 1e-13 * step.distance_ly) << step.index;
    }

    const nlohmann::ordered_json json = scanjson(result, zams);
    ASSERT_TRUE(zams.distance_ly.has_value());
    const auto& z = json["zams"];
    ASSERT_TRUE(z.contains(c.twin)) << z.dump();
    EXPECT_EQ(std::next(z.begin()).key(), c.twin);  // beside distance_ly
    EXPECT_NEAR(*lightyears_from(c.unit, z[c.twin].get<double>()), *zams.distance_ly,
                1e-13 * *zams.distance_ly);
    EXPECT_EQ(json["steps"][10][c.twin].get<double>(), c.given);
    EXPECT_EQ(json["star"][c.twin].get<double>(), c.given);

    const std::string csv = scancsv(result);
    const auto rows = readcsv(csv);
    EXPECT_EQ(rows[0][3], c.twin);
    EXPECT_EQ(rows[11][3], shortest(c.given));

    const std::string table = scantable(result, zams);
    EXPECT_NE(table.find(c.heading), std::string::npos) << table;
  }
  // Light-years have no twin anywhere.
  StarRequest r = sirius();
  r.ly = 8.7;
  const ScanResult plain = scan(build_star(r)->star);
  EXPECT_EQ(step_columns(step_columns_of(plain.star)), step_columns());
  EXPECT_EQ(names(star_outputs(plain.star)), star_columns());
  const nlohmann::ordered_json json = scanjson(plain, find_zams(plain));
  EXPECT_EQ(json["zams"].size(), 5u) << json["zams"].dump();
}

// The Sun at 1 AU reads in AU, not in 1e-5 light-years.
TEST(DistanceTwins, TheSunAtOneAuReadsInAu) {
  const CommandRun run =
      runmarivolt({"scan", "--name", "Sun", "--au", "1", "--vmag", "-26.74", "--type", "G2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("distance   1 au = 1.5814e-05 ly"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("step  distance au"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  10            1  "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" ly = 1.12888 au ("), std::string::npos) << run.out;
}

// No age where the verdict is NegAge: empty, null, "-"; an age wherever it is PosAge.
TEST(StepColumns, NegAgeHasNoAge) {
  StarRequest r = sirius();
  r.ly = 8.7;
  r.range = 20;
  const ScanResult result = scan(build_star(r)->star);
  const Zams zams = find_zams(result);
  const nlohmann::ordered_json json = scanjson(result, zams);
  const auto rows = readcsv(scancsv(result));
  const std::string table = scantable(result, zams);
  int neg = 0, pos = 0;
  for (const Step& step : result.steps) {
    SCOPED_TRACE(step.index);
    const auto& j = json["steps"][step.index];
    const std::string& cell = rows[step.index + 1][10];
    ASSERT_EQ(rows[0][10], "age_yr");
    if (step.positive_age()) {
      ++pos;
      EXPECT_EQ(j["age_yr"].get<double>(), step.core.age_yr);
      EXPECT_EQ(cell, shortest(step.core.age_yr));
    } else {
      ++neg;
      EXPECT_TRUE(j["age_yr"].is_null());
      EXPECT_EQ(cell, "");
    }
  }
  EXPECT_GT(neg, 0);
  EXPECT_GT(pos, 0);
  // The table's rows: step, distance, L, M, R, Tc, ratio, verdict, age, flags.
  int tableneg = 0;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> cells;
    for (std::string w; words >> w;) cells.push_back(w);
    if (cells.size() < 9 || cells[7] != "NegAge") continue;
    ++tableneg;
    EXPECT_EQ(cells[8], "-") << line;
  }
  EXPECT_EQ(tableneg, neg);
}

// red_dwarf is the red-dwarf region; white_dwarf keeps the white-dwarf flag; the report's
// flags stay as they were (a red dwarf named only with the white-dwarf flag).
TEST(StepColumns, RedDwarfIsTheRedDwarfRegion) {
  struct Point {
    double logt, logl;
    bool white_dwarf, red_dwarf_report, red_dwarf_region;
  };
  const Point points[] = {
      {3.2, -5.0, false, false, true},   // the red-dwarf box alone
      {3.4, -5.0, false, true, true},    // both boxes: a red white dwarf
      {3.6, -4.0, true, false, false},   // a white-dwarf box alone
      {3.2, -3.0, false, false, false},  // above the red-dwarf box
  };
  for (const Point& p : points) {
    SCOPED_TRACE(std::to_string(p.logt) + " " + std::to_string(p.logl));
    const Classification c = classify(std::pow(10.0, p.logl), 1.0, 1.0, std::pow(10.0, p.logt));
    EXPECT_EQ(c.white_dwarf, p.white_dwarf);
    EXPECT_EQ(c.red_white_dwarf, p.red_dwarf_report);
    EXPECT_EQ(c.red_dwarf, p.red_dwarf_region);
    Step step;
    step.flags = c;
    const OutputRow f = step_outputs(step);
    EXPECT_EQ(std::get<bool>(*find(f, "red_dwarf")), p.red_dwarf_region);
    EXPECT_EQ(std::get<bool>(*find(f, "white_dwarf")), p.white_dwarf);
  }
  // scan --ly 10 --vmag 18 --type M9: 2507 K, 2.3e-5 Lsun, a red dwarf at every step; the
  // report names none (the white-dwarf flag is not set).
  StarRequest r;
  r.ly = 10;
  r.vmag = 18;
  r.type = "M9";
  const ScanResult result = scan(build_star(r)->star);
  ASSERT_EQ(result.steps.size(), 20u);
  for (const Step& step : result.steps) {
    EXPECT_TRUE(std::get<bool>(*find(step_outputs(step), "red_dwarf"))) << step.index;
    EXPECT_FALSE(std::get<bool>(*find(step_outputs(step), "white_dwarf"))) << step.index;
  }
  const std::string report = scanreporttext(result);
  EXPECT_EQ(report.find("Red White"), std::string::npos);
  EXPECT_EQ(report.find("White dwarf detected"), std::string::npos);
}

// --columns all: the default columns, then every quantity the report prints, each the
// engine's value.
TEST(StepColumns, AllAddsTheReportsQuantitiesFromTheEngineRecord) {
  StarRequest r = sirius();
  r.ly = 8.7;
  const ScanResult result = scan(build_star(r)->star);
  const Step& step = result.steps[10];
  const OutputRow f = step_outputs(step, result.star, true);
  std::vector<std::string_view> want = step_columns();
  const std::vector<std::string_view> more = all_step_columns();
  want.insert(want.end(), more.begin(), more.end());
  EXPECT_EQ(names(f), want);
  const std::map<std::string_view, double> engine = {
      {"pp_lsun", step.nuclear.pp_lsun},
      {"cno_lsun", step.nuclear.cno_lsun},
      {"triple_alpha_lsun", step.nuclear.triple_alpha_lsun},
      {"nuclear_lsun", step.nuclear.nuclear_lsun},
      {"beta", step.model.beta},
      {"gas_pressure_pa", step.model.gas_pressure_pa},
      {"radiation_pressure_pa", step.model.radiation_pressure_pa},
      {"central_pressure_pa", step.model.central_pressure_pa},
      {"core_radius_rsun", step.core.core_radius_rsun},
      {"hydrogen_burnt", step.core.hydrogen_burnt},
      {"mass_low_msun", step.model.mass_low_msun},
      {"mass_high_msun", step.model.mass_high_msun},
      {"mass_no_bc_msun", step.model.mass_no_bc_msun},
      {"absolute_vmag", step.model.absolute_vmag},
      {"absolute_bolometric", step.model.absolute_bolometric},
      {"bolometric_correction", step.model.bolometric_correction},
      {"parallax_error_arcsec", step.parallax_error_arcsec},
  };
  for (const auto& [name, value] : engine) {
    ASSERT_NE(find(f, name), nullptr) << name;
    EXPECT_EQ(std::get<double>(*find(f, name)), value) << name;
  }
  // The CSV and JSON carry the same columns; the default outputs none of them.
  const auto rows = readcsv(scancsv(result, true));
  std::vector<std::string> header(rows[0].begin() + 1, rows[0].end());
  EXPECT_EQ(header, std::vector<std::string>(want.begin(), want.end()));
  const nlohmann::ordered_json json = scanjson(result, find_zams(result), true);
  EXPECT_EQ(json["steps"][10].size(), want.size());
  EXPECT_EQ(scanjson(result, find_zams(result))["steps"][10].size(), step_columns().size());
}

// The scan's own options: the table refuses --columns all; --help names every column.
TEST(StepColumns, TheCommandTakesColumnsAllForCsvAndJson) {
  const std::vector<std::string> star = {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1"};
  auto with = [&star](std::vector<std::string> more) {
    std::vector<std::string> args = star;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const CommandRun csv = runmarivolt(with({"--format", "csv", "--columns", "all"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find(",red_giant,percent_from_nominal,"), std::string::npos);
  const CommandRun table = runmarivolt(with({"--columns", "all"}));
  EXPECT_EQ(table.status, 2);
  EXPECT_NE(table.err.find("--columns all"), std::string::npos) << table.err;
  EXPECT_EQ(table.out, "");
  const CommandRun help = runmarivolt({"scan", "--help"});
  for (std::string_view name : all_step_columns())
    EXPECT_NE(help.out.find(std::string(name)), std::string::npos) << name;
}

// The scan CSV's first column is the star's name, quoted where it needs to be.
TEST(StepColumns, TheScanCsvStartsWithTheName) {
  StarRequest r = sirius();
  r.ly = 8.7;
  r.name = "Sirius, A";
  const std::string csv = scancsv(scan(build_star(r)->star));
  EXPECT_TRUE(csv.starts_with("name,step,distance_ly,")) << csv.substr(0, 40);
  const auto rows = readcsv(csv);
  ASSERT_EQ(rows.size(), 21u);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], "Sirius, A");
}

// A catalogue with several distance units: a twin per distance column after distance_ly and
// zams_distance_ly, filled in the rows that gave that unit, blank in the others; a row the
// luminosity limit stopped says why in error.
TEST(BatchTwins, EachDistanceColumnHasItsTwinsAndLimitRowsTheirReason) {
  const std::vector<std::string> header = {"name", "ly",   "pc",  "parallax_mas",
                                           "au",   "vmag", "type"};
  const BatchLayout layout = batchlayout(header);
  auto at = [&layout](const std::string& column) {
    for (std::size_t i = 0; i < layout.columns.size(); ++i)
      if (layout.columns[i] == column) return i;
    ADD_FAILURE() << "no column " << column;
    return std::size_t{0};
  };
  EXPECT_EQ(at("distance_pc"), at("distance_ly") + 1);
  EXPECT_EQ(at("distance_parallax_mas"), at("distance_ly") + 2);
  EXPECT_EQ(at("distance_au"), at("distance_ly") + 3);
  EXPECT_EQ(at("zams_distance_pc"), at("zams_distance_ly") + 1);
  EXPECT_EQ(at("zams_distance_au"), at("zams_distance_ly") + 3);
  for (const std::string& c : layout.columns) EXPECT_NE(c, "distance_parallax");

  struct Row {
    std::vector<std::string> cells;
    const char* twin;  // the one twin filled, or nullptr
    double given;
  };
  const Row rows[] = {
      {{"a", "8.7", "", "", "", "-1.42", "A1"}, nullptr, 0},
      {{"b", "", "2.6687", "", "", "-1.42", "A1"}, "distance_pc", 2.6687},
      {{"c", "", "", "379.21", "", "-1.42", "A1"}, "distance_parallax_mas", 379.21},
      {{"d", "", "", "", "1", "-26.74", "G2"}, "distance_au", 1},
  };
  const char* twins[] = {"distance_pc", "distance_parallax_mas", "distance_au"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cells[0]);
    const BatchRow out = computebatchrow(layout, row.cells, 2);
    ASSERT_EQ(out.status, RowStatus::ok) << out.error;
    for (const char* twin : twins) {
      const OutputValue& step = out.values[at(twin)];
      const OutputValue& zams = out.values[at(std::string("zams_") + twin)];
      if (row.twin != nullptr && std::string_view(twin) == row.twin) {
        EXPECT_EQ(std::get<double>(step), row.given);
        EXPECT_TRUE(std::holds_alternative<double>(zams));
      } else {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(step)) << twin;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(zams)) << twin;
      }
    }
  }
  const BatchRow limit = computebatchrow(layout, {"e", "1e6", "", "", "", "-20", "O5"}, 7);
  EXPECT_EQ(limit.status, RowStatus::luminositylimit);
  EXPECT_EQ(std::get<std::string>(limit.values[at("error")]),
            "no model: at step 0 (1050000 ly) L/Lsun = 1.80473e+20 is above the limit of "
            "1e+07 for a stable star");

  // --columns all: the step's further quantities after red_giant, as the scan gives them.
  const BatchLayout all = batchlayout(header, {}, true);
  const BatchRow full = computebatchrow(all, rows[1].cells, 3);
  StarRequest r;
  r.pc = 2.6687;
  r.vmag = -1.42;
  r.type = "A1";
  const ScanResult result = scan(build_star(r)->star);
  const OutputRow f = step_outputs(result.steps[10], result.star, true);
  for (std::string_view name : all_step_columns()) {
    std::size_t i = 0;
    while (i < all.columns.size() && all.columns[i] != name) ++i;
    ASSERT_LT(i, all.columns.size()) << name;
    EXPECT_EQ(full.values[i], *find(f, name)) << name;
  }
}

}  // namespace
}  // namespace marivolt
