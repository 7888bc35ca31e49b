// The reading of include/marivolt/star_type.hpp. The plain forms are read first, as they
// always were, so that every type read before reads the same; the catalogue forms after.
#include "marivolt/star_type.hpp"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "io/ascii_case.hpp"
#include "io/format.hpp"
#include "io/joined.hpp"
#include "io/strict_number.hpp"
#include "reference/type_temperatures.hpp"

namespace marivolt {

namespace {

constexpr const char* kTypeProblem =
    "is not a spectral type: a letter O, B, A, F, G, K, M (or V for the calibration sun), an "
    "optional subtype 0 to 10 and an optional class, as in A1, G2.5, G2V or K0 IV";

FieldError refuse(std::string_view value, std::string problem) {
  return FieldError{"type", std::string(value), std::move(problem)};
}

bool isblank(char c) {
  return c == ' ' || c == '\t';
}

bool isdigit(char c) {
  return c >= '0' && c <= '9';
}

bool isupper(char c) {
  return c >= 'A' && c <= 'Z';
}

bool islower(char c) {
  return c >= 'a' && c <= 'z';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isblank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isblank(text.back())) text.remove_suffix(1);
  return text;
}

// The letters of the temperature table, as a range's second type or a metallic-line type.
bool istableletter(char c) {
  return c != '\0' && std::strchr("OBAFGKM", c) != nullptr;
}

// The plain form: letter, subtype, class, in any case.
std::optional<TypeReading> plainreading(std::string_view text) {
  if (text.empty()) return std::nullopt;
  TypeReading reading;
  reading.type.letter = raiseletter(text.front());
  if (!isspectralletter(reading.type.letter)) return std::nullopt;
  std::string_view rest = text.substr(1);
  std::size_t digits = 0;
  while (digits < rest.size() && (isdigit(rest[digits]) || rest[digits] == '.')) ++digits;
  if (digits > 0) {
    const std::optional<double> subtype = parsestrictnumber(rest.substr(0, digits));
    if (!subtype || !(*subtype >= 0.0 && *subtype <= 10.0)) return std::nullopt;
    reading.type.subtype = *subtype;
  }
  rest = trimmed(rest.substr(digits));
  if (rest.empty()) return reading;
  // A class of digits only ("0") needs a blank before it, or it would be part of the subtype.
  const Result<ClassReading> cls = read_luminosity_class(rest);
  if (!cls) return std::nullopt;
  reading.cls = *cls;
  reading.classtext = std::string(rest);
  return reading;
}

// Why a type of another family than the table's is refused; empty for the table's letters.
std::string otherfamily(std::string_view text) {
  if (text.starts_with("MS"))
    return "is an MS star (between M and S): this model has no temperatures for MS types";
  if (text.starts_with("SC"))
    return "is an SC star (between S and C): this model has no temperatures for SC types";
  if (text.starts_with("WD"))
    return "is a white dwarf written WD: write it as D, its letters and its temperature index "
           "(DA2)";
  switch (text.empty() ? '\0' : text.front()) {
    case 'W':
      return "is a Wolf-Rayet star: this model has no temperatures for W types";
    case 'C':
      return "is a carbon star: this model has no temperatures for C types";
    case 'N':
    case 'R':
      return format(
          "is a carbon star (%c, an old name of C types): this model has no "
          "temperatures for %c types",
          text.front(), text.front());
    case 'S':
      return "is an S star: this model has no temperatures for S types";
    case 'L':
    case 'T':
    case 'Y':
      return format("is a brown dwarf: this model has no temperatures for %c types", text.front());
    default:
      return {};
  }
}

std::string classalone(std::string_view text) {
  return "is a class, not a type: give a type letter before it (as in G8" + std::string(text) +
         "), or the class alone as the class";
}

// The cursor over the text being read, with what was taken or ignored on the way.
struct Reader {
  std::string_view text;
  std::size_t at = 0;
  std::vector<std::string> taken;  // parts of the note, in order

  char peek(std::size_t ahead = 0) const {
    return at + ahead < text.size() ? text[at + ahead] : '\0';
  }
  bool done() const { return at >= text.size(); }
  void skipblanks() {
    while (isblank(peek())) ++at;
  }
  bool startswith(std::string_view s) const { return text.substr(at).starts_with(s); }
};

// A subtype at the cursor: digits with one point ("2", "9.5", ".5" is not one). nullopt when
// there are none; a value outside 0 to 10 is kept for the caller to refuse.
std::optional<double> readsubtype(Reader& r, bool& bad) {
  std::size_t n = 0;
  while (isdigit(r.peek(n)) || (r.peek(n) == '.' && n > 0 && isdigit(r.peek(n + 1)))) ++n;
  if (n == 0) return std::nullopt;
  const std::optional<double> value = parsestrictnumber(r.text.substr(r.at, n));
  r.at += n;
  if (!value) bad = true;
  return value;
}

struct OneType {
  char letter = 0;
  double subtype = 0.0;
  std::string written;  // as written, range included ("G8/K0")
  bool range = false;
  bool badsubtype = false;
};

// A letter of the table, its subtype and a range after it ("K2/3", "G8/K0", "B9.5-A0").
std::optional<OneType> readone(Reader& r) {
  if (!istableletter(r.peek())) return std::nullopt;
  const std::size_t start = r.at;
  OneType t;
  t.letter = r.peek();
  ++r.at;
  const std::optional<double> sub = readsubtype(r, t.badsubtype);
  if (sub) t.subtype = *sub;
  const char sep = r.peek();
  if ((sep == '/' || sep == '-') && sub && isdigit(r.peek(1))) {
    ++r.at;
    bool ignored = false;
    readsubtype(r, ignored);
    t.range = true;
  } else if ((sep == '/' || sep == '-') && istableletter(r.peek(1))) {
    ++r.at;
    ++r.at;
    bool ignored = false;
    readsubtype(r, ignored);
    t.range = true;
  }
  t.written = std::string(r.text.substr(start, r.at - start));
  return t;
}

// The Roman numerals of the classes, longest first, with their class.
struct Roman {
  std::string_view text;
  LuminosityClass cls;
};
constexpr Roman kRomans[] = {
    {"VII", LuminosityClass::white_dwarf}, {"VI", LuminosityClass::subdwarf},
    {"IV", LuminosityClass::subgiant},     {"V", LuminosityClass::dwarf},
    {"III", LuminosityClass::giant},       {"II", LuminosityClass::bright_giant},
    {"I", LuminosityClass::supergiant},
};

// One class at the cursor, with its sub-class ("IIIab", "Ia0", "Ia+", "Vb"); its length, or 0.
std::size_t classlength(const Reader& r, std::size_t from) {
  const std::string_view rest = r.text.substr(from);
  for (const Roman& roman : kRomans) {
    if (!rest.starts_with(roman.text)) continue;
    std::size_t n = roman.text.size();
    for (std::string_view sub : {"a-0", "a0", "ab", "a+", "a", "b", "+", "0"}) {
      // Only the supergiants have a "+" class (Ia+); after any other it is a mark (III+).
      if (sub.find('+') != std::string_view::npos && roman.text != "I") continue;
      if (rest.substr(n).starts_with(sub)) {
        n += sub.size();
        break;
      }
    }
    // A Roman numeral running on into upper-case letters is not a class ("IIICN" is, as CN
    // is an abundance note, so only a run of I and V is refused).
    const char next = n < rest.size() ? rest[n] : '\0';
    if (next == 'I' || next == 'V') return 0;
    return n;
  }
  return 0;
}

// The class at the cursor with a range after it ("III-IV", "Ia-Iab", "IV/V"), as written.
std::string_view readclass(Reader& r) {
  const std::size_t start = r.at;
  const std::size_t first = classlength(r, r.at);
  if (first == 0) return {};
  r.at += first;
  if (r.peek() == '-' || r.peek() == '/') {
    const std::size_t second = classlength(r, r.at + 1);
    if (second > 0) r.at += 1 + second;
  }
  return r.text.substr(start, r.at - start);
}

// The marks that may follow a type, longest first, and the abundance notes' elements and
// molecules.
constexpr std::string_view kMarks[] = {"shell", "comp", "var", "neb", "pec", "nn", "wl",
                                       "wk",    "sh",   "e",   "f",   "n",   "p",  "m",
                                       "s",     "k",    "v",   "w",   "h",   "q"};
constexpr std::string_view kElements[] = {
    "TiO", "ZrO", "CN", "CH", "C2", "He", "Si", "Cr", "Eu", "Sr", "Hg", "Mn", "Fe", "Ba",
    "Ca",  "Ti",  "Mg", "Ho", "Nd", "Ce", "La", "Sm", "Gd", "Dy", "Er", "Pr", "Zr", "Ga",
    "Ni",  "Co",  "Tc", "Li", "Na", "Al", "Sc", "Pt", "Au", "Ir", "Os", "Tb", "Yb",
};
constexpr std::string_view kPunctuation = ":?.*!,;/-+~";

// The marks from the cursor to the end: their text, or nullopt with the part that is none.
bool readmarks(Reader& r, std::string& unknown) {
  while (!r.done()) {
    const char c = r.peek();
    if (isblank(c) || kPunctuation.find(c) != std::string_view::npos) {
      ++r.at;
      continue;
    }
    if (islower(c)) {
      bool found = false;
      for (std::string_view mark : kMarks)
        if (r.startswith(mark)) {
          r.at += mark.size();
          found = true;
          break;
        }
      if (found) continue;
    } else if (isupper(c)) {
      bool found = false;
      for (std::string_view element : kElements)
        if (r.startswith(element)) {
          r.at += element.size();
          found = true;
          break;
        }
      if (found) {
        // Its strength: a signed number ("-0.8", "+1", "0.5") or a Roman numeral ("CNII").
        if (r.peek() == '-' || r.peek() == '+') {
          if (isdigit(r.peek(1))) ++r.at;
        }
        while (isdigit(r.peek()) || (r.peek() == '.' && isdigit(r.peek(1)))) ++r.at;
        while (r.peek() == 'I' || r.peek() == 'V') ++r.at;
        continue;
      }
    }
    std::size_t end = r.at;
    while (end < r.text.size() && !isblank(r.text[end])) ++end;
    unknown = std::string(r.text.substr(r.at, end - r.at));
    return false;
  }
  return true;
}

struct Prefix {
  std::string_view text;
  LuminosityClass cls;
};
constexpr Prefix kPrefixes[] = {
    {"esd", LuminosityClass::subdwarf}, {"usd", LuminosityClass::subdwarf},
    {"sd", LuminosityClass::subdwarf},  {"sg", LuminosityClass::subgiant},
    {"d", LuminosityClass::dwarf},      {"g", LuminosityClass::giant},
    {"c", LuminosityClass::supergiant},
};

// A white dwarf at the cursor (after "D"): its letters and index.
Result<TypeReading> whitedwarf(Reader& r, std::string_view given) {
  ++r.at;  // D
  const std::size_t lettersat = r.at;
  while (isupper(r.peek())) ++r.at;
  TypeReading reading;
  reading.type.letter = 'D';
  reading.type.white_dwarf = std::string(r.text.substr(lettersat, r.at - lettersat));
  if (reading.type.white_dwarf.empty())
    return refuse(given,
                  "is not a spectral type: a white dwarf is D, its letters (DA, DB, "
                  "DQZ, ...) and its temperature index, as in DA2");
  bool bad = false;
  const std::optional<double> index = readsubtype(r, bad);
  if (!index)
    return refuse(given,
                  "is a white dwarf with no temperature index (as the 2 of DA2, "
                  "Teff = 50400/2 K): give its teff instead");
  if (bad || !(*index > 0)) return refuse(given, "has a white dwarf's index that is not above 0");
  reading.type.subtype = *index;
  reading.teff_k = white_dwarf_temperature(*index);
  reading.cls = ClassReading{LuminosityClass::white_dwarf, {}};
  reading.classtext = "VII";
  std::vector<std::string> parts = r.taken;
  if (r.peek() == '/' || r.peek() == '-') {
    // A range of indices or of white dwarfs ("DA2/3", "DA3-DB4") takes its first.
    ++r.at;
    if (r.peek() == 'D') ++r.at;
    while (isupper(r.peek())) ++r.at;
    readsubtype(r, bad);
    parts.push_back("the range " + std::string(r.text.substr(lettersat - 1, r.at - lettersat + 1)) +
                    " is read as its first");
  }
  const std::size_t marksat = r.at;
  std::string unknown;
  if (!readmarks(r, unknown))
    return refuse(given, "has " + unknown +
                             " after the type, which is not a mark this program "
                             "knows (e, n, p, s, v, var, :, Fe-1, ...)");
  if (marksat < r.text.size())
    parts.push_back("the marks " + std::string(trimmed(r.text.substr(marksat))) + " are ignored");
  reading.note = format("type %s is read as a white dwarf of class VII at 50400/%s = %s K",
                        std::string(trimmed(given)).c_str(), shortest(*index).c_str(),
                        shortest(*reading.teff_k).c_str());
  if (!parts.empty()) reading.note += ": " + joined(parts, "; ");
  return reading;
}

// The catalogue forms.
Result<TypeReading> cataloguereading(std::string_view given, std::string_view text) {
  std::vector<std::string> parts;
  // A companion: a "+" followed by a type, a subdwarf, a white dwarf or a parenthesis.
  std::string cut(text);
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '+') continue;
    std::size_t j = i + 1;
    while (j < text.size() && isblank(text[j])) ++j;
    const std::string_view after = text.substr(j);
    if (after.empty()) break;
    const char a = after.front();
    const bool follows = (isupper(a) && a != 'I' && a != 'V') || a == '(' ||
                         after.starts_with("sd") || after.starts_with("esd");
    if (!follows) continue;
    std::string companion;
    for (const char ch : trimmed(text.substr(i)))
      if (ch != '(' && ch != ')') companion += ch;
    parts.push_back("the companion " + companion + " is dropped");
    cut = std::string(trimmed(text.substr(0, i)));
    break;
  }
  // Uncertain parts in parentheses count as written.
  std::string plain;
  for (const char c : cut)
    if (c != '(' && c != ')') plain += c;
  if (plain.size() != cut.size()) parts.push_back("the parentheses are dropped");
  plain = std::string(trimmed(plain));
  if (plain.empty()) return refuse(given, kTypeProblem);

  Reader r{plain, 0, parts};
  // A class alone.
  if (plain != "V" && plain != "v" && read_luminosity_class(plain).ok())
    return refuse(given, classalone(plain));

  std::optional<LuminosityClass> prefixclass;
  std::string prefixtext;
  for (const Prefix& p : kPrefixes)
    if (r.startswith(p.text) && istableletter(r.peek(p.text.size()))) {
      prefixclass = p.cls;
      prefixtext = std::string(p.text);
      r.at += p.text.size();
      break;
    }

  if (!prefixclass) {
    if (r.peek() == 'D') return whitedwarf(r, given);
    const std::string why = otherfamily(r.text.substr(r.at));
    if (!why.empty()) return refuse(given, why);
  }

  // The type: the calibration sun, or one or more types of the metallic-line notation.
  TypeReading reading;
  std::vector<std::string> metallic;  // the notation's other types, as written
  if (r.peek() == 'V' && !prefixclass) {
    reading.type.letter = 'V';
    ++r.at;
    bool bad = false;
    if (const std::optional<double> sub = readsubtype(r, bad)) {
      if (bad || !(*sub >= 0 && *sub <= 10)) return refuse(given, "has a subtype outside 0 to 10");
      reading.type.subtype = *sub;
    }
  } else {
    bool kline = false;
    if (!prefixclass && r.peek() == 'k' && istableletter(r.peek(1))) {
      kline = true;
      ++r.at;
    }
    const std::optional<OneType> first = readone(r);
    if (!first) return refuse(given, kTypeProblem);
    OneType chosen = *first;
    std::string chosenas = kline ? "k" + first->written : first->written;
    bool hydrogen = false;
    // The notation's further types: h (hydrogen lines, the one taken) and m (metallic lines).
    while ((r.peek() == 'h' || r.peek() == 'm') && istableletter(r.peek(1))) {
      const char which = r.peek();
      ++r.at;
      const std::optional<OneType> next = readone(r);
      if (which == 'h' && !hydrogen) {
        metallic.push_back(chosenas);
        chosen = *next;
        chosenas = "h" + next->written;
        hydrogen = true;
      } else {
        metallic.push_back(std::string(1, which) + next->written);
      }
    }
    if (chosen.badsubtype) return refuse(given, kTypeProblem);
    if (!(chosen.subtype >= 0.0 && chosen.subtype <= 10.0))
      return refuse(given, "has a subtype outside 0 to 10");
    reading.type.letter = chosen.letter;
    reading.type.subtype = chosen.subtype;
    const std::string name = spectral_type_name(chosen.letter, chosen.subtype);
    if (!metallic.empty())
      r.taken.push_back(std::string(hydrogen ? "the hydrogen type " : "the first type ") +
                        chosenas + " of the metallic-line notation is taken (" +
                        [&] {
                          std::string others;
                          for (const std::string& m : metallic)
                            others += (others.empty() ? "" : ", ") + m;
                          return others;
                        }() +
                        " ignored)");
    if (chosen.range)
      r.taken.push_back("the range " + chosen.written + " is read as its first type, " + name);
  }
  if (prefixclass) {
    reading.cls = ClassReading{*prefixclass, {}};
    reading.classtext = prefixtext;
    r.taken.push_back("the prefix " + prefixtext + " gives class " +
                      luminosity_class_name(*prefixclass));
  }

  // Marks before the class ("K0+III", "K0:III"), then the class.
  const std::size_t beforeclass = r.at;
  while (r.peek() == '+' || r.peek() == ':' || r.peek() == '?' || isblank(r.peek())) ++r.at;
  std::string early(trimmed(r.text.substr(beforeclass, r.at - beforeclass)));
  const std::string_view classtext = readclass(r);
  if (classtext.empty()) {
    r.at = beforeclass;
    early.clear();
  } else {
    const Result<ClassReading> cls = read_luminosity_class(classtext);
    if (!cls) return refuse(given, kTypeProblem);
    if (prefixclass)
      r.taken.push_back("the class " + std::string(classtext) +
                        " is read in place of the prefix's");
    reading.cls = *cls;
    reading.classtext = std::string(classtext);
    if (cls->note.empty() && classtext != luminosity_class_name(cls->luminosity_class))
      r.taken.push_back("the class " + std::string(classtext) + " is read as " +
                        luminosity_class_name(cls->luminosity_class));
  }
  const std::size_t marksat = r.at;
  std::string unknown;
  if (!readmarks(r, unknown))
    return refuse(given, "has " + unknown +
                             " after the type, which is not a mark this program knows (e, n, p, "
                             "s, v, var, :, Fe-1, ...)");
  std::string marks = early;
  const std::string late(trimmed(r.text.substr(marksat)));
  if (!late.empty()) marks += (marks.empty() ? "" : " ") + late;
  if (!marks.empty())
    r.taken.push_back(marks.size() == 1 ? "the mark " + marks + " is ignored"
                                        : "the marks " + marks + " are ignored");

  std::string readas = spectral_type_name(reading.type);
  if (reading.cls) readas += " " + luminosity_class_name(reading.cls->luminosity_class);
  reading.note = "type " + std::string(trimmed(given)) + " is read as " + readas;
  if (!r.taken.empty()) reading.note += ": " + joined(r.taken, "; ");
  return reading;
}

}  // namespace

double white_dwarf_temperature(double index) {
  return 50400.0 / index;
}

Result<TypeReading> read_spectral_type(std::string_view given) {
  const std::string_view text = trimmed(given);
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f)
      return refuse(given,
                    "contains a control character: a spectral type is written in ASCII "
                    "letters, digits and marks");
    if (u >= 0x80)
      return refuse(given,
                    "contains a character beyond ASCII (a letter of another script that "
                    "looks like a Latin one?): a spectral type is written in ASCII");
  }
  if (text.empty()) return refuse(given, kTypeProblem);
  // A class alone is not a type, whatever the plain form would make of it ("VII" is not the
  // calibration sun V of class II).
  if (text != "V" && text != "v" && read_luminosity_class(text).ok())
    return refuse(given, classalone(text));
  if (std::optional<TypeReading> plain = plainreading(text)) return std::move(*plain);
  bool anyupper = false;
  for (const char c : text) anyupper = anyupper || isupper(c);
  if (!anyupper) return refuse(given, kTypeProblem);
  return cataloguereading(given, text);
}

Result<SpectralType> parse_spectral_type(std::string_view text) {
  const Result<TypeReading> reading = read_spectral_type(text);
  if (!reading) return reading.error();
  return reading->type;
}

}  // namespace marivolt
