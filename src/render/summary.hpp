// The depth-scan summary at the end of the report: one entry per step with its ratio and verdict.
#pragma once

#include <array>

#include "console/report.hpp"
#include "marivolt/scan.hpp"

namespace marivolt {

// What the scan keeps of each step for the summary.
struct ScanRecord {
  std::array<double, kScanSteps> distance{};
  std::array<double, kScanSteps> percent{};  // from the nominal distance
  std::array<double, kScanSteps> parallax_error_arcsec{};
  std::array<double, kScanSteps> nucstarratio{};
  std::array<double, kScanSteps> staroldie{};
  std::array<double, kScanSteps> lifetimes{};
};

// What the summary keeps of the steps of a scan result.
ScanRecord recordof(const ScanResult& result);

void writesummary(Report& report, const ScanRecord& record, double lightyears);

}  // namespace marivolt
