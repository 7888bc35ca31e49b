#include "render/summary.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace marivolt {
namespace {

std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A scan of 100 ly in steps of 0.5 ly; steps 0 to 9 older than zero age, 10 exactly at it,
// 11 to 19 below it.
ScanRecord hundredlightyears() {
  ScanRecord record;
  for (int j = 0; j < kScanSteps; ++j) {
    const auto i = static_cast<std::size_t>(j);
    record.distance[i] = 105.0 - 0.5 * j;
    record.percent[i] = (record.distance[i] - 100.0) / 100.0 * 100;
    record.parallax_error_arcsec[i] = 3.26 / 100.0 - 3.26 / record.distance[i];
    record.nucstarratio[i] = j < 10 ? 2.0 : (j == 10 ? 1.0 : 0.5);
    record.staroldie[i] = j <= 10 ? 1.0e9 * (10 - j) : 0.0;
    record.lifetimes[i] = 2.0e10;
  }
  return record;
}

TEST(WriteSummary, TwentyEntriesOfTwoOrFourLines) {
  Report report;
  report.openmemory();
  writesummary(report, hundredlightyears(), 100.0);
  const std::vector<std::string> lines = linesof(report.text());
  // Blank, title, blank, then 11 entries of four lines and 9 of two.
  ASSERT_EQ(lines.size(), 3u + 11u * 4u + 9u * 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " DEPTH SCAN SUMMARY");
  EXPECT_EQ(lines[2], "");
  std::size_t at = 3;
  for (int j = 0; j < kScanSteps; ++j) {
    const std::string head = " " + std::to_string(j) + ") ";
    EXPECT_EQ(lines[at].rfind(head, 0), 0u) << lines[at];
    at += j <= 10 ? 4 : 2;
  }
  EXPECT_EQ(at, lines.size());
  EXPECT_EQ(report.text().back(), '\n');
}

TEST(WriteSummary, EntryTexts) {
  Report report;
  report.openmemory();
  writesummary(report, hundredlightyears(), 100.0);
  const std::string& text = report.text();
  // Step 0 at 105 ly: +5 percent, 3.26/100 - 3.26/105 = 0.001552 seconds.
  EXPECT_NE(text.find(" 0) 1.050000e+02 LY Lnuc/Lstar = 2.000000e+00  PosAge, 0.001552 sec error.\n"
                      "      5.000000 percent error from nominal 1.000000e+02 LY.\n"
                      "      Star Age = 1.000000e+10 years,\n"
                      "      Max H-burning Core Lifetime = 2.000000e+10 yr, Possible.\n"),
            std::string::npos);
  // Step 10 at the nominal distance with a ratio of exactly 1 is a zero-age entry.
  EXPECT_NE(
      text.find(" 10) 1.000000e+02 LY Lnuc/Lstar = 1.000000e+00  PosAge, 0.000000 sec error.\n"
                "      0.000000 percent error from nominal 1.000000e+02 LY.\n"
                "      Star Age = 0.000000e+00 years,\n"),
      std::string::npos);
  // Step 19 at 95.5 ly, below zero age: the summary's own wording.
  EXPECT_NE(text.find(" 19) 9.550000e+01 LY Lnuc/Lstar = 5.000000e-01 "
                      "NegAge or Contraction to Main Seq.\n"
                      "      -4.500000 percent difference from nominal 1.000000e+02 LY.\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Contract to M.S."), std::string::npos);
  EXPECT_EQ(text.find("LY, "), std::string::npos);
}

}  // namespace
}  // namespace marivolt
