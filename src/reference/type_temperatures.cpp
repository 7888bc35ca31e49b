#include "reference/type_temperatures.hpp"

#include <array>
#include <initializer_list>
#include <string_view>

#include "marivolt/star.hpp"

namespace marivolt {

namespace {

constexpr char kLetters[7] = {'O', 'B', 'A', 'F', 'G', 'K', 'M'};

using Plane = std::array<std::array<double, 11>, 7>;

constexpr Plane kDwarfTemps = {{
    {38000, 38000, 38000, 38000, 38000, 38000, 38000, 38000, 35000, 35000, 31900},
    {30000, 24200, 22100, 18800, 17600, 16400, 15400, 14500, 13400, 12400, 11600},
    {10800, 10265, 9730, 9360, 8990, 8620, 8405, 8190, 7952.5, 7715, 7477.5},
    {7240, 7105, 6930, 6800, 6670, 6540, 6426.66, 6313.33, 6200, 6060, 5990},
    {5920, 5850, 5780, 5723.33, 5666.66, 5610, 5570, 5530, 5490, 5440, 5390},
    {5340, 5060, 4780, 4706, 4632, 4558, 4484, 4410, 4287.5, 4165, 4042.5},
    {3920, 3680, 3500, 3360, 3230, 3120, 2966.66, 2813.33, 2660, 2506.67, 2353.34},
}};

// 0.0 marks a type with no giant temperature. G9 lies between its neighbours G8 and G10.
constexpr Plane kGiantTemps = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 5010, 4963.33, 4916.66, 4870, 4820.0, 4770},
    {4720, 4580, 4460, 4210, 4010, 3780, 3760, 3740, 3720, 3700, 3680},
    {3660, 3600, 3500, 3300, 3100, 2950, 2800, 2650, 2500, 2350, 2200},
}};

int letterindex(char spect) {
  for (int i = 0; i < 7; ++i)
    if (kLetters[i] == spect) return i;
  return -1;
}

}  // namespace

bool isspectralletter(char c) {
  for (char letter : std::string_view("OBAFGKMV"))
    if (c == letter) return true;
  return false;
}

char raiseletter(char c) {
  for (char letter : std::string_view("obafgkmv"))
    if (c == letter) return static_cast<char>(c - 'a' + 'A');
  return c;
}

double templookup(char spect, int spectnum, LuminosityClass spectclass) {
  if (spect == 'V') return 5770.0;
  const int letter = letterindex(spect);
  if (letter < 0 || spectnum < 0 || spectnum > 10) return 0.0;
  const auto l = static_cast<std::size_t>(letter);
  const auto n = static_cast<std::size_t>(spectnum);
  return spectclass == LuminosityClass::giant ? kGiantTemps[l][n] : kDwarfTemps[l][n];
}

double templookup2(char spect, double dspectnum, LuminosityClass spectclass) {
  for (int n = 0; n <= 10; ++n)
    if (dspectnum == n) return templookup(spect, n, spectclass);
  for (int n = 0; n <= 9; ++n) {
    if (n < dspectnum && dspectnum < n + 1) {
      const double th = templookup(spect, n, spectclass);
      const double tc = templookup(spect, n + 1, spectclass);
      return tc + (th - tc) * (n + 1 - dspectnum);
    }
  }
  return 0.0;
}

DwarfType setspectype(double teff_k) {
  DwarfType type{'\0', 0.0};
  bool found = false;
  for (std::size_t letter = 0; letter < 7 && !found; ++letter) {
    for (std::size_t n = 0; n <= 10 && !found; ++n) {
      if (kDwarfTemps[letter][n] <= teff_k) {
        type = {kLetters[letter], static_cast<double>(n)};
        found = true;
      }
    }
  }
  if (teff_k < 2353.34) type = {'M', 10.0};
  return type;
}

TemperatureSpan typetablespan() {
  TemperatureSpan span{kDwarfTemps[0][0], kDwarfTemps[0][0]};
  for (const Plane* plane : {&kDwarfTemps, &kGiantTemps})
    for (const auto& row : *plane)
      for (double t : row) {
        if (t <= 0) continue;  // no giant value for that type
        if (t < span.coolest_k) span.coolest_k = t;
        if (t > span.hottest_k) span.hottest_k = t;
      }
  return span;
}

}  // namespace marivolt

namespace marivolt {

bool is_spectral_letter(char c) {
  return isspectralletter(c);
}

char raise_spectral_letter(char c) {
  return raiseletter(c);
}

}  // namespace marivolt
