#include "dialogue/entry_state.hpp"

namespace marivolt {

namespace {

// The structure menu's codes: 1 for n = 1.5, 2 for n = 3.5, any other for n = 3.
double structureofcode(int code) {
  return code == 1 ? 1.5 : code == 2 ? 3.5 : 3.0;
}

struct ClassCode {
  int code;
  LuminosityClass luminosity_class;
};
constexpr ClassCode kClassCodes[] = {
    {kGiant, LuminosityClass::giant},
    {kDwarf, LuminosityClass::dwarf},
    {kSupergiant, LuminosityClass::supergiant},
    {kSubgiant, LuminosityClass::subgiant},
    {kZams, LuminosityClass::zams},
    {kSubdwarf, LuminosityClass::subdwarf},
    {kWhiteDwarf, LuminosityClass::white_dwarf},
    {kBrightGiant, LuminosityClass::bright_giant},
};

}  // namespace

LuminosityClass classofcode(int code) {
  for (const ClassCode& c : kClassCodes)
    if (c.code == code) return c.luminosity_class;
  return LuminosityClass::dwarf;
}

int codeofclass(LuminosityClass luminosity_class) {
  for (const ClassCode& c : kClassCodes)
    if (c.luminosity_class == luminosity_class) return c.code;
  return kDwarf;
}

ChemistryPreset presetofcode(int code) {
  switch (code) {
    case kSchwarzschild:
      return ChemistryPreset::schwarzschild;
    case kBraskHeliumRich:
      return ChemistryPreset::brask;
    case kCustomChemistry:
      return ChemistryPreset::custom;
    case kExperimental:
      return ChemistryPreset::experimental;
    default:
      return ChemistryPreset::clayton;
  }
}

Star starof(const EntryState& s) {
  Star star;
  star.name = s.sp.starname;
  star.distance_ly = s.lightyears;
  star.range_scale = s.scanscale;
  star.range_percent = s.percent;
  star.structure = structureofcode(s.starform);
  star.vmag = s.visualmag;
  star.vmag_used = s.visualmag;
  star.type.letter = s.sp.spectcode;
  star.type.subtype = s.sp.spectnumber;
  star.luminosity_class = classofcode(s.sp.classification);
  star.teff_k = s.sp.surftemp;
  star.type_from_teff = s.sp.equiv == 1;
  star.chemistry.preset = presetofcode(s.chemistry);
  star.chemistry.x = s.chemx;
  star.chemistry.y = s.chemy;
  star.chemistry.z = s.chemz;
  star.chemistry.mu = s.chemmu;
  star.chemistry.cno = s.real_xcno;
  return star;
}

}  // namespace marivolt
