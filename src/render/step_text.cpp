#include "render/step_text.hpp"

#include "model/star_model.hpp"
#include "reference/constants.hpp"
#include "reference/polytrope.hpp"

namespace marivolt {

void writestarmodel(Report& report, const StarStep& st, int structure) {
  const bool eddington = polytropeof(structure).eddington;  // n = 3
  report.printf("L/Lsun = %e, with bolometric correction BC = %f\n", st.lratio, st.bc);
  report.printf("L/Lsun = %e, without bolometric correction.\n", st.lrationbc);
  if (overlimit(st)) return;

  report.printf("%f < M/Msun < %f,  3 < x < 4., with B.C.\n", st.mratiolow, st.mratio);
  report.printf("%f < M/Msun < %f,  3 < x < 4., without B.C.\n", st.mratiolownbc, st.mrationbc);
  report.printf("M/Msun = %f , x = %f  best mass-lum fit with B.C..\n", st.mratiobest, 3.409);
  report.printf("M/Msun = %f , x = %f  best mass-lum fit without B.C..\n", st.mratiobestnbc, 3.409);

  report.printf("R/Rsun = %e with bolometric corrections.\n", st.rratio);
  report.printf("R/Rsun = %e without bolometric corrections.\n", st.rrationbc);

  report.printf("Visual magnitude   m = %f,", st.m);
  report.printf("  Schw. Lifetime = %e years.\n", st.ageschw);

  report.printf("Absolute magnitude with bolometric cor. M + B.C. = %f\n", st.absmag);
  report.printf("Absolute magnitude without bolometric cor. M = %f\n", st.absmagnbc);
  report.printf("r = %e light-years = %e parsecs.\n", st.r, st.rpc);

  report.printf("Radius = %e meters. ", st.rstar);
  report.printf("Mass = %e kg.\n", st.mstar);

  report.printf("Average density=%e kg/m**3. ", st.avgdensity);
  report.printf("Central density=%e kg/m**3.\n", st.densitycentral);
  report.printf("Central total pressure = %e Newtons/m**2.\n", st.pressurecentral);

  if (eddington) report.printf("[1 - beta]/beta**4 = %e. ", st.fbeta);

  report.print(carboncycleline(st.mratiobest));

  if (eddington) {
    report.printf("Beta = %e. Pgas = beta*Ptotal, Pradiation = (1-beta)*Ptotal.\n", st.beta);
    report.printf("Pradiation/Ptotal = %e. ", 1 - st.beta);
    report.printf("Pgas/Ptotal = %e.\n", st.beta);
    report.printf("Pradiation/Pgas = %e. ", st.pratio);
  }
  report.printf("Tcentral = %e deg Kelvin.\n", st.tc);
  if (!eddington) report.printf("Central Radiation pressure = %e Newtons/m**2.\n", st.centradpress);

  report.printf("Grav binding energy = %e J. ", st.omega);
  report.print(presupernovaline(st.mratiobest));
}

void writeluminositylimit(Console& console, const StarStep& st, char spectcode,
                          double spectnumber) {
  const double lratio = st.lratio;
  console.printf("!Error!\nL/Lsun = %e >> Max = 10**6 for stable physical stars.\n", lratio);
  console.print("Probable cause: parameter entry invalid.\n");
  console.printf("  Distance = %e LY\n", st.r);
  console.printf("  Visual magnitude = %f \n", st.m);
  console.printf("  Spectral type = %c%2.1f. \n", spectcode, spectnumber);
  if (lratio < 3e9) {
    console.print("The object is brighter than a nova, dimmer than a supernova.\n");
  } else if (lratio > 3e9 && lratio < 5e10) {
    console.print("The object is in the supernova luminosity range.\n");
  } else if (lratio > 5e10) {
    console.print("The object is brighter than a typical supernova.\n");
  }
  console.print("May cause numeric exception! -> EXIT MARIVOLT.\n");
}

void writestepverdict(Report& report, int j, double distance, double nucstarratio, double errorsec,
                      double lightyears, const Classification& flags) {
  report.printf(" %d) %e LY, ", j, distance);
  report.printf("Lnuc/Lstar = %e,", nucstarratio);
  const double pct = (distance - lightyears) / lightyears * 100;
  if (nucstarratio < 1) {
    report.print("NegAge or Contract to M.S.\n");
    report.printf("      %f percent difference from nominal %e LY.\n", pct, lightyears);
  } else {
    report.printf(" PosAge, %f sec error.\n", errorsec);
    report.printf("      %f percent error from nominal %e LY.\n", pct, lightyears);
  }
  if (flags.wdwarfflag == 1 && flags.reddwarf == 0) report.print("  White dwarf detected.\n");
  if (flags.wdwarfflag == 1 && flags.reddwarf == 1)
    report.print("  Red White dwarf detected! - Red Dwarf.\n");
  if (flags.redgiant == 1) report.print("  Red giant detected.\n");
}

void writestepconsole(Console& console, int j, double r, double ratio, double errorsec,
                      const Classification& flags) {
  console.printf("%d) ", j);
  console.printf(" %e LY, ", r);
  console.printf("Lnuc/Lstar = %f, ", ratio);
  if (ratio < 1)
    console.print("NegAge|Contract->M.S. ");
  else
    console.printf("PosAge, %f sec error. ", errorsec);
  if (flags.wdwarfflag == 1 && flags.reddwarf == 0)
    console.print("White Dwarf detected.\n");
  else
    console.print("\n");
  if (flags.wdwarfflag == 1 && flags.reddwarf == 1) console.print("Red White Dwarf!\n");
  if (flags.redgiant == 1) console.print("Red giant detected.\n");
}

void writecoreage(Report& report, const CoreAge& core, const CoreLines& in) {
  using constants::msun;
  using constants::rsun;
  const Chemistry& c = in.chemistry;
  if (in.ratio < 1) {
    report.print("    Clayton Star age < 0, invalid or contracting to Main Sequence.\n");
  } else {
    report.printf("    Clayton Star age = %e yr based on the H-burning core\n", core.starage);
    report.print("    depletion required to normalize L(R) for Clayton p-p fusion.\n");
  }
  if (in.hydrogenluminosity < in.lratio)
    report.print("    L_nuc < L_observed, Age invalid or contracting to Main Sequence.\n");
  report.printf("    10**7 K H-burning core radius = %1.2f solar radii", core.rhcore);
  report.printf("   = %1.2f star radius.\n", core.rhcore * rsun / in.xrstar);
  report.printf("    Mantle: X=%f, Y=%f, Z=%f, mu=%f.\n", c.x, c.y, c.z, c.mu);
  report.printf("    Core:   X=%f, Y=%f, Z=%f, mu=%f.\n", c.x - core.delh, c.y + core.delh, c.z,
                core.chemmucore);
  report.printf("    H-burningCoreMass = %e kg , = %f Msun , Mcore/Mstar = %f.\n", core.masscorekg,
                core.masscorekg / msun, core.masscorekg / in.xmstar);
  report.printf("    Max H-burning Core Lifetime = %e yr.\n", core.corelifetime);
}

}  // namespace marivolt
