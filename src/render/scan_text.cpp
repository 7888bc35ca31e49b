#include "render/scan_text.hpp"

#include "marivolt/constants.hpp"
#include "render/step_text.hpp"
#include "render/summary.hpp"

namespace marivolt {

namespace {

constexpr double kLyPerParsec = constants::lightyearsperparsec;
constexpr double kLyPerAu = constants::lightyearsperau;

void writeconsoleheaders(Console& console, const Star& star) {
  const double deltad = star.distance_ly / 200;
  console.printf("\nSTELLAR DEPTH SCAN: StarName = %s, Range  = +- %2.2f percent\n",
                 star.name.c_str(), star.range_percent);
  console.printf("Nominal distance = %e LY = %f pc = %f AU.\n", star.distance_ly,
                 star.distance_ly / kLyPerParsec, star.distance_ly / kLyPerAu);
  // A white dwarf's type is its letters and index (DA2), not a letter and subtype.
  if (!star.type.white_dwarf.empty())
    console.printf("Spectral type = %s, visual_magnitude = %f .\n",
                   spectral_type_name(star.type).c_str(), star.vmag);
  else
    console.printf("Spectral type = %c%2.1f, visual_magnitude = %f .\n", star.type.letter,
                   star.type.subtype, star.vmag);
  const double step = deltad * star.range_scale;
  console.printf("Each Step = %f LY = %f parsec.  Sec of Error from Nominal d.\n", step,
                 step / kLyPerParsec);
}

void writereportheaders(Report& report, const Star& star) {
  report.print("MARIVOLT Stellar Distance Scanner\n");
  report.printf("Starname=%s, models=%d, Range: +-%2.2f percent.\n\n", star.name.c_str(),
                kScanSteps, star.range_percent);
  report.print("Lnuclear/Lobserved = 1 gives the ZAMS distance,\n");
  report.print("Lnuclear/Lobserved > 1 gives the distance corresponding to\n");
  report.print("greater stellar ages when the star age < Main Sequence lifetime.\n");
}

void writestepheader(Report& report, const Star& star, int j) {
  report.printf("\nMARIVOLT Model=%d: Starname=%s. ", j, star.name.c_str());
  report.printf("Polytrope: n=%g.\n", polytrope_index(star.structure));
  if (!star.type.white_dwarf.empty())
    report.printf("Spectral type = %s. ", spectral_type_name(star.type).c_str());
  else
    report.printf("Spectral type = %c%2.1f. ", star.type.letter, star.type.subtype);
  if (star.type.letter == 'V') report.print("Sun. ");
  report.printf("Surface temp = %e deg Kelvin.\n", star.teff_k);
}

void writestepreport(Report& report, const Star& star, const Step& step) {
  writestepheader(report, star, step.index);
  writestarmodel(report, step.model, star.structure);
  if (step.status == StepStatus::luminosity_limit) return;
  report.printf("P-P chain Lnuclear/Lstar=%e. ", step.pp_ratio);
  report.print("Clayton screened & unnormalized.\n");
  report.printf("P-P + CNO + He-burning Lnuclear/Lstar = %e. \n", step.nuclear_ratio);
  writestepverdict(report, step, star.distance_ly);
  writecoreage(
      report, step.core,
      {step.nuclear_ratio, step.nuclear.hydrogen_lsun, step.model.luminosity_lsun, star.chemistry});
}

}  // namespace

void writescanconsole(Console& console, const ScanResult& result) {
  writeconsoleheaders(console, result.star);
  for (const Step& step : result.steps) {
    if (step.status == StepStatus::luminosity_limit) break;
    writestepconsole(console, step);
  }
  writeluminosityerror(console, result);
}

void writeluminosityerror(Console& console, const ScanResult& result) {
  if (result.end != ScanEnd::luminosity_limit || result.steps.empty()) return;
  writeluminositylimit(console, result.steps.back().model, result.star.type.letter,
                       result.star.type.subtype);
}

void writescanreport(Report& report, const ScanResult& result) {
  writereportheaders(report, result.star);
  for (const Step& step : result.steps) writestepreport(report, result.star, step);
  if (result.end == ScanEnd::luminosity_limit) {
    report.flush();
    return;
  }
  writesummary(report, recordof(result), result.star.distance_ly);
}

std::string scanreporttext(const ScanResult& result) {
  Report report;
  report.openmemory();
  writescanreport(report, result);
  return report.text();
}

}  // namespace marivolt
