// Spectral types as catalogues write them: what each form is read as, and what is refused.
#include "marivolt/star_type.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "marivolt/star.hpp"

namespace marivolt {
namespace {

using LC = LuminosityClass;
constexpr std::optional<LC> kNone;  // no class in the type: the builders take V

struct Case {
  const char* text;
  const char* type;  // as spectral_type_name() writes it
  std::optional<LC> cls;
  const char* noted;  // a part of the note; "" for no note at all
};

// The readings were worked out by hand from the rules (first of a range, first Roman numeral,
// the prefixes' classes, the hydrogen type of the metallic-line notation, marks ignored).
const Case kCases[] = {
    // The plain forms read as before, with no note.
    {"G2V", "G2", LC::dwarf, ""},
    {"g2v", "G2", LC::dwarf, ""},
    {"A1", "A1", kNone, ""},
    {"K", "K0", kNone, ""},
    {"B9.5 III", "B9.5", LC::giant, ""},
    {"V", "V0", kNone, ""},
    {"A0Va", "A0", LC::dwarf, ""},  // Vega
    {"K0IIIab", "K0", LC::giant, ""},
    {"B1Iab", "B1", LC::supergiant, ""},
    {"G8III-IV", "G8", LC::giant, "class III-IV is a range"},
    // Ranges of subtypes and types: the first.
    {"G8/K0III", "G8", LC::giant, "the range G8/K0 is read as its first type, G8"},
    {"K2/3III", "K2", LC::giant, "the range K2/3 is read as its first type, K2"},
    {"F3/5V", "F3", LC::dwarf, "the range F3/5"},
    {"M1-M2Ia-Iab", "M1", LC::supergiant, "the range M1-M2"},
    {"B9.5-A0", "B9.5", kNone, "the range B9.5-A0 is read as its first type, B9.5"},
    {"F2/3IV/V", "F2", LC::subgiant, "the range F2/3"},
    // Marks after the class or the subtype.
    {"A0Vn", "A0", LC::dwarf, "the mark n is ignored"},
    {"B2Vne", "B2", LC::dwarf, "the marks ne are ignored"},
    {"M1.5Ve", "M1.5", LC::dwarf, "the mark e is ignored"},
    {"K2.5Vk:", "K2.5", LC::dwarf, "the marks k: are ignored"},
    {"K0III:", "K0", LC::giant, "the mark : is ignored"},
    {"A0p", "A0", kNone, "the mark p is ignored"},
    {"B9pSi", "B9", kNone, "the marks pSi are ignored"},
    {"K1IIICNII", "K1", LC::giant, "the marks CNII are ignored"},
    {"F1VFe-0.8", "F1", LC::dwarf, "the marks Fe-0.8 are ignored"},
    {"K1.5IIIbCN0.5", "K1.5", LC::giant, "the marks CN0.5 are ignored"},
    {"M5IIIv", "M5", LC::giant, "the mark v is ignored"},
    {"A0Vs", "A0", LC::dwarf, "the mark s is ignored"},
    {"G:wl:", "G0", kNone, "the marks :wl: are ignored"},
    {"K0+III", "K0", LC::giant, "the mark + is ignored"},
    {"G8III+...", "G8", LC::giant, "the marks +... are ignored"},
    {"B0.5Ia+", "B0.5", LC::supergiant, ""},
    {"G8IIIBa2", "G8", LC::giant, "Ba2"},
    {"K0III-IVCH-1", "K0", LC::giant, "CH-1"},
    {"A0VpSrCrEu", "A0", LC::dwarf, "pSrCrEu"},
    {"B8IIIpHgMn", "B8", LC::giant, "pHgMn"},
    {"O8Iaf", "O8", LC::supergiant, "the mark f is ignored"},
    {"M3Vvar", "M3", LC::dwarf, "var"},
    // Sub-classes, plain forms as Iab always was, and with marks after them.
    {"K3IIIb", "K3", LC::giant, ""},
    {"B1Ia0", "B1", LC::supergiant, ""},
    {"K4IIIbe", "K4", LC::giant, "the class IIIb is read as III; the mark e is ignored"},
    // Composites: the first star.
    {"A1V+DA", "A1", LC::dwarf, "the companion +DA is dropped"},
    {"F5IV-V+DQZ", "F5", LC::subgiant, "the companion +DQZ is dropped"},
    {"G8II+F0V", "G8", LC::bright_giant, "the companion +F0V is dropped"},
    // Parentheses.
    {"A(3)V", "A3", LC::dwarf, "the parentheses are dropped"},
    {"(K1III+F/G)", "K1", LC::giant, "the companion +F/G is dropped"},
    {"G2/5(V)", "G2", LC::dwarf, "the range G2/5"},
    {"B2IV-V(e)", "B2", LC::subgiant, "the mark e is ignored"},
    // No subtype, with marks.
    {"Am", "A0", kNone, "the mark m is ignored"},
    {"ApSi", "A0", kNone, "the marks pSi are ignored"},
    {"Gwl", "G0", kNone, "the marks wl are ignored"},
    // Prefixes, and the metallic-line notation.
    {"sdF2", "F2", LC::subdwarf, "the prefix sd gives class VI"},
    {"sdB5", "B5", LC::subdwarf, "the prefix sd"},
    {"esdM1", "M1", LC::subdwarf, "the prefix esd"},
    {"usdK7", "K7", LC::subdwarf, "the prefix usd"},
    {"dM3", "M3", LC::dwarf, "the prefix d gives class V"},
    {"dA2", "A2", LC::dwarf, "the prefix d"},
    {"gK0", "K0", LC::giant, "the prefix g gives class III"},
    {"sgG2", "G2", LC::subgiant, "the prefix sg gives class IV"},
    {"cF8", "F8", LC::supergiant, "the prefix c gives class I"},
    {"kA2hA5mA7V", "A5", LC::dwarf, "the hydrogen type hA5 of the metallic-line notation is taken"},
    {"A2mA5", "A2", kNone, "the first type A2 of the metallic-line notation is taken"},
    {"kA3hF0mF2III", "F0", LC::giant, "kA3, mF2 ignored"},
    {"A1mA2-A5", "A1", kNone, "mA2-A5 ignored"},
};

TEST(SpectralType, ReadsTheFormsCataloguesWrite) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const Result<TypeReading> r = read_spectral_type(c.text);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(spectral_type_name(r->type), c.type);
    EXPECT_FALSE(r->teff_k.has_value());
    if (c.cls == kNone) {
      EXPECT_FALSE(r->cls.has_value());
    } else {
      ASSERT_TRUE(r->cls.has_value());
      EXPECT_EQ(r->cls->luminosity_class, c.cls);
    }
    const std::string note = r->note + (r->cls ? r->cls->note : "");
    if (*c.noted == 0)
      EXPECT_EQ(note, "");
    else
      EXPECT_NE(note.find(c.noted), std::string::npos) << note;
  }
}

// White dwarfs: Teff = 50400 / N, class VII, the type with its letters.
TEST(SpectralType, WhiteDwarfsTakeTheirTemperatureFromTheIndex) {
  struct WD {
    const char* text;
    const char* type;
    double teff_k;
  };
  const WD cases[] = {
      {"DA2", "DA2", 25200.0},     {"DA4", "DA4", 12600.0},  {"DB3", "DB3", 16800.0},
      {"DB3.5", "DB3.5", 14400.0}, {"DQZ6", "DQZ6", 8400.0}, {"DA1.5", "DA1.5", 33600.0},
      {"DAZ7:", "DAZ7", 7200.0},
  };
  for (const WD& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<TypeReading> r = read_spectral_type(c.text);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(spectral_type_name(r->type), c.type);
    ASSERT_TRUE(r->teff_k.has_value());
    EXPECT_EQ(*r->teff_k, c.teff_k);
    ASSERT_TRUE(r->cls.has_value());
    EXPECT_EQ(r->cls->luminosity_class, LC::white_dwarf);
    EXPECT_NE(r->note.find("white dwarf of class VII"), std::string::npos) << r->note;
  }
}

TEST(SpectralType, RefusesWhatItCannotReadSayingWhy) {
  const std::pair<const char*, const char*> refused[] = {
      {"C5,4", "is a carbon star: this model has no temperatures for C types"},
      {"N3", "is a carbon star (N"},
      {"R8", "is a carbon star (R"},
      {"S4/2", "is an S star"},
      {"MS3", "is an MS star"},
      {"SC5", "is an SC star"},
      {"WN7", "is a Wolf-Rayet star"},
      {"WC8", "is a Wolf-Rayet star"},
      {"L3", "is a brown dwarf"},
      {"T6", "is a brown dwarf"},
      {"Y0", "is a brown dwarf"},
      {"DA", "is a white dwarf with no temperature index"},
      {"DC", "is a white dwarf with no temperature index"},
      {"VII", "is a class, not a type"},
      {"III", "is a class, not a type"},
      {"VI", "is a class, not a type"},
      {"Iab", "is a class, not a type"},
      {"A11", "has a subtype outside 0 to 10"},
      {"A1x", "has x after the type, which is not a mark"},
      {"G2 V V", "has V after the type"},
      {"A-1", "has 1 after the type"},
      {"OB", "has B after the type"},
      {"", "is not a spectral type"},
      {"sdb5", "is not a spectral type"},
      {"G2\x01V", "contains a control character"},
      {"G2\tV\n", "contains a control character"},
      {"\xce\x9a"
       "0III",
       "contains a character beyond ASCII"},                  // a Greek capital kappa
      {"G2\xd0\x86II", "contains a character beyond ASCII"},  // a Cyrillic I
  };
  for (const auto& [text, problem] : refused) {
    SCOPED_TRACE(text);
    const Result<TypeReading> r = read_spectral_type(text);
    ASSERT_FALSE(r.ok()) << spectral_type_name(r->type);
    EXPECT_EQ(r.error().field, "type");
    EXPECT_EQ(r.error().problem.rfind(problem, 0), 0u) << r.error().problem;
  }
}

// The forms of a catalogue of about 118,000 stars with catalogued types, each with how many
// stars write it so (tests/data/catalogued_types.txt): of the stars whose type is of O to M
// or a white dwarf with an index, at least 99.5 % are read, and every refusal names its reason.
TEST(SpectralType, ReadsNearlyAllOfACataloguesTypes) {
  std::ifstream in(MARIVOLT_SOURCE_DIR "/tests/data/catalogued_types.txt");
  ASSERT_TRUE(in) << "tests/data/catalogued_types.txt";
  long long readable = 0, read = 0;
  std::string line, unread;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    long long count = 0;
    std::string text, family;
    fields >> count >> family;
    std::getline(fields, text);
    text.erase(0, text.find_first_not_of(' '));
    const Result<TypeReading> r = read_spectral_type(text);
    if (family == "other") {
      EXPECT_FALSE(r.ok()) << text;
      continue;
    }
    readable += count;
    if (r.ok())
      read += count;
    else
      unread += "  " + text + ": " + r.error().problem + "\n";
  }
  ASSERT_GT(readable, 100000);
  EXPECT_GE(static_cast<double>(read), 0.995 * static_cast<double>(readable))
      << read << " of " << readable << " read; not read:\n"
      << unread;
}

}  // namespace
}  // namespace marivolt
