// Spectral types as users and catalogues write them (field "type"): the letter and subtype the
// temperature table takes, the class, and for a white dwarf its temperature, with a note of
// what was taken from the text or ignored in it. Pure functions of the text; nothing printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marivolt/star.hpp"

namespace marivolt {

// What a type's text was read as.
//
// The plain forms read as they always have: a letter O B A F G K M (or V, the calibration
// sun) in either case, an optional subtype 0 to 10 and an optional class as
// read_luminosity_class() takes it, blanks between them allowed ("A1", "a1", "G2.5", "G2V",
// "g2v", "A1 V", "B9.5III", "K0 IV", "G8III-IV"). The catalogue forms, where type letters and
// classes are upper case and prefixes and marks lower case:
// - a companion after "+" (when a type letter, "sd", "D" or "(" follows it) is dropped, and
//   then every parenthesis: "A1V+DA" is A1 V, "A(3)V" A3 V, "(K1III+F/G)" K1 III;
// - the prefixes sd, esd, usd (class VI), d (V), sg (IV), g (III), c (I): "sdB5", "dM3";
// - the metallic-line notation takes its hydrogen type, or its first: "kA2hA5mA7V" is A5 V,
//   "A2mA5" A2;
// - a range of subtypes or types takes its first: "K2/3III", "G8/K0", "B9.5-A0";
// - a class I to VII with its sub-class (a, ab, b, 0, a0, +) and ranges of them ("IIIab",
//   "Ia-Iab", "IV/V") is its first Roman numeral; no class is V;
// - the marks after the class (or after the subtype) are ignored: the peculiarities e, f, n,
//   nn, p, m, s, k, v, var, w, wl, sh, comp, neb, ":", "?", and abundance notes as "Fe-0.8",
//   "CN0.5", "Ba2", "Si", "SrCrEu";
// - a white dwarf "D" + letters + a temperature index N ("DA2", "DB3.5", "DQZ6") is class VII
//   at Teff = 50,400 / N K.
// Refused, saying why: Wolf-Rayet (W), carbon (C, N, R), S, MS, SC and brown-dwarf (L, T, Y)
// types, a white dwarf without an index, a class alone ("VII", "III"), a subtype above 10,
// marks that are none of those, control characters and characters beyond ASCII.
struct TypeReading {
  SpectralType type;
  std::optional<ClassReading> cls;  // the class the type gives, if it gives one
  std::string classtext;            // that class as written ("IIIb", "Ia-Iab"; "sd" for a prefix)
  std::optional<double> teff_k;     // a white dwarf's temperature
  // What was taken or ignored, as a note for the user (empty when read as written); the
  // class's own note (a range) is in `cls`.
  std::string note;
};
Result<TypeReading> read_spectral_type(std::string_view text);
// The type alone of read_spectral_type().
Result<SpectralType> parse_spectral_type(std::string_view text);

// A white dwarf's temperature from its index: 50,400 / N K.
double white_dwarf_temperature(double index);

}  // namespace marivolt
