#include "dialogue/star_entry.hpp"

#include <cmath>
#include <string_view>

#include "io/format.hpp"

namespace marivolt {

namespace {

constexpr int kModel = 0;

constexpr std::string_view kStructureText[] = {
    "\nSTRUCTURAL ASSUMPTIONS - POLYTROPIC STARS.\n",
    "Enter 0 n=3 Eddington Standard Model Star Structural Assumptions,\n",
    "        [n=3, gamma=4/3 polytrope.][brigher than 1, physical.]\n",
    "        [Central density = 54.1825 x avg_density.]\n",
    "        This is the best assumption for small stars like the Sun,\n",
    "        including both gas & radiation pressure for sizable stars,\n",
    "        & modeling hydrostatic equilibrium. As Main Sequence stars\n",
    "        age, their H-burning cores change their molecular weight\n",
    "        in the T > 10**7 K core until hydrogen is exhausted and the\n",
    "        core collapses, igniting the next fuel or spawning a white\n",
    "        dwarf or a red giant with a highly degenerate He core.\n",
    "        Note convective mixing little modifies mu(r) stability.\n",
    "        By calculating the mass of the H-burning core & normalizing\n",
    "        L_nuclear/L_star to unity by adjusting X(H), we can\n",
    "        compute the mass of hydrogen burned since star formation,\n",
    "        calculate the energy released, and divide by the luminosity\n",
    "        to estimate the age of Main Sequence stars. These n=3 \n",
    "        polytrope models may also well-approximate new stars during\n",
    "        their Helmholtz-Kelvin contraction to the Main Sequence,\n",
    "        although the mass-luminosity law may not then apply.\n",
    "      1 n=1.5, gamma=5/3 polytrope [dimmer than 0, physical.] \n",
    "        This is the best assumption for radiationless gas objects.\n",
    "        [Central concentration of matter and brightness increase with n.\n",
    "        [Central density = 5.99071 x avg_density.]: ",
};

constexpr std::string_view kLetterPrompt[] = {
    "OBAFGKM Spectral types like O3 V [regular] or O3 III [giant] accepted.\n",
    "Exotic types: W parallels O, R parallels K, N parallels M\n",
    "              S parallels M.\n",
    "For calibration only, type V specifies the Sun at 5770 deg K.\n",
    "V-type calibration entries ignore the following digit.\n",
    "Enter single-char code value for spectral type O,B,A,F,G,K or M:",
};

constexpr std::string_view kLetterRefusal[] = {
    "Spectral type not defined in MARIVOLT. Use OBAFGKM.\n",
    "Exotic types: W parallels O, R parallels K, N parallels M\n",
    "S parallels M.\n",
    "V used for the Sun in calibration checks only.\n",
};

// The eleven lines after the first, which carries the model number.
constexpr std::string_view kClassMenu[] = {
    "by MARIVOLT, except that giants [III] cause surface temp\n",
    "to be selected diferently than for dwarf [V], the default.\n",
    "Enter 1 for supergiants Ia, Ib, I.\n",
    "      2 for bright giants II.\n",
    "      3 for giants III.\n",
    "      4 for subgiants IV.\n",
    "      5 for ZAMS V zero-age main sequence.\n",
    "      6 for subdwarfs VI.\n",
    "      7 for white dwarfs VII.\n",
    "      8 for regular [dwarf V] class or if class is unknown: ",
};

// By the class menu's answer 1 to 8: the text printed after the type, and the code kept.
struct ClassAnswer {
  std::string_view text;
  int code;
};
constexpr ClassAnswer kClassAnswers[9] = {
    {"", 0},
    {" I, supergiant.\n", kSupergiant},
    {" II, bright giant.\n", kBrightGiant},
    {" III, giant.\n", kGiant},
    {" IV subgiant.\n", kSubgiant},
    {" ZAMS V, zero-age main seq.\n", kZams},
    {" VI, subdwarf.\n", kSubdwarf},
    {" VII, whitedwarf\n", kWhiteDwarf},
    {" V, dwarf or regular.\n", kDwarf},
};

char readletter(Console& console) {
  for (;;) {
    for (std::string_view line : kLetterPrompt) console.print(line);
    const char letter = raise_spectral_letter(console.readtoken().front());
    console.printf("\nInitial spectral type = %c.\n", letter);
    if (is_spectral_letter(letter)) return letter;
    for (std::string_view line : kLetterRefusal) console.print(line);
  }
}

double readsubtype(Console& console) {
  for (;;) {
    console.print("Enter floating-point value for the type [3.0 for A3, ect.]: ");
    const double number = console.readnumber();
    console.printf("\nEntered %2.1f.\n", number);
    if (number >= 0.0 && number <= 10.0) return number;
    console.print("Number must be in the range 0.0 through 10.0.\n");
  }
}

int readclass(Console& console, char letter, double number) {
  for (;;) {
    console.printf("\nCLASSIFICATION - model=%d. These are just used as tags\n", kModel);
    for (std::string_view line : kClassMenu) console.print(line);
    const int answer = console.readchoice();
    if (answer >= 1 && answer <= 8) {
      console.printf("\nNow spectral type = %s", spectral_type_name(letter, number).c_str());
      console.print(kClassAnswers[answer].text);
      return kClassAnswers[answer].code;
    }
    console.print("\n Domain Error: Spectral class must be 1-8 above.\n");
  }
}

}  // namespace

void starnameentry(Console& console, EntryState& s) {
  console.print("\nSTAR NAME ENTRY - Including notes, ray & declination, ect.\n");
  console.print("NO SPACES. Use underscores instead, as in Sirius_CMa.\n");
  console.print("Enter star name < 50 chars: ");
  s.sp.starname = console.readtoken();
  console.printf("Entered starname = %s.\n", s.sp.starname.c_str());
}

void structureentry(Console& console, EntryState& s) {
  for (;;) {
    for (std::string_view line : kStructureText) console.print(line);
    const int choice = console.readchoice();
    console.printf("\nEntered %d.\n", choice);
    if (choice >= 0 && choice <= 2) {
      s.starform = choice;
      return;
    }
    console.print("Error: Re-enter the structural assumptions, 0-2.\n");
  }
}

void magnitudeentry(Console& console, EntryState& s) {
  console.printf("\nVISUAL MAGNITUDE ENTRY - model=%d. -26.74 is Sun at 1 AU, T=5770 K.\n", kModel);
  console.print("                                  -1.42 is Sirius_A at 8.7 LY, Type=A1.\n");
  console.print("                                  8.65 is Sirius_B at 8.7 LY, Type=A5.\n");
  for (;;) {
    console.print("Enter floating-point visual magnitude m : ");
    const double m = console.readnumber();
    if (std::isfinite(m)) {
      console.printf("Entered visual magnitude = %e.\n\n", m);
      s.visualmag = m;
      return;
    }
    console.printf("m = %s is an illegal value. Try again.\n", console.value().c_str());
  }
}

void temperatureentry(Console& console, EntryState& s) {
  double t = 0.0;
  for (;;) {
    console.print("Enter floating-point surface temp in degrees K: ");
    t = console.readnumber();
    if (t > 0 && std::isfinite(t)) break;
    console.printf("T = %s is an illegal value. Try again.\n", console.value().c_str());
  }
  console.printf("Entered %e degrees Kelvin for model=%d.\n", t, kModel);
  const StarType type = spectral_type_from_temperature(t).value();
  s.surfacetemp = type.teff_k;
  s.sp.surftemp = type.teff_k;
  s.sp.equiv = 1;
  s.sp.spectcode = type.type.letter;
  s.sp.spectnumber = type.type.subtype;
  s.sp.classification = codeofclass(type.luminosity_class);
  console.printf("Equivilant to temp of spectral type %s V.\n\n",
                 spectral_type_name(s.sp.spectcode, s.sp.spectnumber).c_str());
}

void spectraltypeentry(Console& console, EntryState& s) {
  const char letter = readletter(console);
  s.sp.spectcode = letter;
  const double number = readsubtype(console);
  s.sp.spectnumber = number;
  // The fractional form of this line has no equals sign.
  const std::string name = spectral_type_name(letter, number);
  if (whole_subtype(number) >= 0)
    console.printf("\nNow spectral type = %s.\n", name.c_str());
  else
    console.printf("\nNow spectral type %s.\n", name.c_str());
  const int code = readclass(console, letter, number);
  s.sp.classification = code;
  s.sp.equiv = 0;
  const StarType type = spectral_type_from(letter, number, classofcode(code)).value();
  // No giant value for this type: the dwarf value stands in, the giant tag stays.
  if (type.giant_fallback)
    console.print("This temp undefined for giants [III]. Use default [2 for V].\n");
  s.sp.surftemp = type.teff_k;
  s.surfacetemp = type.teff_k;
  console.printf("Surface_temp[spectype] of star = %e Kelvin.\n", s.sp.surftemp);
}

void temperatureortypeentry(Console& console, EntryState& s) {
  console.printf("SURFACE TEMPERATURE OR SPECTRAL TYPE ENTRY - model=%d.\n", kModel);
  console.print("Enter 1 to enter the surface temp T_surface in degrees K, or\n");
  console.print("      2 to enter the spectral type specifying T_surface: ");
  const int choice = console.readchoice();
  console.printf("Entered %d.\n\n", choice);
  if (choice == 1)
    temperatureentry(console, s);
  else
    spectraltypeentry(console, s);
}

void starentry(Console& console, EntryState& s) {
  starnameentry(console, s);
  structureentry(console, s);
  magnitudeentry(console, s);
  temperatureortypeentry(console, s);
}

}  // namespace marivolt
