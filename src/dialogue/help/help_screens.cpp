/*
 * Shows reference tables about stars on the console and lets the reader walk from one to the next.
 * Each screen function prints its text, reads one choice and returns the Screen to open next,
 * without opening it itself. runchain feeds that value back to show until a screen returns none,
 * which gives control back to the caller. The public functions differ only in the screen they
 * start with. No state is kept between screens: what comes next depends on the present screen and
 * the answer alone, and the same digit can mean different things on different screens.
 */
#include "dialogue/help/help_screens.hpp"

namespace marivolt {

namespace {

// The screens chain into one another. The chain runs as a loop, not as nested calls: a long
// answer script that walks back and forth between two screens must not grow the stack.
enum class Screen {
  // Ends the chain. No text belongs to it; screens return it for every answer that has no case of
  // its own.
  none,
  // Within the chain this screen is opened only by morehelp, with answer 4.
  tsurf,
  spectraldata,
  listmainseq,
  brighteststars,
  // Has no public function of its own: the one way in is answer 1 on the brightest stars.
  morebrighteststars,
  neareststars,
  morehelp,
  // Within the chain this screen is opened only by morehelp, with answer 6.
  whitedwarfs,
};

// Three pairs of columns for the main sequence stand left of the double bar and one pair for the
// giants right of it. The types run down a column and go on at the top of the next, O and B first,
// then A to G, then K and M. The figures are plain text, so changing one alters what is shown and
// no calculation.
Screen showtsurf(Console& console) {
  console.print("Spectral Type and Tsurface in degrees Kelvin (Zombeck)\n");
  console.print("   Regular Main Sequence Stars [V]    || Giant Stars [III]\n");
  console.print("Type  Temp    Type Temp   Type  Temp  || Type  Temp\n");
  console.print("O5-O7 38000K  A0  10800K  K0    5240K || G5    5010K\n");
  console.print("O8-O9 35000K  A2   9730K  K2    4780K || G8    4870K\n");
  console.print("O9.5  31900K  A5   8620K  K5    4558K?|| K0    4720K\n");
  // The O types are used up here, so blanks fill the first pair to keep the later columns in line.
  console.print("              A7   8190K  K7    4410K || K2    4460K\n");
  console.print("B0    30000K                          || K3    4210K\n");
  console.print("B0.5  27000K  F0   7240K  M0    3920K || K4    4010K\n");
  console.print("B1    24200K  F2   6930K  M1    3680K || K5    3780K\n");
  console.print("B2    22100K  F5   6540K  M2    3500K || M0    3660K\n");
  console.print("B3    18800K  F8   6200K  M3    3360K || M1    3600K\n");
  console.print("B5    16400K              M4    3230K || M2    3500K\n");
  console.print("B6    15400K  G0   5920K  M5    3120K || M3    3300K\n");
  console.print("B7    14500K  G2   5780K  M6    2500K?|| M4    3100K\n");
  console.print("B8    13400K  G5   5610K  M7    2380K?|| M5    2950K\n");
  console.print("B9    13400K  G8   5490K  M8    2260K || M6    2800K\n");
  console.print("Spectral Type Characteristics\n");
  console.print("O > 25000K,          B 11000K < T < 25000K, A 7500K < T < 11000K\n");
  console.print("F 6000K < T < 7500K, G 5000K < T < 6000K,   K 3500K < T < 5000K\n");
  console.print("M 2200K < T < 3500K. Classes with different spectral lines are:\n");
  console.print("S 2200K < T < 3500K, R(C) 5000K < T < 3500K,N(C) 3500 < T < 2200,\n");
  console.print("W > 25000K,          WC > 25000K,           WN > 25000K [Wolf-Rayets]\n");
  console.print("ENTER 3 -> main menu, 5 -> more spectral data:");
  // Answer 3 needs no case: like every number but 5 it takes the default and ends the chain. The
  // other screens with a switch treat 3 the same way, so a mistyped number leaves the help instead
  // of being asked again.
  switch (console.readchoice()) {
    case 5:
      return Screen::spectraldata;
    default:
      return Screen::none;
  }
}

// An end point of the chain: whatever is answered, it returns none. Except for the second page of
// brightest stars, every other screen can open it, so a way onward added here would be open to
// nearly all of them.
Screen showspectraldata(Console& console) {
  console.print("SPECTRAL DATA REFERENCE - spectral classes of the Harvard classification\n");
  console.print("COLORS:        red, orange, yellow, green,   blue,  violet,\n");
  console.print("nanometers:    >610 590-610 570-590 500-570 450-500 < 450.\n");
  console.print("CLASS   spectra   color      color_index  eff.temp.  examples\n");
  console.print("O    He II,He I   blue        -0.3     28,000-50,000  epsilon Ori.\n");
  console.print("B      He I, H    blue-white  -0.2      9,900-28,000 Rigel,Spica\n");
  console.print("A         H       white        0.0      7,400-9,900  Vega,Sirius\n");
  console.print("F      metals,H   yellow-white 0.3      6,000-7,400  Procyon\n");
  console.print("G    Ca II,metals yellow       0.7      4,900-6,000  Sun, Alpha Cen\n");
  console.print("K  Ca II, molec.  orange       1.2      3,500-4,900  Arcturus\n");
  console.print("M TiO, Ca I,molec.orange-red   1.4      2,000-3,500  Betelguese\n");
  console.print("R       CN,C      orange-red   1.7      3,500-5,400  ...   carbon stars\n");
  console.print("S     ZrO,molec.  orange-red   1.7      2,000-3,500  R Cyg carbon stars\n");
  console.print("N        C        red          > 2      1,900-3,500  R Lep carbon stars\n");
  // From here the layout changes from one class per line to two spectral lines side by side, each
  // with its wavelength and, where given, its letter.
  console.print("PROMINENT SPECTRAL LINES - 1 nm = 10 Angstrom Units\n");
  console.print("hydrogen          -> 656.3 nm, C    neutral sodium -> 589.3 nm D\n");
  console.print("neutral Helium    -> 587.6 nm, ...  neutral iron   -> 527.0 nm E\n");
  console.print("neutral magnesium -> 516.7 nm,517.3, 518.4 b\n");
  console.print("TiO, cool stars   -> 495.5 nm,      hydrogen       -> 486.1 nm F\n");
  console.print("ionized He, hot   -> 468.6 nm,      Fe I           -> 438.4 nm d\n");
  console.print("CH molecule       -> 430.0 nm, G    hydrogen H     -> 434.0 nm ...\n");
  console.print("neutral Ca I      -> 422.7 nm, g    hydrogen H     -> 410.1 nm h\n");
  console.print("ionized Ca II     -> 396.8 nm, H    ionized Ca II  -> 393.4 nm K\n");
  console.print("Enter 3 to return to main menu :");
  // The answer is read and dropped. The call still matters: it holds the screen until the reader
  // answers, and it takes the answer out of the input, so that the caller's next question does not
  // receive it.
  console.readchoice();
  return Screen::none;
}

// Two parts on one screen: a short table of stars, then notes on the polytrope models. Within the
// chain it is opened by answer 2 on the nearest stars or on the white dwarfs, where the prompt
// calls it "stars & help".
Screen showlistmainseq(Console& console) {
  console.print("Properties of some well-known Main Sequence Stars..\n");
  console.print("M.Schwarzschild Main Sequence chemistry X=0.75, Y=0.23, Z=0.02\n");
  console.print("STAR       Derived Properties [Book] || Observed Properties || III=Giant\n");
  console.print("NAME(Constella) M/Msun   R/Rsun  L/Lsun Distance mag m Spectrum->Tsurf\n");
  console.print("Eltanin(Draco)                   145    100 LY   2.22   K5 III   3780K\n");
  console.print("Enif(Pegasus)                    5800   780 LY   2.31   K2 Ib    4460K\n");
  console.print("Fomalhaut(P.A)             2(bhm)14     23 LY    1.17   A3 V     8990K\n");
  console.print("Gienah(Corvus)                   1200   450 LY   2.6    B8 III   13400K(zom)\n");
  console.print("Agena(Centaur)                   10,000 490 LY   0.66   B1 II    24200K?B1 V\n");
  // The notes are one running text broken by hand. A changed sentence may need the following lines
  // broken again to keep the width.
  console.print("HELP NOTES: The internal structure of the stars is still under test.\n");
  console.print("Based on theoretical analysis, we may consider stars as Eddington Standard\n");
  console.print("Model polytropes with n=3 and gamma = 4/3.  These models include both the\n");
  console.print("gas & radiation pressure. Lighter stars with no radiation pressure may be\n");
  console.print("represented by polytropes of with n=1.5 and gamma=5/3.  As MS stars age\n");
  console.print("they become more inhomogeneous, finally growing H-depleted cores in their\n");
  console.print("central regions that may collapse to a white dwarf state with the ejection\n");
  console.print("of a planetary nebula. Stars have lifetimes going like 13x10**9(Msun/M)**3\n");
  console.print("years, so that heavier stars are more likely to be mature, with denser\n");
  console.print("core regions. NUVIREX considers the equation of radiative equilibrium\n");
  console.print("to apply to the determination of L_radiation(r), the radiative part\n");
  console.print("energy transmission partition, so that dT/dr is not determined by L(r),\n");
  console.print("but by the hydrostatic equilibrium with gas plus radiation pressure\n");
  console.print("as described by the n=3, gamma=4/3 polytropes. This gets good results.\n");
  console.print("Enter 1->brightest stars, 2->nearest stars, 3->Main Menu, 4->Refs: ");
  // Answer 5 is accepted as well as the four numbers in the prompt, and opens the spectral data.
  switch (console.readchoice()) {
    case 1:
      return Screen::brighteststars;
    case 2:
      return Screen::neareststars;
    case 4:
      return Screen::morehelp;
    case 5:
      return Screen::spectraldata;
    default:
      return Screen::none;
  }
}

// First page of the brightest stars. It prints the column headings for both pages, so a change to
// the column widths here has to be made in showmorebrighteststars too.
Screen showbrighteststars(Console& console) {
  console.print("THE BRIGHTEST STARS as seen from Earth.\n");
  console.print("STAR              SCI.NAME   DISTANCE  VISUAL_MAG SPECTRAL_TYPE\n");
  console.print("Sirius            Alpha CMa  8.6 LY    -1.46      G2 V\n");
  console.print("Canopus           Alpha Car  74  LY    -0.72      A9 II\n");
  console.print("Rigil Kentaurus   Alpha Cen  4.3 LY    -0.27      G2 V + K1 V\n");
  console.print("Arcturus          Alpha Boo  34  LY    -0.04      K1.5 III\n");
  console.print("Vega              Alpha Lyr  25  LY    -0.03      A0 V\n");
  console.print("Capella           Alpha Aur  41  LY    -0.08      G6 III + G2 III\n");
  console.print("Rigel             Beta Ori   1400 LY    0.12      B8 I\n");
  console.print("Procyon           Alpha CMi  11.4 LY    0.38      F5 IV-V\n");
  console.print("Archernar         Alpha Eri  69   LY    0.46      B3 V\n");
  console.print("Betelguese        Alpha Ori  1400 LY    0.50(var) M2 I\n");
  console.print("Hadar             Beta Cen   320 LY     0.61(var) B1 III\n");
  console.print("Acrux             Alpha Cru  510 LY     0.76      B0.5 I + B1 V\n");
  console.print("Altair            Alpha Aql  16  LY     0.77      A7 V\n");
  console.print("Aldebaran         Alpha Tau  60  LY     0.85(var) K5 III\n");
  console.print("Antares           Alpha Sco  520 LY     0.96(var) M1.5 I\n");
  console.print("Spica             Apha Vir   220 LY     0.98(var) B1 V\n");
  console.print("Pollux            Beta Gem   40 LY      1.14      K0 III\n");
  console.print("Fomalhaut         Alpha PsA  22 LY      1.16      A3 V\n");
  console.print("Becrux            Beta Cru   460 LY     1.25(var) B0.5 III\n");
  console.print("Deneb             Alpha Cyg  1500 LY    1.25      A2 I\n");
  console.print("Regulus           Alpha Leo  69  LY     1.35      B7 V\n");
  console.print("Enter 1 ->more brightest stars, 2 ->nearest stars, 3 ->main menu: ");
  // The prompt names 1, 2 and 3, but 4 and 5 work here too, with the meanings they have on the
  // nearest stars: references and spectral data.
  switch (console.readchoice()) {
    case 1:
      // Opens the second page, which leads nowhere but out. To reach another table from this one,
      // the reader must choose it here.
      return Screen::morebrighteststars;
    case 2:
      return Screen::neareststars;
    case 4:
      return Screen::morehelp;
    case 5:
      return Screen::spectraldata;
    default:
      return Screen::none;
  }
}

// Its prompt offers only the way back; the answer is read and not used.
Screen showmorebrighteststars(Console& console) {
  // The rows carry on the table of showbrighteststars and print no heading, so they read properly
  // only right after that page.
  console.print("Adhara            Epsilon CMa 570 LY    1.5       B2 II\n");
  console.print("Castor            Alpha Gem   49  LY    1.57      A1V + A2V\n");
  console.print("Gacrux            Gamma Cru   120 LY    1.63(var) M3.5 III\n");
  console.print("Shaula            Lamda Sco   330 LY    1.63(var) B1.5 IV\n");
  console.print("Enter 3 to return to main menu: ");
  console.readchoice();
  return Screen::none;
}

// The rows are ordered by distance, from 4.2 to 11.4 light-years, so a new star belongs at the
// place its distance gives it. Members of one system have a row each, because their magnitudes and
// types differ.
Screen showneareststars(Console& console) {
  console.print("NEAREST STARS as seen from Earth.\n");
  console.print("STAR              SCI.NAME   DISTANCE  VISUAL_MAG SPECTRAL_TYPE\n");
  console.print("Proxima Centauri V645 Cen    4.2 LY    11.05(var)  M5.5 V\n");
  console.print("Rigil Kentaurus  Alpha Cen A 4.3 LY    -0.01       G2 V\n");
  console.print("                 Alpha Cen B 4.3 LY     1.33       K1 V\n");
  console.print("Barnard's Star               6.0 LY     9.54       M3.8 V\n");
  console.print("Wolf 359         CN Leo      7.7 LY     13.53(var) M5.8 V\n");
  console.print("                 BD+36 2147  8.2 LY     7.5        M2.1 V\n");
  console.print("Luyten 726-8A    UV Cet A    8.4 LY     12.52(var) M5.6 V\n");
  // The name is shortened because it continues the row above: this is the companion, Luyten
  // 726-8B.
  console.print("          -8B    UV Cet B    8.4 LY     13.02(var) M5.6 V\n");
  console.print("Sirus A          Alpha CMa A 8.6 LY     -1.46      A1 V\n");
  console.print("      B          Alpha CMa B 8.6 LY     8.3        DA VII\n");
  console.print("Ross 154                     9.4 LY     10.45      M3.6 V\n");
  console.print("Ross 248                    10.4 LY     12.29      M4.9 V\n");
  console.print("                Epsilon Eri 10.8 LY     3.73       K2 V\n");
  console.print("Ross 128                    10.9 LY     11.10      M4.1 V\n");
  console.print("                61 Cyg A    11.1 LY     5.3(var)   K3.5 V\n");
  console.print("                61 Cyg B    11.1 LY     6.03       K4.7 V\n");
  console.print("                Epsilon Ind 11.2 LY     4.68       K3 V\n");
  console.print("                BD+43 44 A  11.2 LY     8.08       M1.3\n");
  console.print("                BD+43 44 B  11.2 LY     11.06      M3.8\n");
  console.print("Luyten 789-6                11.2 LY     12.18      \n");
  console.print("Procyon A       Alpha CMi A 11.4 LY     0.38       F5 IV-V\n");
  console.print("Enter 1->brightest stars, 2->stars & help, 3->main menu 4->Refs: ");
  // Answers 1 and 2 can lead back to screens already seen. Starting here, 1 opens the brightest
  // stars and 2 there returns to this table, which is then printed again in full. Answer 5 works
  // without being named in the prompt.
  switch (console.readchoice()) {
    case 1:
      return Screen::brighteststars;
    case 2:
      return Screen::listmainseq;
    case 4:
      return Screen::morehelp;
    case 5:
      return Screen::spectraldata;
    default:
      return Screen::none;
  }
}

// The book list, and the widest junction of the chain: it alone opens the temperature table and
// the white dwarfs. The numbers in brackets are cited elsewhere, as [7] is in the heading of
// showwhitedwarfs, so a new entry is best added at the end.
Screen showmorehelp(Console& console) {
  console.print("REFERENCES - \n");
  console.print("[1] E. Bohm-Vitense, Introduction to Stellar Astrophysics, Vols. 1-3,\n");
  console.print("    1989-1992.\n");
  console.print("[2] G.S. Bisnovatyi-Kogan, Stellar Physics, Vols. 1-2, 2001-2002.\n");
  console.print("[3] D.D. Clayton, Principles of Stellar Evolution and Nucleosynthesis,\n");
  console.print("    1968, reprinted 1983.\n");
  console.print("[4] A.C. Phillips, The Physics of Stars, 2nd ed., 1999.\n");
  console.print("[5] W.K. Rose, Advanced Stellar Astrophysics, 1998.\n");
  console.print("[6] M. Schwarzschild, Structure and Evolution of the Stars,\n");
  console.print("    1958.\n");
  console.print("[7] M.V. Zombeck, Handbook of Space Astronomy and Astrophysics, 2nd ed.,\n");
  console.print("    1990.\n");
  console.print("[8] The MARIVOLT team, Polytrope models of observed stars (see README.md).\n");
  console.print("[9] The MARIVOLT team, Nuclear luminosity and age of a polytrope star,\n");
  console.print("    notes distributed with the program.\n");
  console.print("[10] International Astronomical Union, https://www.iau.org/\n");
  console.print("[11] European Southern Observatory, https://www.eso.org/public/\n");
  console.print("MARIVOLT is one of the star-model programs written by the MARIVOLT team.\n");
  console.print("On-line catalogue of the team's programs and notes: see README.md.\n");
  console.print("Contact: the MARIVOLT team, at the address given in README.md.\n");
  console.print("The books above are available from booksellers and libraries.\n");
  console.print("\n");
  console.print("\n");
  console.print("Enter 1->brightest stars, 2->nearest stars, 3->Main Menu, \n");
  // The six leading blanks are as wide as "Enter ", which puts answer 4 under answer 1.
  console.print("      4->Tsurface & type, 5->spectral data, 6->White Dwarfs : ");
  // Here 4 means the temperature table, while on the star tables it means this list of references.
  // The cases follow this screen's own prompt and cannot be copied from another one.
  switch (console.readchoice()) {
    case 1:
      return Screen::brighteststars;
    case 2:
      return Screen::neareststars;
    case 4:
      return Screen::tsurf;
    case 5:
      return Screen::spectraldata;
    case 6:
      return Screen::whitedwarfs;
    default:
      return Screen::none;
  }
}

// Stars with a known radius or mass take a second, indented line, since the table has no columns
// for them. Blanks stand where a distance is not given.
Screen showwhitedwarfs(Console& console) {
  console.print("WHITE DWARF STARS, data after the Handbook of Space Astronomy [7]\n");
  console.print("STAR              SCI.NAME   DISTANCE  VISUAL_MAG SPECTRAL_TYPE\n");
  console.print("Sirius B in Canis Major       8.7 LY    8.65      D A5\n");
  console.print("  radius=30,571 km, M/Msun=0.98  \n");
  console.print("Procyon B in Canis Minor      11.3 LY   10.8         ? \n");
  console.print("                    M/Msun=0.65\n");
  console.print("40 Eridani B in Eridanus      16 LY      9.7      D A\n");
  console.print("  radius=27,353 km  M/Msun=0.44\n");
  console.print("Van Maanen's Star in Pices              12.4      D G\n");
  console.print("  radius=12550 km \n");
  console.print("LP 357-186 in Taurus                    18.3\n");
  console.print("  radius=1931 km \n");
  console.print("h Per 1166                    130 LY    13.7      D A\n");
  console.print("G107-70 in Lynx                30 LY    14.9      DC\n");
  console.print("NGC2477-116 in Puppis         130 LY    13.7      D A\n");
  console.print("HL4 in Orion, called LP658-2   22 LY    14.5      G5 or K\n");
  console.print("W457 in Virgo                  42 LY    15.9      DC\n");
  // The extra newlines leave three empty lines between the table and the prompt.
  console.print("W489 in Virgo                  25 LY    14.7      D K\n\n\n\n");
  // The blank after the newline and the five that open the next string make six, the width of
  // "Enter ", so answer 5 stands under answer 1. Changing one string alone shifts the line.
  console.print("Enter 1->brightest stars, 2->stars & help, 3->main menu 4->Refs,\n ");
  console.print("     5->nearest stars    6->spectral data: ");
  // The numbers 5 and 6 differ from the other screens: 5 opens the nearest stars and 6 the
  // spectral data, which elsewhere is 5.
  switch (console.readchoice()) {
    case 1:
      return Screen::brighteststars;
    case 2:
      return Screen::listmainseq;
    case 4:
      return Screen::morehelp;
    case 5:
      return Screen::neareststars;
    case 6:
      return Screen::spectraldata;
    default:
      return Screen::none;
  }
}

// The one place where a Screen value is tied to its function. A new screen needs an enumerator, a
// function and a case here; without the case it falls through to the return below and the chain
// ends with nothing printed.
Screen show(Screen screen, Console& console) {
  switch (screen) {
    case Screen::tsurf:
      return showtsurf(console);
    case Screen::spectraldata:
      return showspectraldata(console);
    case Screen::listmainseq:
      return showlistmainseq(console);
    case Screen::brighteststars:
      return showbrighteststars(console);
    case Screen::morebrighteststars:
      return showmorebrighteststars(console);
    case Screen::neareststars:
      return showneareststars(console);
    case Screen::morehelp:
      return showmorehelp(console);
    case Screen::whitedwarfs:
      return showwhitedwarfs(console);
    // Listed although runchain stops before passing it. With every enumerator named and no
    // default, a compiler that checks switches over enums can report a screen left out.
    case Screen::none:
      break;
  }
  return Screen::none;
}

// Each screen has printed everything it prints before it opens the next one, so running the
// chain here shows the same text and asks the same questions as screens calling screens.
void runchain(Screen first, Console& console) {
  // The loop has no step part, because the body itself replaces screen with the next one. Starting
  // at brighteststars, the answers 2, 1 and 3 give neareststars, brighteststars and none: three
  // calls of show, each finished before the next begins. An exception from the console is not
  // caught here and ends the chain at once.
  for (Screen screen = first; screen != Screen::none;) screen = show(screen, console);
}

}  // namespace

// Like the functions below it, this returns only when a screen has answered none, which may be
// many screens later. From here the reader can go on to the spectral data or leave.
void tsurf(Console& console) {
  runchain(Screen::tsurf, console);
}
// Shows exactly one screen, since showspectraldata always returns none.
void spectraldata(Console& console) {
  runchain(Screen::spectraldata, console);
}
void listmainseq(Console& console) {
  runchain(Screen::listmainseq, console);
}
// The only public way in that starts one answer away from the second page of brightest stars.
void brighteststars(Console& console) {
  runchain(Screen::brighteststars, console);
}
void neareststars(Console& console) {
  runchain(Screen::neareststars, console);
}
// The best starting point for seeing everything. Five screens open directly from it, and the other
// two follow in one more step: the second page from the brightest stars, the stars and help from
// the nearest stars or the white dwarfs.
void morehelp(Console& console) {
  runchain(Screen::morehelp, console);
}
void whitedwarfs(Console& console) {
  runchain(Screen::whitedwarfs, console);
}

}  // namespace marivolt
