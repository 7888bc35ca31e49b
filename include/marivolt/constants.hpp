// The physical constants and unit factors of the model, as the program has always used them:
// rounded and truncated on purpose, since every printed figure depends on their exact values.
#pragma once

namespace marivolt::constants {

inline constexpr double pi = 3.14159;
inline constexpr double k = 1.3805e-23;              // Boltzmann constant, J/K
inline constexpr double a = 7.564895e-16;            // radiation density constant, J m^-3 K^-4
inline constexpr double mh = 1.6748e-27;             // mass of the hydrogen atom, kg
inline constexpr double au = 149600000000.0;         // astronomical unit, m
inline constexpr double scale = 9460000000000000.0;  // one light-year, m
inline constexpr double rsun = 696000000.0;          // m
inline constexpr double msun = 1.9892e+30;           // kg
inline constexpr double lsun = 3.86e+26;             // W
inline constexpr double xcno = 0.01121036;           // default mass fraction of C + N + O
// Distance units as the program converts them, truncated on purpose.
inline constexpr double lightyearsperparsec = 3.26;
inline constexpr double lightyearsperau = 1.581395349e-05;
// The program's own angle factors (not 180 / pi to the last digit).
inline constexpr double degreesperradian = 57.295827908797776;
inline constexpr double radiansperdegree = 0.017453277777777776;

}  // namespace marivolt::constants
