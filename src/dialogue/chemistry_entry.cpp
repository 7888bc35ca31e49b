#include "dialogue/chemistry_entry.hpp"

#include <cstring>
#include <string_view>

#include "console/program_exit.hpp"
#include "dialogue/star_entry.hpp"

namespace marivolt {

namespace {

constexpr int kModel = 0;

// The menu's lines after the two that carry the model number.
constexpr std::string_view kChemistryMenu[] = {
    "Enter 1 for Schwarzschild chemistry, X=0.75,Y=0.23,Z=0.02,\n",
    "        for Old Population I [galactic disk] stars.\n",
    "      2 for Brask's helium-rich chemistry, X = 0.63,Y=0.35,Z=0.02.\n",
    "      3 to specify a custom X,Y,Z abundance scheme.\n",
    "        Note that Schwarzschild gives heavy element abundances as\n",
    "        Population      Abundance Z of Heavy Elements\n",
    "         Young Pop.I         0.04   galactic disk\n",
    "         Intermed. Pop.I     0.03   galactic disk\n",
    "         Old Pop.I           0.02   galactic disk, includes Sun.\n",
    "         Mild Pop.II         0.01   galactic halo\n",
    "         Extreme Pop.II      0.003  galactic halo. \n",
    "       4 Experimental Chemistry X=0.61, Y=.37, Z=.02. \n",
    "       5 Clayton Sun chemistry X=0.5976, Y=.3825, Z=.0199 : ",
};

// The input summary's label of each menu answer.
constexpr std::string_view kPresetLabels[6] = {
    "",
    " Schwarzschild abundances for population I:\n",
    " Brask's helium-rich abundances for population I:\n",
    " User-specified abundances:\n",
    " Mu-varied initial abundances:\n",
    "",
};

// The summary's class texts by class code 1 to 8.
constexpr std::string_view kClassTexts[9] = {
    "",
    " III [giant].\n",
    " V [dwarf, regular].\n",
    " I [supergiant].\n",
    " IV [subgiant].\n",
    " ZAMS V [zero-age main sequence.\n",
    " VI [subdwarfs].\n",
    " VII [white dwarf].\n",
    " II [bright giant].\n",
};

void readhydrogen(Console& console, EntryState& s) {
  for (;;) {
    console.print("Enter 0 < X < 1.0 abundance by weight of hydrogen, X: ");
    const double x = console.readnumber();
    s.chemx = x;
    console.printf("\nEntered X = %f.\n", x);
    if (x >= 0.0 && x <= 1.0) return;
    console.print("Domain error: X must be <= 1.0.\n");
  }
}

// Y is refused below 0 as well as for a Z outside 0 to 1: a negative mass fraction would give
// negative energy generation.
void readhelium(Console& console, EntryState& s) {
  const double x = s.chemx;
  for (;;) {
    console.printf("Enter 0.0 < Y < %f abundance by weight of helium, Y: ", 1 - x);
    const double y = console.readnumber();
    s.chemy = y;
    const double z = 1 - x - y;
    console.printf("Heavy element abundance Z = 1.0 - X - Y = %f.\n", z);
    s.chemz = z;
    s.chemmu = mean_molecular_weight(x, y, z);
    if (!(z >= 0.0 && z <= 1.0)) {
      console.print("Domain error: must have 0 <= 1.0 - X - Y <= 1.0.\n");
    } else if (y < 0.0) {
      console.print("Domain error: Y must be >= 0.0.\n");
    } else {
      return;
    }
  }
}

void readcno(Console& console, EntryState& s) {
  const double z = s.chemz;
  for (;;) {
    console.printf("Enter CNO abundance, typically 0.0089087 < Z = %f : ", z);
    const double cno = console.readnumber();
    s.real_xcno = cno;
    if (cno > z) {
      console.printf("CNO abunduance %f > Z = %f, so try again.\n", cno, z);
    } else if (cno < 0.0) {
      console.printf("CNO abundance %f < 0, so try again.\n", cno);
    } else {
      return;
    }
  }
}

}  // namespace

void custom_chemistry(Console& console, EntryState& s) {
  readhydrogen(console, s);
  readhelium(console, s);
  readcno(console, s);
  // Each answer has passed the question's own check; together they make the composition.
  const Chemistry c = custom_chemistry(s.chemx, s.chemy, s.real_xcno).value();
  s.chemz = c.z;
  s.chemmu = c.mu;
}

int chemistryentry(Console& console, EntryState& s) {
  int choice = 0;
  for (;;) {
    console.printf("\nMOLECULAR WEIGHT & CHEMISTRY ENTRY - model=%d.\n", kModel);
    console.printf("model = %d.  [First model = 0.]\n", kModel);
    for (std::string_view line : kChemistryMenu) console.print(line);
    choice = console.readchoice();
    console.printf("\nEntered %d.\n", choice);
    if (choice >= 1 && choice <= 5) break;
    console.print("Entry out of range. Try again.\n");
  }
  s.chemistry = choice;
  if (choice == kCustomChemistry) {
    custom_chemistry(console, s);
  } else {
    const Chemistry c = chemistry_preset(presetofcode(choice)).value();
    s.chemx = c.x;
    s.chemy = c.y;
    s.chemz = c.z;
    s.chemmu = c.mu;
    s.real_xcno = c.cno;
  }
  return choice;
}

void inputsummary(Console& console, EntryState& s, int chemistry) {
  const Spectral& sp = s.sp;
  console.printf("\n\nINPUT VARIABLES - model=%d, starname = %s.\n", kModel, sp.starname.c_str());
  console.printf("Distance = %e LY, visual magnitude = %f\n", s.lightyears, s.visualmag);
  if (sp.equiv == 1) console.print("Temp same as for ");
  console.printf("Spectral type %s", spectral_type_name(sp.spectcode, sp.spectnumber).c_str());
  if (sp.classification >= 1 && sp.classification <= 8)
    console.print(kClassTexts[sp.classification]);
  console.printf("Surface temperature = %e degrees Kelvin.\n", sp.surftemp);
  console.printf("Model=%d chemistry:", kModel);
  if (chemistry >= 1 && chemistry <= 5) console.print(kPresetLabels[chemistry]);
  console.printf("X = %f, Y = %f, Z = %f, mu = %f.\n", s.chemx, s.chemy, s.chemz, s.chemmu);
  console.print("\nStellar model entered.\n");
}

void runscan(Console& console, EntryState& s, ScanFunction scan) {
  // Closed by its destructor should the scan end the program.
  Report report;
  if (!report.open(kReportName)) {
    console.printf("Error: cannot open %s for writing: %s.\n", kReportName,
                   std::strerror(report.error()));
    return;
  }
  try {
    scan(s, console, report);
  } catch (const EndOfInput&) {
    throw ProgramExit{1};
  }
  if (report.close())
    console.print("ReportFile=marivolt.txt in MARIVOLT directory. ");
  else
    console.printf("Error: writing %s failed: %s. ", kReportName, std::strerror(report.error()));
  console.print("Enter 1 for new run:");
  console.readtoken();
}

}  // namespace marivolt
