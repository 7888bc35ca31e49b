// A catalogue row through the engine, without the command: the header's layout and its
// refusals, a row's values against the engine's own scan of the same star, and the error row
// each kind of bad cell gets.
#include "rows/batch_row.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "marivolt/fields.hpp"
#include "marivolt/marivolt.hpp"
#include "marivolt/outputs.hpp"
#include "rows/batch_row_text.hpp"

namespace marivolt {
namespace {

using Strings = std::vector<std::string>;

std::size_t at(const BatchLayout& layout, const std::string& column) {
  for (std::size_t i = 0; i < layout.columns.size(); ++i)
    if (layout.columns[i] == column) return i;
  ADD_FAILURE() << "no column " << column;
  return 0;
}

bool same(const OutputValue& value, const OutputValue& cell) {
  if (std::holds_alternative<std::monostate>(cell))
    return std::holds_alternative<std::monostate>(value);
  if (const auto* d = std::get_if<double>(&cell)) {
    const auto* v = std::get_if<double>(&value);
    return v != nullptr && std::memcmp(v, d, sizeof(double)) == 0;
  }
  if (const auto* b = std::get_if<bool>(&cell)) {
    const auto* v = std::get_if<bool>(&value);
    return v != nullptr && *v == *b;
  }
  const auto* v = std::get_if<std::string>(&value);
  return v != nullptr && *v == std::get<std::string>(cell);
}

TEST(BatchLayout, NamesEveryOutputColumnOnceWhateverTheInputCalledItsOwn) {
  const BatchLayout plain = batchlayout({"name", "ly", "vmag", "teff"});
  const Strings expected = {"name",
                            "ly",
                            "vmag",
                            "teff",
                            "line",
                            "status",
                            "error",
                            "warnings",
                            "type",
                            "class",
                            "teff_k",
                            "vmag_used",
                            "vmag_from",
                            "x",
                            "y",
                            "z",
                            "mu",
                            "cno",
                            "distance_ly",
                            "luminosity_lsun",
                            "mass_msun",
                            "radius_rsun",
                            "central_temperature_k",
                            "central_density_kg_m3",
                            "nuclear_ratio",
                            "verdict",
                            "age_yr",
                            "core_lifetime_yr",
                            "white_dwarf",
                            "red_dwarf",
                            "red_giant",
                            "posage_steps",
                            "zams_distance_ly",
                            "zams_in_range",
                            "zams_kind",
                            "zams_side"};
  EXPECT_EQ(plain.columns, expected);

  // Star columns met by input columns become star_*, input columns met by output ones input_*,
  // comparing names in any case; the result has no name twice.
  const BatchLayout clash = batchlayout({"Type", "CLASS", "x", "y", "cno", "ly", "vmag", "Line",
                                         "status", "star_x", "input_line", "distance_ly", "mu"});
  const Strings front(clash.columns.begin(), clash.columns.begin() + 13);
  EXPECT_EQ(front,
            (Strings{"Type", "CLASS", "x", "y", "cno", "ly", "vmag", "input_Line", "input_status",
                     "input_star_x", "input_input_line", "input_distance_ly", "mu"}));
  for (const char* c :
       {"star_type", "star_class", "star_x", "star_y", "star_cno", "star_mu", "teff_k", "z"})
    at(clash, c);
  std::map<std::string, int> seen;
  for (const std::string& c : clash.columns) {
    std::string l = c;
    for (char& ch : l) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(++seen[l], 1) << c;
  }
}

TEST(BatchLayout, RefusesAHeaderThatIsNotACatalogues) {
  struct Case {
    Strings header;
    const char* message;
  };
  const Case cases[] = {
      {{}, "no header row"},
      {{"name", "vmag", "type"}, "no distance column"},
      {{"name", "kpc", "vmag", "type"}, "no distance column"},
      {{"ly", "type"}, "no vmag or gmag or btmag column"},
      {{"ly", "vmag", "class"}, "no teff or type column"},
      {{"ly", "vmag", "type", "LY"}, "the column LY is named twice (columns 1 and 4)"},
      {{"ly", "vmag", "type", "note", "Note"}, "named twice"},
      {{"ly", "vmag", "type", " LY "}, "the column \" LY \" is named twice (columns 1 and 4)"},
      // a header naming no field lists what it found and what it needs
      {{"a", "b c"},
       "no column of the header names a field: found a, b c; expected columns "
       "among ly, pc, parallax, parallax_mas, au, name, vmag,"},
      {{"name;ly;vmag;type"}, "found name;ly;vmag;type; expected"},
      // a required column missing, with the column that is near it
      {{"ly", "vmg", "type"},
       "no vmag or gmag or btmag column (the column vmg: did you mean vmag?)"},
      // half a pair, with no other way to the magnitude
      {{"ly", "Gmag", "type"}, "the column Gmag needs a bp_rp column beside it"},
      {{"ly", "BTmag", "type", "VTmg"},
       "the column BTmag needs a vtmag column beside it (the column VTmg: did you mean vtmag?)"},
      {{"name", "lyy", "vmag", "type"},
       "no distance column: the header needs one of ly, pc, "
       "parallax, parallax_mas, au (the column lyy: did you mean ly?)"},
      {{"ly", "vmag", "Tef"}, "no teff or type column (the column Tef: did you mean teff?)"},
      {{"ly", "vmag", "sptyp"}, "(the column sptyp: did you mean sptype?)"},
  };
  for (const Case& c : cases) {
    try {
      batchlayout(c.header);
      ADD_FAILURE() << c.message;
    } catch (const NotACatalogue& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Header names are matched in any case with blanks around them ignored; a column near a
// field's name that no column gives passes through with a note, and one near a field already
// given, or a distance beside a distance, gets none.
TEST(BatchLayout, MatchesNamesLooselyAndNotesColumnsNearAField) {
  const BatchLayout loose = batchlayout({" Name ", "LY\t", " VMAG", "SpType "});
  EXPECT_EQ(loose.index[*field_index("name")], 0);
  EXPECT_EQ(loose.index[*field_index("ly")], 1);
  EXPECT_EQ(loose.index[*field_index("vmag")], 2);
  EXPECT_EQ(loose.index[*field_index("type")], 3);
  EXPECT_EQ(loose.columns[0], " Name ");  // passed through as it came
  EXPECT_TRUE(loose.notes.empty());
  struct Case {
    Strings header;
    Strings notes;
  };
  const Case cases[] = {
      {{"ly", "vmag", "type", "chemsitry"},
       {"the column chemsitry names no field and passes through; did you mean chemistry?"}},
      {{"ly", "vmag", "type", "Clas", "vmag_err"},
       {"the column Clas names no field and passes through; did you mean class?",
        "the column vmag_err names no field and passes through; did you mean vmag_error?"}},
      {{"ly", "vmag", "type", "note", "pm", "teff_k", "vmag2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.back());
    EXPECT_EQ(batchlayout(c.header).notes, c.notes);
  }
}

TEST(BatchRow, GivesTheEngineScanOfTheSameStar) {
  struct Case {
    Strings header, cells;
    StarRequest request;
  };
  StarRequest sirius;
  sirius.name = "Sirius";
  sirius.ly = 8.7;
  sirius.vmag = -1.42;
  sirius.type = "A1";
  StarRequest schwarz = sirius;
  schwarz.chemistry = "schwarzschild";  // ZAMS outside the range, nearer
  StarRequest sun;
  sun.au = 1;
  sun.vmag = -26.74;
  sun.type = "G2";
  StarRequest custom;
  custom.pc = 10;
  custom.vmag = 4.5;
  custom.teff = 6000;
  custom.structure = 1.5;
  custom.range = 20;
  custom.x = 0.7;
  custom.y = 0.28;
  custom.cno = 0.01;
  StarRequest giant;
  giant.parallax_mas = 50;
  giant.vmag = 0.9;
  giant.type = "K5";
  giant.cls = "III";
  StarRequest limit;
  limit.ly = 1e6;
  limit.vmag = -20;
  limit.type = "O5";
  limit.cls = "I";
  StarRequest undefined;
  undefined.ly = 8.7;
  undefined.vmag = 1;
  undefined.teff = 1e300;
  const Case cases[] = {
      {{"name", "ly", "vmag", "type"}, {"Sirius", "8.7", "-1.42", "A1"}, sirius},
      {{"name", "ly", "vmag", "type", "chemistry"},
       {"Sirius", "8.7", "-1.42", "A1", "Schwarzschild"},
       schwarz},
      {{"AU", "VMAG", "Type", "note"}, {"1", "-26.74", "G2", "the Sun, a, b"}, sun},
      {{"pc", "vmag", "teff", "type", "structure", "range", "x", "y", "cno"},
       {"10", "4.5", "6000", "", "1.5", "20", "0.7", "0.28", "0.01"},
       custom},
      {{"parallax_mas", "ly", "vmag", "type", "class"}, {"50", "", "0.9", "K5", "III"}, giant},
      {{"ly", "vmag", "type", "class"}, {"1e6", "-20", "O5", "I"}, limit},
      {{"ly", "vmag", "teff"}, {"8.7", "1", "1e300"}, undefined},
  };
  for (const Case& c : cases) {
    const BatchLayout layout = batchlayout(c.header);
    const BatchRow row = computebatchrow(layout, c.cells, 7);
    const Result<BuiltStar> built = build_star(c.request);
    ASSERT_TRUE(built.ok()) << c.cells[0];
    const ScanResult result = scan(built->star);
    const Zams zams = find_zams(result);
    const RowStatus status = result.end == ScanEnd::luminosity_limit ? RowStatus::luminositylimit
                             : result.undefined()                    ? RowStatus::modelundefined
                                                                     : RowStatus::ok;
    SCOPED_TRACE(c.cells[0] + " " + c.cells[1]);
    EXPECT_EQ(row.status, status);
    for (std::size_t i = 0; i < c.header.size(); ++i)
      EXPECT_EQ(std::get<std::string>(row.values[i]), c.cells[i]);
    EXPECT_EQ(std::get<std::int64_t>(row.values[at(layout, "line")]), 7);
    EXPECT_EQ(std::get<std::string>(row.values[at(layout, "status")]), rowstatusname(status));
    // A row the luminosity limit stopped, or whose model is undefined, says why, as every row
    // that did not model.
    if (status == RowStatus::luminositylimit)
      EXPECT_TRUE(std::get<std::string>(row.values[at(layout, "error")])
                      .starts_with("no model: at step 0 (1050000 ly) L/Lsun = "));
    else if (status == RowStatus::modelundefined)
      EXPECT_EQ(std::get<std::string>(row.values[at(layout, "error")]),
                "no model: the model is not a finite number at 20 of the 20 steps (first at step "
                "0, 9.135 ly)");
    else
      EXPECT_TRUE(std::holds_alternative<std::monostate>(row.values[at(layout, "error")]));

    const OutputRow star = star_outputs(built->star);
    for (const auto& [key, cell] : star) {
      std::string column(key);
      bool clash = false;
      for (const std::string& h : c.header) {
        std::string l = h;
        for (char& ch : l) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        clash = clash || l == column;
      }
      if (column == "name" || column == "distance_ly" || column == "range_percent" ||
          column == "structure" || column == "vmag" || column == "av")
        continue;
      EXPECT_TRUE(same(row.values[at(layout, clash ? "star_" + column : column)], cell)) << column;
    }
    if (result.steps.size() == kScanSteps) {
      for (const auto& [key, cell] : step_outputs(result.steps[10]))
        if (key != "step") {
          EXPECT_TRUE(same(row.values[at(layout, std::string(key))], cell)) << key;
        }
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(row.values[at(layout, "distance_ly")]));
      EXPECT_TRUE(std::holds_alternative<std::monostate>(row.values[at(layout, "mass_msun")]));
    }
    const OutputValue& posage = row.values[at(layout, "posage_steps")];
    if (status == RowStatus::ok) {
      std::int64_t n = 0;
      for (const Step& s : result.steps) n += s.positive_age();
      EXPECT_EQ(std::get<std::int64_t>(posage), n);
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(posage));
    }
    const OutputValue& zd = row.values[at(layout, "zams_distance_ly")];
    if (zams.distance_ly) {
      EXPECT_EQ(std::get<double>(zd), *zams.distance_ly);
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(zd));
    }
    EXPECT_EQ(std::get<bool>(row.values[at(layout, "zams_in_range")]), zams.in_range());
    EXPECT_EQ(std::get<std::string>(row.values[at(layout, "zams_kind")]),
              zams_kind_name(zams.kind));
  }
}

TEST(BatchRow, ABadRowSaysWhichColumnWhichValueAndWhatIsAllowed) {
  const Strings header = {"name", "ly", "pc",  "VMag",      "teff",      "type", "class",
                          "x",    "y",  "cno", "chemistry", "structure", "range"};
  const BatchLayout layout = batchlayout(header);
  const std::string mb = std::string((1 << 20) - 1, '7') + "x";
  struct Case {
    Strings cells;
    const char* error;
  };
  const Case cases[] = {
      {{"a", "far", "", "1", "", "A1", "", "", "", "", "", "", ""},
       "ly: far is not a number (one decimal number such as 8.7, -1.42 or 2.3e+01)"},
      {{"a", "8.7ly", "", "1", "", "A1", "", "", "", "", "", "", ""}, "ly: 8.7ly is not a number"},
      {{"a", "8.7", "", "nan", "", "A1", "", "", "", "", "", "", ""}, "VMag: nan is not a number"},
      {{"a", "8.7", "", "inf", "", "A1", "", "", "", "", "", "", ""}, "VMag: inf is not a number"},
      {{"a", "8.7", "", "1e999", "", "A1", "", "", "", "", "", "", ""},
       "VMag: 1e999 is out of the range of numbers"},
      {{"a", "8.7", "", " 1", "", "A1", "", "", "", "", "", "", ""},
       "VMag: \" 1\" is not a number"},
      {{"a", std::string("8\0.7", 4), "", "1", "", "A1", "", "", "", "", "", "", ""},
       "ly: 8\\x00.7 contains a NUL byte"},
      {{"a", mb, "", "1", "", "A1", "", "", "", "", "", "", ""},
       "ly: 7777777777777777777777777777777777777777... (1048576 bytes) is not a number"},
      {{"a", "8.7", "2.6", "1", "", "A1", "", "", "", "", "", "", ""},
       "distance: given more than once"},
      {{"a", "", "", "1", "", "A1", "", "", "", "", "", "", ""}, "distance: missing"},
      {{"a", "8.7", "", "", "", "A1", "", "", "", "", "", "", ""}, "VMag: missing"},
      {{"a", "8.7", "", "1", "", "", "", "", "", "", "", "", ""}, "missing"},
      {{"a", "8.7", "", "1", "", "Q7", "", "", "", "", "", "", ""},
       "type: Q7 is not a spectral type"},
      {{"a", "8.7", "", "1", "", "A1", "IX", "", "", "", "", "", ""},
       "class: IX is not one of I, II, III, IV, V, ZAMS, VI, VII (or Ia"},
      {{"a", "8.7", "", "1", "", "A1", "", "0.7", "", "", "", "", ""}, "x, y and cno go together"},
      {{"a", "8.7", "", "1", "", "A1", "", "", "", "", "", "2", ""},
       "structure: 2 is not one of 3, 1.5, 3.5"},
      {{"a", "8.7", "", "1", "", "A1", "", "", "", "", "", "", "7"}, "range: 7 is not one of"},
      {{"a", "8.7", "", "1", "", "A1", "", "", "", "", "argon", "", ""},
       "chemistry: argon is not one of"},
      {{"a", "-8.7", "", "1", "", "A1", "", "", "", "", "", "", ""}, "ly: -8.7"},
      {{std::string(60, 'n'), "8.7", "", "1", "", "A1", "", "", "", "", "", "", ""}, "name: "},
      {{"a", "8.7", "", "1", "", "A1"}, "the row has 6 cells, the header 13"},
      {{"a", "8.7", "", "1", "", "A1", "", "", "", "", "", "", "", "extra"},
       "the row has 14 cells, the header 13 (the extra cells are not shown)"},
  };
  for (const Case& c : cases) {
    const BatchRow row = computebatchrow(layout, c.cells, 3);
    EXPECT_EQ(row.status, RowStatus::error) << c.error;
    EXPECT_NE(row.error.find(c.error), std::string::npos) << row.error;
    EXPECT_LT(row.error.size(), 300u) << c.error;
    ASSERT_EQ(row.values.size(), layout.columns.size());
    for (std::size_t i = header.size() + 3; i < row.values.size(); ++i)
      EXPECT_TRUE(std::holds_alternative<std::monostate>(row.values[i])) << layout.columns[i];
  }
  // A record the reader could not read whole: the reader's complaint, no cells repeated.
  const BatchRow torn =
      computebatchrow(layout, {"x"}, 9, "the quote opened on line 9 is never closed");
  EXPECT_EQ(torn.error, "the quote opened on line 9 is never closed");
  EXPECT_EQ(std::get<std::string>(torn.values[0]), "");
}

TEST(BatchRow, TextFormsReadBackAsTheSameValues) {
  const BatchLayout layout = batchlayout({"name", "ly", "vmag", "type", "note"});
  const BatchRow row = computebatchrow(layout, {"Sirius", "8.7", "-1.42", "A1", "a, \"b\"\nc"}, 2);
  const std::string csv = batchrowtext(layout, row, BatchFormat::csv);
  EXPECT_EQ(csv.rfind("Sirius,8.7,-1.42,A1,\"a, \"\"b\"\"\nc\",2,ok,,,A1,V,10265,", 0), 0u) << csv;
  EXPECT_EQ(csv.find("nan"), std::string::npos);
  const std::string json = batchrowtext(layout, row, BatchFormat::json);
  EXPECT_EQ(json.back(), '\n');
  EXPECT_EQ(json.find('\n'), json.size() - 1);
  EXPECT_NE(json.find("\"note\":\"a, \\\"b\\\"\\nc\",\"line\":2,\"status\":\"ok\",\"error\":null"),
            std::string::npos)
      << json;
  // A cell that is not UTF-8 still gives a row.
  const BatchRow odd = computebatchrow(layout, {"\xff\xfe", "8.7", "-1.42", "A1", ""}, 3);
  EXPECT_NE(batchrowtext(layout, odd, BatchFormat::json).find("\"status\":\"ok\""),
            std::string::npos);
}

TEST(BatchRow, PairsGiveTheSameRowAsTheLayout) {
  const auto pairs =
      computebatchrow({{"name", "Vega"}, {"ly", "25"}, {"vmag", "-0.03"}, {"type", "A0"}}, 4);
  const BatchLayout layout = batchlayout({"name", "ly", "vmag", "type"});
  const BatchRow row = computebatchrow(layout, {"Vega", "25", "-0.03", "A0"}, 4);
  ASSERT_EQ(pairs.size(), layout.columns.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].first, layout.columns[i]);
    EXPECT_EQ(pairs[i].second, row.values[i]) << pairs[i].first;
  }
  EXPECT_THROW(computebatchrow({{"name", "Vega"}}, 1), NotACatalogue);
}

}  // namespace
}  // namespace marivolt
