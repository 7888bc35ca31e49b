// The depth scan as values: the star at twenty distances around the nominal one, each step
// with every quantity the report prints for it, how the scan ended, and the ZAMS distance
// where Lnuc/Lobserved = 1. Nothing here reads input, prints or ends the process, and nothing
// is shared between calls: scans run in parallel threads.
#pragma once

#include <functional>
#include <vector>

#include "marivolt/star.hpp"

namespace marivolt {

inline constexpr int kScanSteps = 20;
// Luminosity above which the model is not a stable star (solar units).
inline constexpr double kLuminosityLimit = 10000000.0;

// The polytropic model at one distance.
struct StarStep {
  double r = 0.0;  // distance, light-years
  double m = 0.0, tsurface = 0.0, xt = 0.0, bc = 0.0;
  double rpc = 0.0, absmagnbc = 0.0, absmag = 0.0;
  double lratio = 0.0, lrationbc = 0.0;  // L/Lsun with and without bolometric correction
  double mratio = 0.0, mrationbc = 0.0, mratiolow = 0.0, mratiolownbc = 0.0;
  double mratiobest = 0.0, mratiobestnbc = 0.0;                             // M/Msun, x = 3.409
  double rratio = 0.0, rrationbc = 0.0;                                     // R/Rsun
  double ageschw = 0.0;                                                     // years
  double rstar = 0.0, mstar = 0.0, avgdensity = 0.0, densitycentral = 0.0;  // m, kg, kg/m^3
  double pressurecentral = 0.0, fbeta = 0.0, beta = 0.0;
  double pgas = 0.0, pradiation = 0.0, pratio = 0.0;
  double tc = 0.0, centradpress = 0.0, omega = 0.0;  // K, N/m^2, J
};

// Nuclear luminosities of a step's model, solar units.
struct NuclearLuminosity {
  double pp = 0.0;  // pp chain, screened
  double cno = 0.0;
  double helium = 0.0;    // triple-alpha
  double hydrogen = 0.0;  // pp + CNO
  double total = 0.0;
};

// The classification's regions in the plane log10 Teff (K), log10 L/Lsun. A box holds the
// points with tlo <= log T <= thi and log L <= ltop: four white-dwarf boxes (a star smaller
// than 0.03 Rsun of at least 0.22 Msun is a white dwarf too) and the red-dwarf box. Red giants
// lie strictly inside the giant region.
struct ClassBox {
  double tlo, thi, ltop;
};
inline constexpr ClassBox kWhiteDwarfBoxes[4] = {
    {4.2, 4.6, 0.0}, {4.0, 4.2, -1.5}, {3.8, 4.0, -2.0}, {3.4, 3.8, -3.0}};
inline constexpr ClassBox kRedDwarfBox = {3.0, 3.4, -4.0};
struct GiantRegion {
  double tlo, thi, llo, lhi;
};
inline constexpr GiantRegion kRedGiantRegion = {3.4, 3.7, 0.5, 3.0};

struct Classification {
  int wdwarfflag = 0;
  int reddwarf = 0;
  int redgiant = 0;
  bool whitedwarf() const { return wdwarfflag == 1 && reddwarf == 0; }
  bool isreddwarf() const { return wdwarfflag == 1 && reddwarf == 1; }
  bool isredgiant() const { return redgiant == 1; }
};

// The hydrogen-burning core (hotter than 10^7 K) and the age it gives.
struct CoreAge {
  double rhcore = 0.0;     // core radius, solar radii
  double delh = 0.0;       // hydrogen mass fraction burnt
  double claynormx = 0.0;  // X that brings Lnuc down to Lobserved
  double masscorekg = 0.0;
  double starage = 0.0;       // years
  double corelifetime = 0.0;  // years
  double chemmucore = 0.0;
};

enum class StepStatus {
  ok,
  luminositylimit,  // L/Lsun above kLuminosityLimit: only r, m, tsurface, xt, bc, rpc,
                    // absmag, absmagnbc, lratio and lrationbc of the model are set
  undefined,        // computed, but a model value is not finite
};

struct Step {
  int index = 0;          // 0 (farthest) to 19; -1 for a model at an arbitrary distance
  double distance = 0.0;  // light-years
  double errorsec = 0.0;  // parallax difference from the nominal distance, arc-seconds
  StepStatus status = StepStatus::ok;
  StarStep model;
  NuclearLuminosity nuclear;
  double ratio = 0.0;  // Lnuc / Lobserved
  bool posage() const { return !(ratio < 1); }
  Classification flags;
  CoreAge core;
};

enum class ScanEnd { complete, luminositylimit };

struct ScanResult {
  Star star;
  // Complete: the twenty steps. Stopped: the steps up to the one that stopped it, included.
  std::vector<Step> steps;
  ScanEnd end = ScanEnd::complete;
  bool undefined() const;  // any step's model not finite
};

// Called with the bolometric correction of every table segment evaluated (the dialogue's
// plausibility probe); empty for every other caller.
using BolometricProbe = std::function<void(double bc, int segment)>;

ScanResult scan(const Star& star, const BolometricProbe& probe = {});
// One step at any distance, the same arithmetic as a scan step (index -1).
Step modelat(const Star& star, double distance, const BolometricProbe& probe = {});
// The distance of scan step j.
double stepdistance(const Star& star, int j);

enum class ZamsKind { crossing, jump, none, limit };
enum class ZamsSide { in, nearer, farther, none };

// Where Lnuc/Lobserved - 1 changes sign: the bracket [a, b] with b - a <= 1e-9 a (or a and b
// adjacent doubles; finer, the ratio's last digits are rounding noise); `distance` is a. In
// the scanned range the farthest bracket; outside it the crossing nearest the nominal distance,
// searched up to 1000 times nearer and farther.
struct Zams {
  ZamsKind kind = ZamsKind::none;
  ZamsSide side = ZamsSide::none;
  std::optional<double> distance;  // light-years, set for crossing and jump
  double a = 0.0, b = 0.0;
  double ratioa = 0.0, ratiob = 0.0;
  // How far the search went on each side, light-years: to the end when nothing was found; a
  // side stops once a crossing nearer the nominal distance is known.
  double searchednear = 0.0, searchedfar = 0.0;
  int evaluations = 0;                           // models computed by the search
  bool inrange() const { return side == ZamsSide::in; }
};

Zams findzams(const ScanResult& result);
const char* zamskindname(ZamsKind kind);  // "crossing", "jump", "none", "limit"
const char* zamssidename(ZamsSide side);  // "in", "nearer", "farther", "" for none
// One line for people: "ZAMS distance 7.79 ly (outside the scanned range, nearer)", or why
// there is none.
std::string zamsnote(const Zams& zams);

}  // namespace marivolt
