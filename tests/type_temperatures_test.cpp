#include "reference/type_temperatures.hpp"

#include <gtest/gtest.h>

#include <string>

#include "marivolt/star.hpp"

namespace marivolt {
namespace {

constexpr char kLetters[] = "OBAFGKM";
constexpr LuminosityClass kGiant = LuminosityClass::giant, kDwarf = LuminosityClass::dwarf,
                          kSupergiant = LuminosityClass::supergiant,
                          kWhiteDwarf = LuminosityClass::white_dwarf;
// Every class; only the giants read the giant plane.
constexpr LuminosityClass kClasses[] = {LuminosityClass::supergiant, LuminosityClass::bright_giant,
                                        LuminosityClass::giant,      LuminosityClass::subgiant,
                                        LuminosityClass::dwarf,      LuminosityClass::zams,
                                        LuminosityClass::subdwarf,   LuminosityClass::white_dwarf};

// The temperature table as published, row = letter O..M, column = whole subtype 0..10.
const double kDwarfTable[7][11] = {
    {38000.0, 38000.0, 38000.0, 38000.0, 38000.0, 38000.0, 38000.0, 38000.0, 35000.0, 35000.0,
     31900.0},
    {30000.0, 24200.0, 22100.0, 18800.0, 17600.0, 16400.0, 15400.0, 14500.0, 13400.0, 12400.0,
     11600.0},
    {10800.0, 10265.0, 9730.0, 9360.0, 8990.0, 8620.0, 8405.0, 8190.0, 7952.5, 7715.0, 7477.5},
    {7240.0, 7105.0, 6930.0, 6800.0, 6670.0, 6540.0, 6426.66, 6313.33, 6200.0, 6060.0, 5990.0},
    {5920.0, 5850.0, 5780.0, 5723.33, 5666.66, 5610.0, 5570.0, 5530.0, 5490.0, 5440.0, 5390.0},
    {5340.0, 5060.0, 4780.0, 4706.0, 4632.0, 4558.0, 4484.0, 4410.0, 4287.5, 4165.0, 4042.5},
    {3920.0, 3680.0, 3500.0, 3360.0, 3230.0, 3120.0, 2966.66, 2813.33, 2660.0, 2506.67, 2353.34},
};
// 0.0 = no giant temperature for the type; G9 is 4820.0.
const double kGiantTable[7][11] = {
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0, 0.0, 5010.0, 4963.33, 4916.66, 4870.0, 4820.0, 4770.0},
    {4720.0, 4580.0, 4460.0, 4210.0, 4010.0, 3780.0, 3760.0, 3740.0, 3720.0, 3700.0, 3680.0},
    {3660.0, 3600.0, 3500.0, 3300.0, 3100.0, 2950.0, 2800.0, 2650.0, 2500.0, 2350.0, 2200.0},
};

std::string type(char letter, double number, LuminosityClass cls) {
  return std::string(1, letter) + std::to_string(number) + " class " + luminosity_class_name(cls);
}

class SpectralTable : public ::testing::Test {};

// Every entry, whole subtypes through both lookups, compared bit for bit with the published
// decimals (4963.33 is stored as 4963.33, not 4963.333...). Every class but the giants reads
// the dwarf plane.
TEST_F(SpectralTable, WholeSubtypesGiveThePublishedValuesExactly) {
  for (int l = 0; l < 7; ++l) {
    const char letter = kLetters[l];
    for (int n = 0; n <= 10; ++n) {
      EXPECT_EQ(templookup(letter, n, kGiant), kGiantTable[l][n]) << type(letter, n, kGiant);
      EXPECT_EQ(templookup2(letter, n, kGiant), kGiantTable[l][n]) << type(letter, n, kGiant);
      for (LuminosityClass cls : kClasses) {
        if (cls == kGiant) continue;
        EXPECT_EQ(templookup(letter, n, cls), kDwarfTable[l][n]) << type(letter, n, cls);
        EXPECT_EQ(templookup2(letter, n, cls), kDwarfTable[l][n]) << type(letter, n, cls);
      }
    }
  }
}

TEST_F(SpectralTable, LetterVIsTheSunForAnyNumberAndClass) {
  const double numbers[] = {0.0, 1.0, 2.5, 7.3, 9.99, 10.0};
  for (LuminosityClass cls : kClasses) {
    for (int n = 0; n <= 10; ++n) EXPECT_EQ(templookup('V', n, cls), 5770.0) << type('V', n, cls);
    for (double number : numbers)
      EXPECT_EQ(templookup2('V', number, cls), 5770.0) << type('V', number, cls);
  }
}

TEST_F(SpectralTable, FractionalSubtypesInterpolateLinearlyInEveryInterval) {
  struct Case {
    char letter;
    double number;
    LuminosityClass cls;
    double kelvin;
  };
  const Case cases[] = {
      {'G', 2.5, kDwarf, 5751.665},    {'B', 4.5, kDwarf, 17000.0},
      {'A', 4.5, kDwarf, 8805.0},      {'G', 4.5, kDwarf, 5638.33},
      {'O', 7.5, kDwarf, 36500.0},     {'O', 9.5, kDwarf, 33450.0},
      {'B', 0.5, kDwarf, 27100.0},     {'M', 9.5, kDwarf, 2430.005},
      {'G', 2.25, kDwarf, 5765.8325},  {'G', 2.75, kDwarf, 5737.4975},
      {'K', 0.1, kDwarf, 5312.0},      {'F', 5.5, kSupergiant, 6483.33},
      {'A', 1.5, kWhiteDwarf, 9997.5}, {'K', 0.5, kGiant, 4650.0},
      {'G', 8.5, kGiant, 4845.0},      {'G', 9.5, kGiant, 4795.0},
      {'G', 8.25, kGiant, 4857.5},     {'M', 9.5, kGiant, 2275.0},
      {'V', 7.3, kGiant, 5770.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(templookup2(c.letter, c.number, c.cls), c.kelvin, 1e-9)
        << type(c.letter, c.number, c.cls);
}

TEST_F(SpectralTable, GiantZeroMarkersAreExactAndInterpolatedWithoutDetection) {
  for (int l = 0; l < 4; ++l)
    for (double number = 0.0; number <= 10.0; number += 0.5)
      EXPECT_EQ(templookup2(kLetters[l], number, kGiant), 0.0) << type(kLetters[l], number, kGiant);
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(templookup('G', n, kGiant), 0.0) << "G" << n;
  EXPECT_EQ(templookup2('G', 3.5, kGiant), 0.0);
  // Halfway between the last marker and G5: not 0.0, so the caller keeps it.
  EXPECT_EQ(templookup2('G', 4.5, kGiant), 2505.0);
  EXPECT_NEAR(templookup2('G', 4.9, kGiant), 4509.0, 1e-9);
}

// Leaving out the giant markers, each plane falls from O0 to M10 without rising anywhere; the
// dwarf plane falls strictly except inside the O row.
TEST_F(SpectralTable, PlanesFallFromHottestToCoolest) {
  for (LuminosityClass plane : {kGiant, kDwarf}) {
    double previous = 1e9;
    for (int l = 0; l < 7; ++l) {
      for (int n = 0; n <= 10; ++n) {
        const double t = templookup(kLetters[l], n, plane);
        if (t == 0.0) continue;
        EXPECT_LE(t, previous) << type(kLetters[l], n, plane);
        if (plane == kDwarf && (l > 0 || n == 0)) {
          EXPECT_LT(t, previous) << type(kLetters[l], n, plane);
        }
        previous = t;
      }
    }
  }
}

TEST_F(SpectralTable, TemperatureMapsToTheHottestDwarfTypeNotAboveIt) {
  struct Case {
    double kelvin;
    char letter;
    double number;
  };
  const Case cases[] = {
      {100000.0, 'O', 0.0}, {38000.0, 'O', 0.0}, {37999.0, 'O', 8.0},  {34999.0, 'O', 10.0},
      {30000.0, 'B', 0.0},  {5850.0, 'G', 1.0},  {5800.0, 'G', 2.0},   {5780.0, 'G', 2.0},
      {5779.0, 'G', 3.0},   {5390.0, 'G', 10.0}, {5389.0, 'K', 0.0},   {5000.0, 'K', 2.0},
      {6426.66, 'F', 6.0},  {6426.65, 'F', 7.0}, {2353.34, 'M', 10.0}, {2353.33, 'M', 10.0},
      {2000.0, 'M', 10.0},  {0.0, 'M', 10.0},    {-1.0, 'M', 10.0},    {-1e300, 'M', 10.0},
  };
  for (const Case& c : cases) {
    const DwarfType t = setspectype(c.kelvin);
    EXPECT_EQ(t.letter, c.letter) << c.kelvin;
    EXPECT_EQ(t.subtype, c.number) << c.kelvin;
  }
}

// Each tabulated dwarf temperature maps back to its own type, except that the run of equal O
// entries resolves to its lowest number; the giant plane is never consulted.
TEST_F(SpectralTable, EveryDwarfEntryMapsBackToItsFirstOccurrence) {
  for (int l = 0; l < 7; ++l) {
    for (int n = 0; n <= 10; ++n) {
      const DwarfType t = setspectype(kDwarfTable[l][n]);
      const int first = (l == 0 && n <= 7) ? 0 : (l == 0 && n == 9) ? 8 : n;
      EXPECT_EQ(t.letter, kLetters[l]) << type(kLetters[l], n, kDwarf);
      EXPECT_EQ(t.subtype, first) << type(kLetters[l], n, kDwarf);
    }
  }
}

}  // namespace
}  // namespace marivolt
