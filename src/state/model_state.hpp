// The state of one program run: constants, run settings, the star as entered, the reference
// tables, and the working values and results of the current scan step. main() owns the one
// ModelState and hands it down by reference; every routine reads and writes its fields.
// The program models one star, so the model index is 0 wherever a routine takes one.
#pragma once

#include <array>
#include <string>

#include "marivolt/star.hpp"

namespace marivolt {

namespace constants {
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
}  // namespace constants

// A star's spectral description.
struct Spectral {
  char spectcode = '\0';     // O B A F G K M, or V for the solar calibration type
  double spectnumber = 0.0;  // subtype, 0.0 to 10.0
  int classification = 0;    // a LuminosityClass code
  double surftemp = 0.0;     // K
  int equiv = 0;             // 1 when entered as a temperature, 0 when entered as a type
  std::string starname;      // one token, at most 49 characters
};

// Planes of the spectral temperature table.
inline constexpr int kGiantPlane = 0;
inline constexpr int kDwarfPlane = 1;

struct ModelState {
  // Run settings.
  int msmodels = 0;
  double percent = 0.0;
  double scanscale = 1.0;

  std::array<double, 30> x = kDefaultDistribution;

  // The star as entered by the dialogue.
  Spectral sp;
  double lightyears = 0.0;   // nominal distance, light-years
  double visualmag = 0.0;    // apparent visual magnitude
  double surfacetemp = 0.0;  // K, equal to sp.surftemp
  int starform = 0;          // 0: n = 3, 1: n = 1.5, 2: n = 3.5
  double chemx = 0.0;
  double chemy = 0.0;
  double chemz = 0.0;
  double chemmu = 0.0;
  double real_xcno = 0.0;
  int chemistry = kClaytonSun;  // the chemistry menu's answer (a ChemistryPreset)

  // Reference tables, filled by initspectable() and initpolytrope() at every dialogue.
  // spectable[plane][letter][subtype], letters O B A F G K M = 0..6.
  std::array<std::array<std::array<double, 11>, 7>, 2> spectable{};
  std::array<double, 28> xr{};  // n = 3
  std::array<double, 28> theta{};
  std::array<double, 23> xxr{};  // n = 1.5
  std::array<double, 23> xtheta{};
  std::array<double, 35> yxr{};  // n = 3.5
  std::array<double, 35> yxtheta{};

  // Shell state of the nuclear-luminosity integration.
  double ro = 0.0, ro1 = 0.0;
  double tc = 0.0, tc1 = 0.0;
  double t = 0.0, t1 = 0.0;
  double r = 0.0;
  double r0 = 0.0, r1 = 0.0;

  // Results of the current scan step.
  double xrstar = 0.0;           // m
  double xmstar = 0.0;           // kg
  double xavgdensity = 0.0;      // kg/m^3
  double xdensitycentral = 0.0;  // kg/m^3
  double xtc = 0.0;              // K
  double bclratio = 0.0;         // L/Lsun with bolometric correction
  double bcmratiobest = 0.0;     // M/Msun with bolometric correction

  // Core and age analysis of the current step.
  double rhcore = 0.0;  // solar radii
  double delh = 0.0;
  double claynormx = 0.0;

  // Nuclear luminosities of the current step, solar units.
  double scclaytonluminosity = 0.0;
  double cnoluminosity = 0.0;
  double heliumluminosity = 0.0;
  double totalhluminosity = 0.0;
  double totalluminosity = 0.0;
};

}  // namespace marivolt
