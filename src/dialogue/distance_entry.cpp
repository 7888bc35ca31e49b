#include "dialogue/distance_entry.hpp"

#include <cmath>
#include <string_view>

#include "console/program_exit.hpp"
#include "dialogue/scan_run.hpp"
#include "dialogue/star_entry.hpp"
#include "marivolt/constants.hpp"

namespace marivolt {

namespace {

constexpr int kModel = 0;  // the one star of the dialogue

// The unit relations keep their truncated values: 3.26 ly per parsec, pi as 3.14159.
constexpr double kLightyearsPerParsec = constants::lightyearsperparsec;

constexpr std::string_view kDistanceMenu[] = {
    "\nDEPTH SCAN DISTANCE ENTRY -  1 AU to SUN, 8.7 LY to Sirius.\n",
    "Scans +- 5 percent around the nominal distance for focus in 20 steps.\n",
    "Enter 1 to enter the nominal distance in light-years,\n",
    "      2 to enter the nominal distance in parsecs,\n",
    "      3 to enter the nominal distance as parallax in arc-seconds,\n",
    "      4 to enter the nominal distance in AU,\n",
    "Coarse scanning options -> +- 10 percent or +- 20 percent,\n",
    "      5 to enter distance in light-years and depth scan\n",
    "        +- 10% around this nominal distance for focus in 20 steps,\n",
    "      6 to enter distance in light-years and depth scan\n",
    "        +- 20% around this nominal distance for focus in 20 steps,\n",
    "      7 to enter distance in light-years and depth scan\n",
    "        +- 40% around this nominal distance for focus in 20 steps,\n",
    "Fine scanning options -> +- 1 percent, \n",
    "      8 to enter distance in light-years and depth scan\n",
    "        +- 1% around this nominal distance for focus in 20 steps\n",
    "      9 to enter distance in light-years and depth scan\n",
    "        +- 0.1% around this nominal distance for focus in 20 steps: ",
};

// Scan range of the light-year options 1 and 5 to 9; the other options keep +-5 %.
const ScanRange& scanrangeof(int choice) {
  return kScanRanges[choice >= 5 && choice <= 9 ? choice - 4 : 0];
}

double parallaxof(double lightyears) {
  return (constants::au / (lightyears * constants::scale)) * constants::degreesperradian * 60 * 60;
}

// Asks until the answer is a positive finite number whose distance in light-years is positive
// and finite too (a parallax too small or an AU value too small would give an infinite or a
// zero distance, which the scan cannot place the star at).
double parallaxtometres(double arcseconds) {
  const double degrees = arcseconds / 3600;
  const double radians = degrees * constants::radiansperdegree;
  return constants::au / radians;
}

using LightYears = Result<double> (*)(double);

double readdistance(Console& console, std::string_view prompt, const char* name,
                    LightYears tolightyears) {
  for (;;) {
    console.print(prompt);
    const double value = console.readnumber();
    if (tolightyears(value)) return value;
    console.printf("%s = %s is an illegal value. Try again.\n", name, console.value().c_str());
  }
}

void enterlightyears(Console& console, EntryState& s, int choice) {
  const bool nominal = choice != 1;
  const double lightyears =
      readdistance(console,
                   nominal ? "Enter nominal floating-point distance in light-years: "
                           : "Enter floating-point distance in light-years: ",
                   "ly", lightyears_from_ly);
  s.lightyears = lightyears;
  if (nominal)
    console.printf("\nEntered %e light-years nominal distance,\n", lightyears);
  else
    console.printf("\nEntered %e light-years,\n", lightyears);
  console.printf("          %e parsecs,\n", lightyears / kLightyearsPerParsec);
  console.printf("          %e meters,\n", lightyears * constants::scale);
  console.printf("          %e arc-seconds of parallax for model=%d.\n", parallaxof(lightyears),
                 kModel);
  s.scanscale = scanrangeof(choice).range_scale;
  s.percent = scanrangeof(choice).range_percent;
}

void enterparsecs(Console& console, EntryState& s) {
  const double parsecs =
      readdistance(console, "Enter floating-point distance in parsecs: ", "pc", lightyears_from_pc);
  console.printf("\nEntered %e parsecs.\n", parsecs);
  const double lightyears = *lightyears_from_pc(parsecs);
  s.lightyears = lightyears;
  console.printf("        %e light-years,\n", lightyears);
  console.printf("        %e meters,\n", constants::scale * lightyears);
  console.printf("        %e arc-seconds of parallax for model=%d.\n", parallaxof(lightyears),
                 kModel);
}

void enterparallax(Console& console, EntryState& s) {
  const double arcseconds =
      readdistance(console, "Enter floating-point parallax in arc-seconds: ", "parallax",
                   lightyears_from_parallax);
  console.printf("\nEntered %e arc-seconds.\n", arcseconds);
  console.printf("        %e meters,\n", parallaxtometres(arcseconds));
  const double lightyears = *lightyears_from_parallax(arcseconds);
  s.lightyears = lightyears;
  console.printf("        %e light-years,\n", lightyears);
  console.printf("        %e parsecs for model=%d.\n", lightyears / kLightyearsPerParsec, kModel);
}

void enterau(Console& console, EntryState& s) {
  const double au =
      readdistance(console, "Enter floating-point distance in AU: ", "AU", lightyears_from_au);
  console.printf("\nEntered %e AU.\n", au);
  const double metres = au * constants::au;
  const double parallax = (constants::au / metres) * constants::degreesperradian * 3600;
  console.printf("        %e meters,\n", metres);
  const double lightyears = *lightyears_from_au(au);
  s.lightyears = lightyears;
  console.printf("        %e light-years,\n", lightyears);
  console.printf("        %e parsecs for model=%d.\n", lightyears / kLightyearsPerParsec, kModel);
  console.printf("        %e arc-seconds of parallax.\n", parallax);
}

}  // namespace

void startdialogue(Console& console) {
  console.print("\nMAIN SEQUENCE BATCH MODELING VARIABLE INPUT for 1 star.\n");
  console.print("The output report file marivolt.txt is in same directory as MARIVOLT.\n");
  console.printf("Model=%d. MARIVOLT computes distance-displaced models.\n", kModel);
  console.print("This section enters The distance [or parallax], The name\n");
  console.print("of the star as one word, The ZAMS polytropic structure n=3.0,\n");
  console.print("The visual magnitude m, The spectral type,[or surface temperature],\n");
  console.print("The Clayton-Aller-1961 Pop.I chemistry or alternative.\n");
}

void distanceentry(Console& console, EntryState& s) {
  int choice = 0;
  for (;;) {
    s.scanscale = 1;
    s.percent = 5;
    for (std::string_view line : kDistanceMenu) console.print(line);
    choice = console.readchoice();
    console.printf("\nEntered %s.\n", console.value().c_str());
    if (choice >= 1 && choice <= 9) break;
    console.print("Entry out of range. Try again.\n");
  }
  switch (choice) {
    case 2:
      enterparsecs(console, s);
      break;
    case 3:
      enterparallax(console, s);
      break;
    case 4:
      enterau(console, s);
      break;
    default:
      enterlightyears(console, s, choice);
      break;
  }
}

void modeldialogue(Console& console, EntryState& s, ScanFunction scan) {
  int chemistry = 0;
  try {
    startdialogue(console);
    distanceentry(console, s);
    starentry(console, s);
    chemistry = chemistryentry(console, s);
    inputsummary(console, s, chemistry);
  } catch (const EndOfInput&) {
    // The console has said so; a star half entered ends the program as a failure.
    throw ProgramExit{1};
  }
  runscan(console, s, scan);
}

void mainseq(Console& console, EntryState& s) {
  modeldialogue(console, s, processmsmodels);
}

}  // namespace marivolt
