// The same star through the dialogue and through `marivolt scan`: every figure the dialogue's
// report prints for a step is the scan's CSV value printed the same way, and the scan's
// --report file is the dialogue's marivolt.txt byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "io/format.hpp"
#include "marivolt/outputs.hpp"
#include "support/cli_run.hpp"
#include "support/csv_reader.hpp"
#include "support/run_program.hpp"

namespace marivolt {
namespace {

using testing::CsvRow;
using testing::readcsv;
using testing::readfile;
using testing::runmarivolt;
using testing::ScratchFolder;

std::string answers(std::initializer_list<const char*> tokens) {
  std::string text;
  for (const char* token : tokens) text += std::string(token) + "\n";
  return text;
}

// One step of the report: the text from its "MARIVOLT Model=j" line to the next step.
std::vector<std::string> reportsteps(const std::string& report) {
  std::vector<std::string> steps;
  const std::string mark = "\nMARIVOLT Model=";
  const std::size_t summary = report.find("\n DEPTH SCAN SUMMARY");
  for (std::size_t at = report.find(mark); at != std::string::npos && at < summary;) {
    const std::size_t next = report.find(mark, at + 1);
    const std::size_t end = std::min(next, summary);
    steps.push_back(report.substr(at, end == std::string::npos ? end : end - at));
    at = next;
  }
  return steps;
}

// The figure the pattern's group captures, or "(missing)".
std::string printed(const std::string& block, const char* pattern) {
  std::smatch m;
  if (std::regex_search(block, m, std::regex(pattern))) return m[1].str();
  return "(missing)";
}

double number(const std::string& cell) {
  return std::strtod(cell.c_str(), nullptr);
}

struct Case {
  const char* what;
  std::string dialogue;  // answers from the main menu to the chemistry
  std::vector<std::string> scan;
};

TEST(CliAgreesWithDialogue, EveryStepValueToThePrintedDigitsAndTheReportFile) {
  const Case cases[] = {
      {"Sirius, +-20 %, the ZAMS distance inside the range",
       answers({"2", "6", "8.7", "Sirius_CMa", "0", "-1.42", "2", "A", "1", "8", "1"}),
       {"--ly", "8.7", "--range", "20", "--name", "Sirius_CMa", "--vmag", "-1.42", "--type", "A1",
        "--class", "V", "--chemistry", "schwarzschild"}},
      {"Altair by temperature, +-10 %, n = 1.5, Brask's chemistry",
       answers({"2", "5", "16", "Altair_Aql", "1", "0.77", "1", "8190", "2"}),
       {"--ly=16", "--range=10", "--name=Altair_Aql", "--structure=1.5", "--vmag=0.77",
        "--teff=8190", "--chemistry=brask"}},
      {"Bellatrix, a giant with the dwarf's temperature, +-20 %, n = 3.5",
       answers({"2", "6", "470", "Bellatrix_Ori", "2", "1.64", "2", "B", "2", "3", "4"}),
       {"--ly", "470", "--range", "20", "--name", "Bellatrix_Ori", "--structure", "3.5", "--vmag",
        "1.64", "--type", "B2", "--class", "III", "--chemistry", "experimental"}},
      {"the Sun from 1 AU, ZAMS class, Clayton's chemistry",
       answers({"2", "4", "1", "Sun", "0", "-26.74", "2", "V", "0", "5", "5"}),
       {"--au", "1", "--name", "Sun", "--vmag", "-26.74", "--type", "V0", "--class", "ZAMS"}},
      {"Sirius by parallax, custom chemistry",
       answers({"2", "3", "0.379", "Sirius_A", "0", "-1.42", "2", "A", "1", "8", "3", "0.7", "0.28",
                "0.01"}),
       {"--parallax", "0.379", "--name", "Sirius_A", "--vmag", "-1.42", "--type", "A1", "--x",
        "0.7", "--y", "0.28", "--cno", "0.01"}},
      {"Regulus in parsecs",
       answers({"2", "2", "26.07362", "Regulus_Leo", "0", "1.36", "2", "B", "7", "8", "1"}),
       {"--pc", "26.07362", "--name", "Regulus_Leo", "--vmag", "1.36", "--type", "B7",
        "--chemistry", "1"}},
      {"Sirius B, a white dwarf",
       answers({"2", "1", "8.7", "Sirius_B", "0", "8.65", "2", "A", "5", "7", "5"}),
       {"--ly", "8.7", "--name", "Sirius_B", "--vmag", "8.65", "--type", "A5", "--class", "VII"}},
      {"a red dwarf on the edge of its box, +-0.1 %",
       answers({"2", "9", "10", "Ember", "0", "20", "1", "2511.88643150958", "5"}),
       {"--ly", "10", "--range", "0.1", "--name", "Ember", "--vmag", "20", "--teff",
        "2511.88643150958"}},
      {"Aldebaran, a red giant, +-1 %",
       answers({"2", "8", "68", "Aldebaran", "0", "0.86", "2", "K", "5", "3", "5"}),
       {"--ly", "68", "--range", "1", "--name", "Aldebaran", "--vmag", "0.86", "--type", "K5",
        "--class", "III"}},
  };
  std::map<std::string, int> flagsseen;
  int posage = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ProgramRun dialogue = testing::runprogram(c.dialogue + answers({"1", "3"}));
    ASSERT_EQ(dialogue.status, 0);
    ASSERT_TRUE(dialogue.hasreport);

    ScratchFolder folder;
    std::vector<std::string> args = {"scan"};
    args.insert(args.end(), c.scan.begin(), c.scan.end());
    args.insert(args.end(), {"--format", "csv", "--report", "scan.txt"});
    const testing::CommandRun run = runmarivolt(args, "", folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readfile(folder.path() / "scan.txt"), dialogue.report);

    const std::vector<CsvRow> rows = readcsv(run.out);
    ASSERT_EQ(rows.size(), 21u);
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < rows[0].size(); ++i) at[rows[0][i]] = i;
    const std::vector<std::string> blocks = reportsteps(dialogue.report);
    ASSERT_EQ(blocks.size(), 20u);
    for (int j = 0; j < 20; ++j) {
      SCOPED_TRACE("step " + std::to_string(j));
      const CsvRow& row = rows[j + 1];
      const std::string& block = blocks[j];
      auto value = [&](const char* column) { return number(row[at.at(column)]); };
      auto e = [&](const char* column) { return format("%e", value(column)); };
      auto text = [&](const char* column) { return row[at.at(column)]; };
      EXPECT_EQ(text("step"), std::to_string(j));
      EXPECT_EQ(printed(block, "\n (\\d+)\\) \\S+ LY, Lnuc/Lstar"), std::to_string(j));
      EXPECT_EQ(printed(block, "\n \\d+\\) (\\S+) LY, Lnuc/Lstar"), e("distance_ly"));
      EXPECT_EQ(printed(block, "\nL/Lsun = (\\S+), with bolometric"), e("luminosity_lsun"));
      EXPECT_EQ(printed(block, "\nM/Msun = (\\S+) , x = 3.409000  best mass-lum fit with B"),
                format("%f", value("mass_msun")));
      EXPECT_EQ(printed(block, "\nR/Rsun = (\\S+) with bolometric"), e("radius_rsun"));
      EXPECT_EQ(printed(block, "Tcentral = (\\S+) deg Kelvin"), e("central_temperature_k"));
      EXPECT_EQ(printed(block, "Central density=(\\S+) kg/m"), e("central_density_kg_m3"));
      EXPECT_EQ(printed(block, "He-burning Lnuclear/Lstar = (\\S+)\\. "), e("nuclear_ratio"));
      EXPECT_EQ(printed(block, " LY, Lnuc/Lstar = (\\S+),"), e("nuclear_ratio"));
      const bool pos = block.find(", PosAge, ") != std::string::npos;
      const bool neg = block.find(",NegAge or Contract to M.S.\n") != std::string::npos;
      ASSERT_NE(pos, neg);
      EXPECT_EQ(text("verdict"), neg ? "NegAge" : "PosAge");
      if (!neg) {
        ++posage;
        EXPECT_EQ(printed(block, "Clayton Star age = (\\S+) yr"), e("age_yr"));
      }
      EXPECT_EQ(printed(block, "Max H-burning Core Lifetime = (\\S+) yr"), e("core_lifetime_yr"));
      const std::pair<const char*, const char*> flags[] = {
          {"white_dwarf", "\n  White dwarf detected.\n"},
          {"red_dwarf", "\n  Red White dwarf detected! - Red Dwarf.\n"},
          {"red_giant", "\n  Red giant detected.\n"},
      };
      for (const auto& [column, line] : flags) {
        const bool said = block.find(line) != std::string::npos;
        EXPECT_EQ(text(column), said ? "true" : "false") << column;
        if (said) ++flagsseen[column];
      }
    }
  }
  // The cases are chosen so that every verdict and every flag is compared somewhere.
  EXPECT_GT(posage, 0);
  EXPECT_GT(flagsseen["white_dwarf"], 0);
  EXPECT_GT(flagsseen["red_dwarf"], 0);
  EXPECT_GT(flagsseen["red_giant"], 0);
}

}  // namespace
}  // namespace marivolt
