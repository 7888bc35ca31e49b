// Expected console text for end-to-end runs: the program's fixed lines as the user sees them,
// and a matcher that walks the whole output through them. Lines whose wording the program
// chooses itself (the banner and contact lines, two screen headings, the reference list) are
// matched here as whole lines of any text; their own tests check what they say.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace marivolt::testing {

// Builds the console output an end-to-end run should print and compares it with what was captured.
// The small factories each return a one-piece transcript, operator+ joins them in print order, and
// the screen constants supply the long fixed texts. matches() then walks the output once from the
// front with a single offset. Each kind of piece settles by itself how many bytes it consumes, so
// no backtracking is needed, and the first piece that does not fit ends the walk with a message
// giving its index and offset.
struct Piece {
  enum Kind { literal, anylines, banner };
  Kind kind = literal;
  std::string text;  // literal: the exact bytes
  int count = 0;     // anylines: this many non-empty lines, each ending in a newline
};
using Transcript = std::vector<Piece>;

// Adds no line ending of its own, so a caller that expects one has to put it in the bytes. Two
// texts joined with + therefore match as one unbroken run.
inline Transcript text(std::string bytes) {
  return {Piece{Piece::literal, std::move(bytes), 0}};
}
// A count of 0 consumes nothing. Empty lines never fit this piece, so a blank line in the output
// has to be written out as text("\n").
inline Transcript anylines(int count) {
  return {Piece{Piece::anylines, {}, count}};
}
// The output's first line, wherever it appears again (it carries the build date and time).
inline Transcript bannerline() {
  return {Piece{Piece::banner, {}, 0}};
}

// Takes the left side by value, so the caller's transcript stays unchanged and the same transcript
// can be given on both sides; inserting a vector's own range into itself would be undefined.
// Transcript is only an alias of std::vector, but code in other namespaces still finds this
// operator, because argument-dependent lookup also searches the namespace of the element type
// Piece.
inline Transcript operator+(Transcript a, const Transcript& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Covers the menu from the introduction to the prompt; menu() puts the two lines above it in
// front. The prompt ends in a space without a newline, so whatever the program prints next has to
// follow on the same line in the transcript too.
inline const std::string kMenuText =
    "Basic results for the model you define are written to marivolt.txt.\n"
    "THIS FILE IS REWRITTEN when marivolt.exe is executed, so save files.\n"
    "marivolt.txt is written to the same directory marivolt.exe inhabits.\n"
    "Aller-Clayton Main Sequence chemical default: X=0.60, Y=0.38, Z=0.02.\n"
    "MARIVOLT scans around the nominal distance to find Lnuc/Lobserved=1,\n"
    "the Zero Age Main Sequence distance, & Lnuc/Lobserved > 1 distances\n"
    "such that the corresponding star age < Main Sequence Stellar Lifetime.\n"
    "The ZAMS distance is an upper limit for stable star distance. However,\n"
    "stars with L_nuc < L_observed may be contracting to the Main Sequence.\n"
    "STAR       Derived Properties [Book] || Observed Properties || III=Giant\n"
    "NAME(Constella) M/Msun R/Rsun  L/Lsun Distance mag m Spectrum->Tsurf\n"
    "Sun             1.0    1.0     1.0    1 AU    -26.74  G2       5770K\n"
    "Aldebaran(Tau)        40.0(bhm)125    68 LY    0.86   K5 III   3400K\n"
    "Altair(Aquila)                 11     16 LY    0.77   A7 V     8190K\n"
    "Bellatrix(Ori)                 4000   470 LY   1.64   B2 III   22100K\n"
    "Deneb(Cygnus)   25      60(bhm)60,000 1600 LY  1.26   A2 Ia    9700K\n"
    "Denebola(Leo)                  20     43 LY    2.14   A3 V     9360K\n"
    "Hamal(Aries)                   70      75 LY   2.00   K2 III   4210K\n"
    "Regulus(Leo)            5(bhm) 160     85 LY   1.36   B7 V     13000K\n"
    "Sirius(Ca.Ma.)   2.35 1.8(bhm) 23     8.7 LY  -1.42   A1       10265K\n"
    "Enter 1 to display more sample input - main sequence star data & help.\n"
    "      2 to compute from distance, visual magnitude, and spectral type,\n"
    "      3 to exit MARIVOLT, 4 to view spectral-type vs. temp.: ";

// Ends directly after the colon, with no space, unlike the menu prompt. The comparison is by byte,
// so adding a space here for uniformity would make the match fail at the prompt.
inline const std::string kTsurfText =
    "Spectral Type and Tsurface in degrees Kelvin (Zombeck)\n"
    "   Regular Main Sequence Stars [V]    || Giant Stars [III]\n"
    "Type  Temp    Type Temp   Type  Temp  || Type  Temp\n"
    "O5-O7 38000K  A0  10800K  K0    5240K || G5    5010K\n"
    "O8-O9 35000K  A2   9730K  K2    4780K || G8    4870K\n"
    "O9.5  31900K  A5   8620K  K5    4558K?|| K0    4720K\n"
    "              A7   8190K  K7    4410K || K2    4460K\n"
    "B0    30000K                          || K3    4210K\n"
    "B0.5  27000K  F0   7240K  M0    3920K || K4    4010K\n"
    "B1    24200K  F2   6930K  M1    3680K || K5    3780K\n"
    "B2    22100K  F5   6540K  M2    3500K || M0    3660K\n"
    "B3    18800K  F8   6200K  M3    3360K || M1    3600K\n"
    "B5    16400K              M4    3230K || M2    3500K\n"
    "B6    15400K  G0   5920K  M5    3120K || M3    3300K\n"
    "B7    14500K  G2   5780K  M6    2500K?|| M4    3100K\n"
    "B8    13400K  G5   5610K  M7    2380K?|| M5    2950K\n"
    "B9    13400K  G8   5490K  M8    2260K || M6    2800K\n"
    "Spectral Type Characteristics\n"
    "O > 25000K,          B 11000K < T < 25000K, A 7500K < T < 11000K\n"
    "F 6000K < T < 7500K, G 5000K < T < 6000K,   K 3500K < T < 5000K\n"
    "M 2200K < T < 3500K. Classes with different spectral lines are:\n"
    "S 2200K < T < 3500K, R(C) 5000K < T < 3500K,N(C) 3500 < T < 2200,\n"
    "W > 25000K,          WC > 25000K,           WN > 25000K [Wolf-Rayets]\n"
    "ENTER 3 -> main menu, 5 -> more spectral data:";

// Holds the screen's own heading as well as its prompt, so screentext() uses it without an
// anylines piece in front.
inline const std::string kListMainSeqText =
    "Properties of some well-known Main Sequence Stars..\n"
    "M.Schwarzschild Main Sequence chemistry X=0.75, Y=0.23, Z=0.02\n"
    "STAR       Derived Properties [Book] || Observed Properties || III=Giant\n"
    "NAME(Constella) M/Msun   R/Rsun  L/Lsun Distance mag m Spectrum->Tsurf\n"
    "Eltanin(Draco)                   145    100 LY   2.22   K5 III   3780K\n"
    "Enif(Pegasus)                    5800   780 LY   2.31   K2 Ib    4460K\n"
    "Fomalhaut(P.A)             2(bhm)14     23 LY    1.17   A3 V     8990K\n"
    "Gienah(Corvus)                   1200   450 LY   2.6    B8 III   13400K(zom)\n"
    "Agena(Centaur)                   10,000 490 LY   0.66   B1 II    24200K?B1 V\n"
    "HELP NOTES: The internal structure of the stars is still under test.\n"
    "Based on theoretical analysis, we may consider stars as Eddington Standard\n"
    "Model polytropes with n=3 and gamma = 4/3.  These models include both the\n"
    "gas & radiation pressure. Lighter stars with no radiation pressure may be\n"
    "represented by polytropes of with n=1.5 and gamma=5/3.  As MS stars age\n"
    "they become more inhomogeneous, finally growing H-depleted cores in their\n"
    "central regions that may collapse to a white dwarf state with the ejection\n"
    "of a planetary nebula. Stars have lifetimes going like 13x10**9(Msun/M)**3\n"
    "years, so that heavier stars are more likely to be mature, with denser\n"
    "core regions. NUVIREX considers the equation of radiative equilibrium\n"
    "to apply to the determination of L_radiation(r), the radiative part\n"
    "energy transmission partition, so that dT/dr is not determined by L(r),\n"
    "but by the hydrostatic equilibrium with gas plus radiation pressure\n"
    "as described by the n=3, gamma=4/3 polytropes. This gets good results.\n"
    "Enter 1->brightest stars, 2->nearest stars, 3->Main Menu, 4->Refs: ";

// The runs of spaces between columns are part of the comparison, and they are not regular from row
// to row; realigning the table would break the match.
inline const std::string kBrightestStarsText =
    "THE BRIGHTEST STARS as seen from Earth.\n"
    "STAR              SCI.NAME   DISTANCE  VISUAL_MAG SPECTRAL_TYPE\n"
    "Sirius            Alpha CMa  8.6 LY    -1.46      G2 V\n"
    "Canopus           Alpha Car  74  LY    -0.72      A9 II\n"
    "Rigil Kentaurus   Alpha Cen  4.3 LY    -0.27      G2 V + K1 V\n"
    "Arcturus          Alpha Boo  34  LY    -0.04      K1.5 III\n"
    "Vega              Alpha Lyr  25  LY    -0.03      A0 V\n"
    "Capella           Alpha Aur  41  LY    -0.08      G6 III + G2 III\n"
    "Rigel             Beta Ori   1400 LY    0.12      B8 I\n"
    "Procyon           Alpha CMi  11.4 LY    0.38      F5 IV-V\n"
    "Archernar         Alpha Eri  69   LY    0.46      B3 V\n"
    "Betelguese        Alpha Ori  1400 LY    0.50(var) M2 I\n"
    "Hadar             Beta Cen   320 LY     0.61(var) B1 III\n"
    "Acrux             Alpha Cru  510 LY     0.76      B0.5 I + B1 V\n"
    "Altair            Alpha Aql  16  LY     0.77      A7 V\n"
    "Aldebaran         Alpha Tau  60  LY     0.85(var) K5 III\n"
    "Antares           Alpha Sco  520 LY     0.96(var) M1.5 I\n"
    "Spica             Apha Vir   220 LY     0.98(var) B1 V\n"
    "Pollux            Beta Gem   40 LY      1.14      K0 III\n"
    "Fomalhaut         Alpha PsA  22 LY      1.16      A3 V\n"
    "Becrux            Beta Cru   460 LY     1.25(var) B0.5 III\n"
    "Deneb             Alpha Cyg  1500 LY    1.25      A2 I\n"
    "Regulus           Alpha Leo  69  LY     1.35      B7 V\n"
    "Enter 1 ->more brightest stars, 2 ->nearest stars, 3 ->main menu: ";

// Starts straight with a star's row, without heading or column titles. Its prompt offers only the
// way back to the main menu.
inline const std::string kMoreBrightestStarsText =
    "Adhara            Epsilon CMa 570 LY    1.5       B2 II\n"
    "Castor            Alpha Gem   49  LY    1.57      A1V + A2V\n"
    "Gacrux            Gamma Cru   120 LY    1.63(var) M3.5 III\n"
    "Shaula            Lamda Sco   330 LY    1.63(var) B1.5 IV\n"
    "Enter 3 to return to main menu: ";

// The Luyten 789-6 row has no spectral type and ends in spaces before its newline. Those spaces
// are compared like any other bytes and have to stay.
inline const std::string kNearestStarsText =
    "NEAREST STARS as seen from Earth.\n"
    "STAR              SCI.NAME   DISTANCE  VISUAL_MAG SPECTRAL_TYPE\n"
    "Proxima Centauri V645 Cen    4.2 LY    11.05(var)  M5.5 V\n"
    "Rigil Kentaurus  Alpha Cen A 4.3 LY    -0.01       G2 V\n"
    "                 Alpha Cen B 4.3 LY     1.33       K1 V\n"
    "Barnard's Star               6.0 LY     9.54       M3.8 V\n"
    "Wolf 359         CN Leo      7.7 LY     13.53(var) M5.8 V\n"
    "                 BD+36 2147  8.2 LY     7.5        M2.1 V\n"
    "Luyten 726-8A    UV Cet A    8.4 LY     12.52(var) M5.6 V\n"
    "          -8B    UV Cet B    8.4 LY     13.02(var) M5.6 V\n"
    "Sirus A          Alpha CMa A 8.6 LY     -1.46      A1 V\n"
    "      B          Alpha CMa B 8.6 LY     8.3        DA VII\n"
    "Ross 154                     9.4 LY     10.45      M3.6 V\n"
    "Ross 248                    10.4 LY     12.29      M4.9 V\n"
    "                Epsilon Eri 10.8 LY     3.73       K2 V\n"
    "Ross 128                    10.9 LY     11.10      M4.1 V\n"
    "                61 Cyg A    11.1 LY     5.3(var)   K3.5 V\n"
    "                61 Cyg B    11.1 LY     6.03       K4.7 V\n"
    "                Epsilon Ind 11.2 LY     4.68       K3 V\n"
    "                BD+43 44 A  11.2 LY     8.08       M1.3\n"
    "                BD+43 44 B  11.2 LY     11.06      M3.8\n"
    "Luyten 789-6                11.2 LY     12.18      \n"
    "Procyon A       Alpha CMi A 11.4 LY     0.38       F5 IV-V\n"
    "Enter 1->brightest stars, 2->stars & help, 3->main menu 4->Refs: ";

// After its heading line.
inline const std::string kSpectralDataText =
    "COLORS:        red, orange, yellow, green,   blue,  violet,\n"
    "nanometers:    >610 590-610 570-590 500-570 450-500 < 450.\n"
    "CLASS   spectra   color      color_index  eff.temp.  examples\n"
    "O    He II,He I   blue        -0.3     28,000-50,000  epsilon Ori.\n"
    "B      He I, H    blue-white  -0.2      9,900-28,000 Rigel,Spica\n"
    "A         H       white        0.0      7,400-9,900  Vega,Sirius\n"
    "F      metals,H   yellow-white 0.3      6,000-7,400  Procyon\n"
    "G    Ca II,metals yellow       0.7      4,900-6,000  Sun, Alpha Cen\n"
    "K  Ca II, molec.  orange       1.2      3,500-4,900  Arcturus\n"
    "M TiO, Ca I,molec.orange-red   1.4      2,000-3,500  Betelguese\n"
    "R       CN,C      orange-red   1.7      3,500-5,400  ...   carbon stars\n"
    "S     ZrO,molec.  orange-red   1.7      2,000-3,500  R Cyg carbon stars\n"
    "N        C        red          > 2      1,900-3,500  R Lep carbon stars\n"
    "PROMINENT SPECTRAL LINES - 1 nm = 10 Angstrom Units\n"
    "hydrogen          -> 656.3 nm, C    neutral sodium -> 589.3 nm D\n"
    "neutral Helium    -> 587.6 nm, ...  neutral iron   -> 527.0 nm E\n"
    "neutral magnesium -> 516.7 nm,517.3, 518.4 b\n"
    "TiO, cool stars   -> 495.5 nm,      hydrogen       -> 486.1 nm F\n"
    "ionized He, hot   -> 468.6 nm,      Fe I           -> 438.4 nm d\n"
    "CH molecule       -> 430.0 nm, G    hydrogen H     -> 434.0 nm ...\n"
    "neutral Ca I      -> 422.7 nm, g    hydrogen H     -> 410.1 nm h\n"
    "ionized Ca II     -> 396.8 nm, H    ionized Ca II  -> 393.4 nm K\n"
    "Enter 3 to return to main menu :";

// Begins with the column titles, since the heading line above them is matched by an anylines piece
// in screentext(). Several rows end in spaces that count. The four newlines after the W489 row
// make three empty lines, which anylines could not match. In the prompt, the space after the last
// newline joins the five that open the next literal, so that line starts with six spaces.
inline const std::string kWhiteDwarfsText =
    "STAR              SCI.NAME   DISTANCE  VISUAL_MAG SPECTRAL_TYPE\n"
    "Sirius B in Canis Major       8.7 LY    8.65      D A5\n"
    "  radius=30,571 km, M/Msun=0.98  \n"
    "Procyon B in Canis Minor      11.3 LY   10.8         ? \n"
    "                    M/Msun=0.65\n"
    "40 Eridani B in Eridanus      16 LY      9.7      D A\n"
    "  radius=27,353 km  M/Msun=0.44\n"
    "Van Maanen's Star in Pices              12.4      D G\n"
    "  radius=12550 km \n"
    "LP 357-186 in Taurus                    18.3\n"
    "  radius=1931 km \n"
    "h Per 1166                    130 LY    13.7      D A\n"
    "G107-70 in Lynx                30 LY    14.9      DC\n"
    "NGC2477-116 in Puppis         130 LY    13.7      D A\n"
    "HL4 in Orion, called LP658-2   22 LY    14.5      G5 or K\n"
    "W457 in Virgo                  42 LY    15.9      DC\n"
    "W489 in Virgo                  25 LY    14.7      D K\n\n\n\n"
    "Enter 1->brightest stars, 2->stars & help, 3->main menu 4->Refs,\n "
    "     5->nearest stars    6->spectral data: ";

// Kept apart from the prompt because the lines between the two are matched by number and not by
// wording. The space before the newline is part of the text.
inline const std::string kMoreHelpHeading = "REFERENCES - \n";

// The first of its two lines ends in a space before the newline. The empty lines that precede the
// prompt are not included here; screentext() adds them.
inline const std::string kMoreHelpPrompt =
    "Enter 1->brightest stars, 2->nearest stars, 3->Main Menu, \n"
    "      4->Tsurface & type, 5->spectral data, 6->White Dwarfs : ";

// Has no newline at the end, so the next expected text has to continue on the same line or bring
// its own line break.
inline const std::string kInvalidChoice = "Input select switch underfined. Try again.";
// Opens with a newline because the prompts end without one: when input runs out, the message
// starts on a fresh line below the prompt.
inline const std::string kEndOfInput = "\nEnd of input.\nExit MARIVOLT.\n";
// Already contains the line that entered(3) would give. Writing entered(3) + text(kExit) would
// demand "Entered 3" twice.
inline const std::string kExit = "Entered 3\nExit MARIVOLT.\n";

// Banner line, contact line, introduction, sample-star table and menu prompt.
inline Transcript menu() {
  // Gives three pieces: the banner, one free line for the contact line, and the fixed text. The
  // banner piece makes a menu shown again later repeat the output's first line byte for byte.
  return bannerline() + anylines(1) + text(kMenuText);
}
// The echo of a choice, for example "Entered 2\n" for 2. It follows a prompt directly, without a
// line break before it.
inline Transcript entered(int choice) {
  return text("Entered " + std::to_string(choice) + "\n");
}

// A new enumerator needs a case in both screenname() and screentext(). Neither switch has a
// default, so a compiler that warns about unhandled enumerators can point out a forgotten one.
enum class Screen {
  tsurf,
  spectraldata,
  listmainseq,
  brighteststars,
  morebrighteststars,
  neareststars,
  morehelp,
  whitedwarfs,
};

// Returns string literals, so the pointer stays valid for the whole run and must not be freed.
inline const char* screenname(Screen screen) {
  switch (screen) {
    case Screen::tsurf:
      return "tsurf";
    case Screen::spectraldata:
      return "spectraldata";
    case Screen::listmainseq:
      return "listmainseq";
    case Screen::brighteststars:
      return "brighteststars";
    case Screen::morebrighteststars:
      return "morebrighteststars";
    case Screen::neareststars:
      return "neareststars";
    case Screen::morehelp:
      return "morehelp";
    case Screen::whitedwarfs:
      return "whitedwarfs";
  }
  // Reached only by a value that is none of the enumerators, such as one made by a cast.
  return "?";
}

// A screen's whole text, up to and including its prompt.
inline Transcript screentext(Screen screen) {
  switch (screen) {
    case Screen::tsurf:
      return text(kTsurfText);
    case Screen::spectraldata:
      return anylines(1) + text(kSpectralDataText);
    case Screen::listmainseq:
      return text(kListMainSeqText);
    case Screen::brighteststars:
      return text(kBrightestStarsText);
    case Screen::morebrighteststars:
      return text(kMoreBrightestStarsText);
    case Screen::neareststars:
      return text(kNearestStarsText);
    // The free lines take 20 line ends, including that of the last one, so the "\n\n" after them
    // stands for two whole empty lines. Folding these into anylines(22) would fail at the first of
    // them, because an empty line is refused there.
    case Screen::morehelp:
      // Sixteen reference lines, four lines about the maker, then two empty lines.
      return text(kMoreHelpHeading) + anylines(16 + 4) + text("\n\n" + kMoreHelpPrompt);
    case Screen::whitedwarfs:
      return anylines(1) + text(kWhiteDwarfsText);
  }
  // For a value outside the enumerators the result is an empty transcript, which adds nothing to a
  // chain it is joined to.
  return {};
}

// Puts nothing between the screens, neither the echo of a choice nor a menu, so it fits only
// output where one screen's text follows the other's prompt directly. An empty chain gives an
// empty transcript.
inline Transcript screens(const std::vector<Screen>& chain) {
  Transcript all;
  for (Screen screen : chain) all = all + screentext(screen);
  return all;
}

namespace detail {

// Makes a stretch of output readable on one line of a failure message: a newline becomes \n, a tab
// \x09, and the UTF-8 bytes of an accented letter two such hex codes. A start at or past the end
// gives an empty string, and a length that runs over the end is cut off there, so callers need not
// clamp either.
inline std::string visible(const std::string& bytes, std::size_t from, std::size_t length) {
  std::string shown;
  for (std::size_t i = from; i < bytes.size() && i < from + length; ++i) {
    // Where char is signed, bytes above 127 would be negative, and the shift below would then
    // index the digit table before its start.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      shown += "\\n";
    } else if (c < 32 || c > 126) {
      static const char digits[] = "0123456789abcdef";
      shown += "\\x";
      // High half of the byte first, then the low half: 27 is 0x1b, so it gives 1 and then b.
      shown += digits[c >> 4];
      shown += digits[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace detail

// Succeeds when `output` is exactly the transcript, from its first byte to its last (or, with
// `whole` false, when the output begins with it).
inline ::testing::AssertionResult matches(const std::string& output, const Transcript& expected,
                                          bool whole = true) {
  // The banner is taken from the output under test, since its date and time cannot be known
  // beforehand. Without a newline in the output it stays empty.
  const std::size_t firstnewline = output.find('\n');
  const std::string banner =
      firstnewline == std::string::npos ? std::string() : output.substr(0, firstnewline + 1);
  // Everything before pos has been matched, and pos never passes the end of the output.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Piece& piece = expected[i];
    if (piece.kind == Piece::anylines) {
      for (int line = 0; line < piece.count; ++line) {
        const std::size_t newline = output.find('\n', pos);
        // Fails in two cases: no newline is left, so the line is missing or unfinished, or the
        // newline stands right at pos, so the line is empty.
        if (newline == std::string::npos || newline == pos)
          return ::testing::AssertionFailure()
                 << "piece " << i << ": expected a non-empty line at offset " << pos << ", found \""
                 << detail::visible(output, pos, 80) << "\"";
        // Steps over the newline, so the next piece starts at the beginning of a line.
        pos = newline + 1;
      }
      continue;
    }
    // rfind with position 0 tests only the start of the string. The test is needed because a
    // banner piece at offset 0 is compared with itself and would otherwise accept any first line,
    // and an empty banner would match anywhere.
    if (piece.kind == Piece::banner && banner.rfind("MARIVOLT", 0) != 0)
      return ::testing::AssertionFailure()
             << "output does not begin with a MARIVOLT banner line: \""
             << detail::visible(output, 0, 80) << "\"";
    // Both choices are const strings that outlive this pass of the loop, so the reference copies
    // nothing.
    const std::string& want = piece.kind == Piece::banner ? banner : piece.text;
    // Counts the matching bytes by hand so that the message can name the first one that differs.
    // Output that ends too early also stops the count and is reported as a difference at its end.
    std::size_t same = 0;
    while (same < want.size() && pos + same < output.size() && output[pos + same] == want[same])
      ++same;
    if (same < want.size()) {
      // Shows up to 40 matching bytes before the difference and up to 60 from it on. With same =
      // 100, back is 40 and the excerpt starts at byte 60 of the wanted text; with same = 5, back
      // is 5 and it starts at 0. As back is never more than same, neither subtraction below can go
      // under zero.
      const std::size_t back = same < 40 ? same : 40;
      return ::testing::AssertionFailure()
             << "piece " << i << " differs at offset " << pos + same << "\n  expected: \""
             << detail::visible(want, same - back, back + 60) << "\"\n  actual:   \""
             << detail::visible(output, pos + same - back, back + 60) << "\"";
    }
    pos += want.size();
  }
  // Without this test, extra output after the last piece would go unnoticed. With whole false that
  // is allowed, and an empty transcript then matches any output.
  if (whole && pos != output.size())
    return ::testing::AssertionFailure()
           << "output continues after the transcript at offset " << pos << ": \""
           << detail::visible(output, pos, 80) << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace marivolt::testing
