#include "dialogue/entry_state.hpp"

namespace marivolt {

Star starof(const EntryState& s) {
  Star star;
  star.name = s.sp.starname;
  star.lightyears = s.lightyears;
  star.scanscale = s.scanscale;
  star.percent = s.percent;
  star.structure = s.starform;
  star.vmag = s.visualmag;
  star.spectcode = s.sp.spectcode;
  star.spectnumber = s.sp.spectnumber;
  star.classification = s.sp.classification;
  star.surftemp = s.sp.surftemp;
  star.equiv = s.sp.equiv == 1;
  star.chemistry.preset = s.chemistry;
  star.chemistry.x = s.chemx;
  star.chemistry.y = s.chemy;
  star.chemistry.z = s.chemz;
  star.chemistry.mu = s.chemmu;
  star.chemistry.cno = s.real_xcno;
  return star;
}

}  // namespace marivolt
