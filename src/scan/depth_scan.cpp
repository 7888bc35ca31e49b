#include "scan/depth_scan.hpp"

#include <array>
#include <cmath>

#include "model/star_model.hpp"
#include "nuclear/luminosity.hpp"
#include "scan/core_age.hpp"

namespace marivolt {

namespace {

// Boxes in the plane log10 T, log10 L/Lsun; all bounds inclusive. Boxes 0 to 3 hold white
// dwarfs, box 4 red dwarfs.
constexpr std::array<double, 5> tub = {4.6, 4.2, 4.0, 3.8, 3.4};
constexpr std::array<double, 5> tlb = {4.2, 4.0, 3.8, 3.4, 3.0};
constexpr std::array<double, 5> ltop = {0.0, -1.5, -2.0, -3.0, -4.0};
constexpr std::size_t kRedDwarfBox = 4;

constexpr double kLyPerParsec = constants::lightyearsperparsec;
constexpr double kLyPerAu = constants::lightyearsperau;

void writeheaders(const ModelState& s, Console& console, Report& report, double deltad) {
  const char* name = s.sp.starname.c_str();
  console.printf("\nSTELLAR DEPTH SCAN: StarName = %s, Range  = +- %2.2f percent\n", name,
                 s.percent);
  console.printf("Nominal distance = %e LY = %f pc = %f AU.\n", s.lightyears,
                 s.lightyears / kLyPerParsec, s.lightyears / kLyPerAu);
  console.printf("Spectral type = %c%2.1f, visual_magnitude = %f .\n", s.sp.spectcode,
                 s.sp.spectnumber, s.visualmag);
  const double step = deltad * s.scanscale;
  console.printf("Each Step = %f LY = %f parsec.  Sec of Error from Nominal d.\n", step,
                 step / kLyPerParsec);

  report.print("MARIVOLT Stellar Distance Scanner\n");
  report.printf("Starname=%s, models=%d, Range: +-%2.2f percent.\n\n", name, s.msmodels, s.percent);
  report.print("Lnuclear/Lobserved = 1 gives the ZAMS distance,\n");
  report.print("Lnuclear/Lobserved > 1 gives the distance corresponding to\n");
  report.print("greater stellar ages when the star age < Main Sequence lifetime.\n");
}

void writestepheader(const ModelState& s, Report& report, int j) {
  report.printf("\nMARIVOLT Model=%d: Starname=%s. ", j, s.sp.starname.c_str());
  switch (s.starform) {
    case 1:
      report.print("Polytrope: n=1.5.\n");
      break;
    case 2:
      report.print("Polytrope: n=3.5.\n");
      break;
    default:
      report.print("Polytrope: n=3.\n");
      break;
  }
  report.printf("Spectral type = %c%2.1f. ", s.sp.spectcode, s.sp.spectnumber);
  if (s.sp.spectcode == 'V') report.print("Sun. ");
  report.printf("Surface temp = %e deg Kelvin.\n", s.sp.surftemp);
}

bool inbox(std::size_t box, double tptr, double logl) {
  return tlb[box] <= tptr && tptr <= tub[box] && logl <= ltop[box];
}

}  // namespace

Classification classify(double lratio, double mratiobest, double rratio, double tsurface) {
  Classification c;
  const double tptr = std::log10(tsurface);
  const double logl = std::log10(lratio);
  if (rratio < 0.03 && mratiobest >= 0.22) c.wdwarfflag = 1;
  for (std::size_t box = 0; box < kRedDwarfBox; ++box)
    if (inbox(box, tptr, logl)) c.wdwarfflag = 1;
  if (inbox(kRedDwarfBox, tptr, logl)) c.reddwarf = 1;
  if (0.5 < logl && logl < 3.0 && 3.4 < tptr && tptr < 3.7) c.redgiant = 1;
  return c;
}

void writestepverdict(Report& report, int j, double distance, double nucstarratio, double errorsec,
                      double lightyears, const Classification& flags) {
  report.printf(" %d) %e LY, ", j, distance);
  report.printf("Lnuc/Lstar = %e,", nucstarratio);
  const double pct = (distance - lightyears) / lightyears * 100;
  if (nucstarratio < 1) {
    report.print("NegAge or Contract to M.S.\n");
    report.printf("      %f percent difference from nominal %e LY.\n", pct, lightyears);
  } else {
    report.printf(" PosAge, %f sec error.\n", errorsec);
    report.printf("      %f percent error from nominal %e LY.\n", pct, lightyears);
  }
  if (flags.wdwarfflag == 1 && flags.reddwarf == 0) report.print("  White dwarf detected.\n");
  if (flags.wdwarfflag == 1 && flags.reddwarf == 1)
    report.print("  Red White dwarf detected! - Red Dwarf.\n");
  if (flags.redgiant == 1) report.print("  Red giant detected.\n");
}

void writestepconsole(Console& console, int j, double r, double ratio, double errorsec,
                      const Classification& flags) {
  console.printf("%d) ", j);
  console.printf(" %e LY, ", r);
  console.printf("Lnuc/Lstar = %f, ", ratio);
  if (ratio < 1)
    console.print("NegAge|Contract->M.S. ");
  else
    console.printf("PosAge, %f sec error. ", errorsec);
  if (flags.wdwarfflag == 1 && flags.reddwarf == 0)
    console.print("White Dwarf detected.\n");
  else
    console.print("\n");
  if (flags.wdwarfflag == 1 && flags.reddwarf == 1) console.print("Red White Dwarf!\n");
  if (flags.redgiant == 1) console.print("Red giant detected.\n");
}

void processmsmodels(ModelState& s, Console& console, Report& report) {
  ScanRecord record;
  processmsmodels(s, console, report, record);
}

void processmsmodels(ModelState& s, Console& console, Report& report, ScanRecord& record) {
  record = ScanRecord{};
  s.msmodels = kScanSteps;
  const double deltad = s.lightyears / 200;
  writeheaders(s, console, report, deltad);

  for (int j = 0; j < kScanSteps; ++j) {
    const auto i = static_cast<std::size_t>(j);
    writestepheader(s, report, j);

    // From the far end inwards: step 10 is the nominal distance, step 19 one step short of
    // the near end of the range.
    const double r =
        s.lightyears + (s.msmodels * deltad * s.scanscale) / 2 - j * deltad * s.scanscale;
    record.errorsec[i] = kLyPerParsec / s.lightyears - kLyPerParsec / r;
    record.distance[i] = r;

    const StarStep step = modelstar(s, console, report, r);
    const Classification flags = classify(step.lratio, step.mratiobest, step.rratio, step.tsurface);

    nuclearluminosity(s, 0);
    const double ratio = s.totalluminosity / step.lratio;
    report.printf("P-P chain Lnuclear/Lstar=%e. ", s.scclaytonluminosity / step.lratio);
    report.print("Clayton screened & unnormalized.\n");
    report.printf("P-P + CNO + He-burning Lnuclear/Lstar = %e. \n", ratio);

    record.nucstarratio[i] = ratio;
    writestepverdict(report, j, record.distance[i], ratio, record.errorsec[i], s.lightyears, flags);
    writestepconsole(console, j, r, ratio, record.errorsec[i], flags);

    const CoreAge core = coreage(s, report, ratio);
    record.staroldie[i] = core.starage;
    record.lifetimes[i] = core.corelifetime;
  }

  writesummary(report, record, s.lightyears);
}

}  // namespace marivolt
