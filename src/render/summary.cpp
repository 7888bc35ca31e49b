/*
 * Copies the steps of a finished scan into arrays indexed by step number, then prints them as the
 * closing table. The table has kScanSteps entries however many steps the scan holds.
 */
#include "render/summary.hpp"

namespace marivolt {

ScanRecord recordof(const ScanResult& result) {
  ScanRecord record;
  for (const Step& step : result.steps) {
    // Keeps the array writes in bounds. A step number that occurs twice keeps the later values,
    // and one that never occurs keeps the zeros from ScanRecord.
    if (step.index < 0 || step.index >= kScanSteps) continue;
    const auto i = static_cast<std::size_t>(step.index);
    record.distance[i] = step.distance_ly;
    record.percent[i] = step.percent_from_nominal;
    record.parallax_error_arcsec[i] = step.parallax_error_arcsec;
    record.nucstarratio[i] = step.nuclear_ratio;
    record.staroldie[i] = step.core.age_yr;
    record.lifetimes[i] = step.core.core_lifetime_yr;
  }
  return record;
}

void writesummary(Report& report, const ScanRecord& record, double lightyears) {
  report.print("\n DEPTH SCAN SUMMARY\n\n");
  for (int j = 0; j < kScanSteps; ++j) {
    const auto i = static_cast<std::size_t>(j);
    const double pct = record.percent[i];
    report.printf(" %d) %e LY ", j, record.distance[i]);
    report.printf("Lnuc/Lstar = %e ", record.nucstarratio[i]);
    // An entry left at zero has ratio 0 and so prints as NegAge at distance 0.
    if (record.nucstarratio[i] < 1) {
      report.print("NegAge or Contraction to Main Seq.\n");
      report.printf("      %f percent difference from nominal %e LY.\n", pct, lightyears);
    } else {
      report.printf(" PosAge, %f sec error.\n", record.parallax_error_arcsec[i]);
      report.printf("      %f percent error from nominal %e LY.\n", pct, lightyears);
      report.printf("      Star Age = %e years,\n", record.staroldie[i]);
      report.printf("      Max H-burning Core Lifetime = %e yr,", record.lifetimes[i]);
      report.print(" Possible.\n");
    }
  }
}

}  // namespace marivolt
