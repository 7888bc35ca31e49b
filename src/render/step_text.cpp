#include "render/step_text.hpp"

#include "marivolt/constants.hpp"

namespace marivolt {

const char* carboncycleline(double mass_msun) {
  return mass_msun > 2 ? "Carbon Cycle ON: M > 2*M_sun\n" : "\n";
}

const char* presupernovaline(double mass_msun) {
  return mass_msun > 6.23 ? "Pre-Supernova M/Msun > 6.23.\n"
                          : "Not Pre-Supernova: M/Msun < 6.23.\n";
}

void writestarmodel(Report& report, const StarModel& st, double structure) {
  const bool eddington = polytrope_uses_eddington_beta(structure);  // n = 3
  report.printf("L/Lsun = %e, with bolometric correction BC = %f\n", st.luminosity_lsun,
                st.bolometric_correction);
  report.printf("L/Lsun = %e, without bolometric correction.\n", st.luminosity_no_bc_lsun);
  if (over_luminosity_limit(st)) return;

  report.printf("%f < M/Msun < %f,  3 < x < 4., with B.C.\n", st.mass_low_msun, st.mass_high_msun);
  report.printf("%f < M/Msun < %f,  3 < x < 4., without B.C.\n", st.mass_low_no_bc_msun,
                st.mass_high_no_bc_msun);
  report.printf("M/Msun = %f , x = %f  best mass-lum fit with B.C..\n", st.mass_msun, 3.409);
  report.printf("M/Msun = %f , x = %f  best mass-lum fit without B.C..\n", st.mass_no_bc_msun,
                3.409);

  report.printf("R/Rsun = %e with bolometric corrections.\n", st.radius_rsun);
  report.printf("R/Rsun = %e without bolometric corrections.\n", st.radius_no_bc_rsun);

  report.printf("Visual magnitude   m = %f,", st.vmag);
  report.printf("  Schw. Lifetime = %e years.\n", st.lifetime_yr);

  report.printf("Absolute magnitude with bolometric cor. M + B.C. = %f\n", st.absolute_bolometric);
  report.printf("Absolute magnitude without bolometric cor. M = %f\n", st.absolute_vmag);
  report.printf("r = %e light-years = %e parsecs.\n", st.distance_ly, st.distance_pc);

  report.printf("Radius = %e meters. ", st.radius_m);
  report.printf("Mass = %e kg.\n", st.mass_kg);

  report.printf("Average density=%e kg/m**3. ", st.mean_density_kg_m3);
  report.printf("Central density=%e kg/m**3.\n", st.central_density_kg_m3);
  report.printf("Central total pressure = %e Newtons/m**2.\n", st.central_pressure_pa);

  if (eddington) report.printf("[1 - beta]/beta**4 = %e. ", st.eddington_fbeta);

  report.print(carboncycleline(st.mass_msun));

  if (eddington) {
    report.printf("Beta = %e. Pgas = beta*Ptotal, Pradiation = (1-beta)*Ptotal.\n", st.beta);
    report.printf("Pradiation/Ptotal = %e. ", st.radiation_fraction);
    report.printf("Pgas/Ptotal = %e.\n", st.beta);
    report.printf("Pradiation/Pgas = %e. ", st.radiation_gas_ratio);
  }
  report.printf("Tcentral = %e deg Kelvin.\n", st.central_temperature_k);
  if (!eddington)
    report.printf("Central Radiation pressure = %e Newtons/m**2.\n",
                  st.central_radiation_pressure_pa);

  report.printf("Grav binding energy = %e J. ", st.binding_energy_j);
  report.print(presupernovaline(st.mass_msun));
}

void writeluminositylimit(Console& console, const StarModel& st, char spectcode,
                          double spectnumber) {
  const double luminosity_lsun = st.luminosity_lsun;
  console.printf("!Error!\nL/Lsun = %e >> Max = 10**6 for stable physical stars.\n",
                 luminosity_lsun);
  console.print("Probable cause: parameter entry invalid.\n");
  console.printf("  Distance = %e LY\n", st.distance_ly);
  console.printf("  Visual magnitude = %f \n", st.vmag);
  console.printf("  Spectral type = %c%2.1f. \n", spectcode, spectnumber);
  if (luminosity_lsun < 3e9) {
    console.print("The object is brighter than a nova, dimmer than a supernova.\n");
  } else if (luminosity_lsun > 3e9 && luminosity_lsun < 5e10) {
    console.print("The object is in the supernova luminosity range.\n");
  } else if (luminosity_lsun > 5e10) {
    console.print("The object is brighter than a typical supernova.\n");
  }
  console.print("May cause numeric exception! -> EXIT MARIVOLT.\n");
}

void writestepverdict(Report& report, const Step& step, double lightyears) {
  const int j = step.index;
  const double distance = step.distance_ly;
  const double nucstarratio = step.nuclear_ratio;
  const double pct = step.percent_from_nominal;
  const Classification& flags = step.flags;
  report.printf(" %d) %e LY, ", j, distance);
  report.printf("Lnuc/Lstar = %e,", nucstarratio);
  if (nucstarratio < 1) {
    report.print("NegAge or Contract to M.S.\n");
    report.printf("      %f percent difference from nominal %e LY.\n", pct, lightyears);
  } else {
    report.printf(" PosAge, %f sec error.\n", step.parallax_error_arcsec);
    report.printf("      %f percent error from nominal %e LY.\n", pct, lightyears);
  }
  if (flags.white_dwarf) report.print("  White dwarf detected.\n");
  if (flags.red_white_dwarf) report.print("  Red White dwarf detected! - Red Dwarf.\n");
  if (flags.red_giant) report.print("  Red giant detected.\n");
}

void writestepconsole(Console& console, const Step& step) {
  const int j = step.index;
  const double r = step.distance_ly;
  const double ratio = step.nuclear_ratio;
  const Classification& flags = step.flags;
  console.printf("%d) ", j);
  console.printf(" %e LY, ", r);
  console.printf("Lnuc/Lstar = %f, ", ratio);
  if (ratio < 1)
    console.print("NegAge|Contract->M.S. ");
  else
    console.printf("PosAge, %f sec error. ", step.parallax_error_arcsec);
  if (flags.white_dwarf)
    console.print("White Dwarf detected.\n");
  else
    console.print("\n");
  if (flags.red_white_dwarf) console.print("Red White Dwarf!\n");
  if (flags.red_giant) console.print("Red giant detected.\n");
}

void writecoreage(Report& report, const CoreAge& core, const CoreLines& in) {
  const Chemistry& c = in.chemistry;
  if (in.ratio < 1) {
    report.print("    Clayton Star age < 0, invalid or contracting to Main Sequence.\n");
  } else {
    report.printf("    Clayton Star age = %e yr based on the H-burning core\n", core.age_yr);
    report.print("    depletion required to normalize L(R) for Clayton p-p fusion.\n");
  }
  if (in.hydrogen_lsun < in.luminosity_lsun)
    report.print("    L_nuc < L_observed, Age invalid or contracting to Main Sequence.\n");
  report.printf("    10**7 K H-burning core radius = %1.2f solar radii", core.core_radius_rsun);
  report.printf("   = %1.2f star radius.\n", core.core_radius_fraction);
  report.printf("    Mantle: X=%f, Y=%f, Z=%f, mu=%f.\n", c.x, c.y, c.z, c.mu);
  report.printf("    Core:   X=%f, Y=%f, Z=%f, mu=%f.\n", core.core_x, core.core_y, c.z,
                core.core_mu);
  report.printf("    H-burningCoreMass = %e kg , = %f Msun , Mcore/Mstar = %f.\n",
                core.core_mass_kg, core.core_mass_msun, core.core_mass_fraction);
  report.printf("    Max H-burning Core Lifetime = %e yr.\n", core.core_lifetime_yr);
}

}  // namespace marivolt
