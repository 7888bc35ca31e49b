#include "scan/depth_scan.hpp"

#include <array>
#include <cmath>

namespace marivolt {

namespace {

// Boxes in the plane log10 T, log10 L/Lsun; all bounds inclusive. Boxes 0 to 3 hold white
// dwarfs, box 4 red dwarfs.
constexpr std::array<double, 5> tub = {4.6, 4.2, 4.0, 3.8, 3.4};
constexpr std::array<double, 5> tlb = {4.2, 4.0, 3.8, 3.4, 3.0};
constexpr std::array<double, 5> ltop = {0.0, -1.5, -2.0, -3.0, -4.0};
constexpr std::size_t kRedDwarfBox = 4;

bool inbox(std::size_t box, double tptr, double logl) {
  return tlb[box] <= tptr && tptr <= tub[box] && logl <= ltop[box];
}

}  // namespace

Classification classify(double lratio, double mratiobest, double rratio, double tsurface) {
  Classification c;
  const double tptr = std::log10(tsurface);
  const double logl = std::log10(lratio);
  if (rratio < 0.03 && mratiobest >= 0.22) c.wdwarfflag = 1;
  for (std::size_t box = 0; box < kRedDwarfBox; ++box)
    if (inbox(box, tptr, logl)) c.wdwarfflag = 1;
  if (inbox(kRedDwarfBox, tptr, logl)) c.reddwarf = 1;
  if (0.5 < logl && logl < 3.0 && 3.4 < tptr && tptr < 3.7) c.redgiant = 1;
  return c;
}

}  // namespace marivolt
