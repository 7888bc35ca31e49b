/*
 * Prints the introduction and menu, reads a number and passes control to a help screen or to the
 * model dialogue, round after round until the number is 3. One EntryState serves the whole
 * session: each model run gets the same object, with whatever the run before left in it. Two
 * exceptions can end the loop from deep inside a screen or a run: EndOfInput gives status 0, and
 * ProgramExit gives the status it carries.
 */
#include "dialogue/main_menu.hpp"

#include "console/program_exit.hpp"
#include "dialogue/distance_entry.hpp"
#include "dialogue/help/help_screens.hpp"

namespace marivolt {

namespace {

// Called at the top of each round, so the full text appears again after every screen. The last
// line has no line break, which leaves the user's answer on the prompt line.
void printintro(Console& console) {
  // The date and time are fixed when this source is compiled, not when the program runs.
  console.print("MARIVOLT for POSIX consoles, by the MARIVOLT team, built " __DATE__ " " __TIME__
                ".\n");
  console.print("Questions and reports: see README.md in the MARIVOLT source folder.\n");
  console.print("Basic results for the model you define are written to marivolt.txt.\n");
  console.print("THIS FILE IS REWRITTEN when marivolt.exe is executed, so save files.\n");
  console.print("marivolt.txt is written to the same directory marivolt.exe inhabits.\n");
  console.print("Aller-Clayton Main Sequence chemical default: X=0.60, Y=0.38, Z=0.02.\n");
  console.print("MARIVOLT scans around the nominal distance to find Lnuc/Lobserved=1,\n");
  console.print("the Zero Age Main Sequence distance, & Lnuc/Lobserved > 1 distances\n");
  console.print("such that the corresponding star age < Main Sequence Stellar Lifetime.\n");
  console.print("The ZAMS distance is an upper limit for stable star distance. However,\n");
  console.print("stars with L_nuc < L_observed may be contracting to the Main Sequence.\n");

  console.print("STAR       Derived Properties [Book] || Observed Properties || III=Giant\n");
  console.print("NAME(Constella) M/Msun R/Rsun  L/Lsun Distance mag m Spectrum->Tsurf\n");
  console.print("Sun             1.0    1.0     1.0    1 AU    -26.74  G2       5770K\n");
  console.print("Aldebaran(Tau)        40.0(bhm)125    68 LY    0.86   K5 III   3400K\n");
  console.print("Altair(Aquila)                 11     16 LY    0.77   A7 V     8190K\n");
  console.print("Bellatrix(Ori)                 4000   470 LY   1.64   B2 III   22100K\n");
  console.print("Deneb(Cygnus)   25      60(bhm)60,000 1600 LY  1.26   A2 Ia    9700K\n");
  console.print("Denebola(Leo)                  20     43 LY    2.14   A3 V     9360K\n");
  console.print("Hamal(Aries)                   70      75 LY   2.00   K2 III   4210K\n");
  console.print("Regulus(Leo)            5(bhm) 160     85 LY   1.36   B7 V     13000K\n");
  console.print("Sirius(Ca.Ma.)   2.35 1.8(bhm) 23     8.7 LY  -1.42   A1       10265K\n");

  console.print("Enter 1 to display more sample input - main sequence star data & help.\n");
  console.print("      2 to compute from distance, visual magnitude, and spectral type,\n");
  console.print("      3 to exit MARIVOLT, 4 to view spectral-type vs. temp.: ");
}

}  // namespace

int runmarivolt(Console& console, EntryState& s) {
  try {
    // A `break` inside the switch leaves only the switch, so ending the loop takes this flag;
    // choice 3 alone clears it.
    int okflag1 = 1;
    while (okflag1 == 1) {
      printintro(console);
      const int select1 = console.readchoice();
      // Echoed before the switch, so a number the menu refuses still shows in the output.
      console.printf("Entered %d\n", select1);
      switch (select1) {
        case 1:
          listmainseq(console);
          break;
        case 2:
          mainseq(console, s);
          break;
        case 3:
          okflag1 = 0;
          break;
        case 4:
          tsurf(console);
          break;
        case 5:
          spectraldata(console);
          break;
        default:
          console.print("Input select switch underfined. Try again.");
          break;
      }
    }
    console.print("Exit MARIVOLT.\n");
  } catch (const EndOfInput&) {
    // The console has said so; outside a model dialogue that is a normal end.
    return 0;
  } catch (const ProgramExit& exit) {
    // A throw skips the flush at the end of the function, so this path makes its own.
    console.out().flush();
    return exit.status;
  }
  console.out().flush();
  return 0;
}

}  // namespace marivolt
