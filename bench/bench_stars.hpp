// The benchmarks' star: a sun-like G2 star at 7.0 mag and 100 ly, X = 0.75, Y = 0.23,
// Z = 0.02, scanned +- 5 %, as the dialogue enters it and as the engine takes it.
#pragma once

#include "dialogue/entry_state.hpp"
#include "marivolt/constants.hpp"

namespace marivolt::bench {

inline EntryState sunlikeentry(int starform) {
  EntryState s;
  s.sp.starname = "Sol_like";
  s.sp.spectcode = 'G';
  s.sp.spectnumber = 2.0;
  s.sp.classification = kDwarf;
  s.sp.surftemp = 5770.0;
  s.surfacetemp = 5770.0;
  s.visualmag = 7.0;
  s.lightyears = 100.0;
  s.percent = 5.0;
  s.scanscale = 1.0;
  s.starform = starform;
  s.chemx = 0.75;
  s.chemy = 0.23;
  s.chemz = 0.02;
  s.chemmu = 1 / (2 * 0.75 + 0.75 * 0.23 + 0.5 * 0.02);
  s.real_xcno = constants::xcno;
  return s;
}

inline Star sunlike(int starform) {
  return starof(sunlikeentry(starform));
}

}  // namespace marivolt::bench
