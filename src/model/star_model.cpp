/*
 * Turns a star's apparent magnitude, temperature and trial distance into a chain of derived
 * quantities, each formed from the ones before it: magnitudes, luminosity, mass and radius, then
 * density and pressure, then temperature and binding energy. The temperature-only terms are formed
 * apart from the distance-dependent chain, so a scan over distances can reuse them. A model over
 * the luminosity limit returns partway, so callers check overlimit() before reading mass or
 * anything later. Nothing is kept between calls.
 */
#include "model/star_model.hpp"

#include <cmath>

#include "marivolt/constants.hpp"
#include "reference/bolometric.hpp"

namespace marivolt {

namespace {

// M/Msun from log10(L/Lsun) for the mass-luminosity exponent x.
double massfromluminosity(double log_luminosity, double x) {
  // Inverts L = M^x as 10^(log L / x), with 2.302585 for ln 10: a log luminosity of 3.409 with x =
  // 3.409 gives 10 solar masses.
  return std::exp(log_luminosity * (2.302585 / x));
}

}  // namespace

bool overlimit(const StarModel& step) {
  return step.luminosity_lsun > kLuminosityLimit;
}

bool over_luminosity_limit(const StarModel& model) {
  return overlimit(model);
}

double polytrope_index(double structure) {
  return polytropeof(structure).index;
}

bool polytrope_uses_eddington_beta(double structure) {
  return polytropeof(structure).eddington;
}

TemperatureTerms temperatureterms(const Star& star, const BolometricProbe& probe) {
  TemperatureTerms t;
  t.log_teff = std::log10(star.teff_k);
  // The probe is called only here, so models built from ready-made terms do not report table
  // segments again.
  t.bolometric_correction = bolometric(t.log_teff, probe);
  return t;
}

StarModel starmodel(const Polytrope& structure, const Star& star, double r,
                    const BolometricProbe& probe, BetaSolver findbeta) {
  return starmodelwith(structure, star, r, temperatureterms(star, probe), findbeta);
}

StarModel starmodelwith(const Polytrope& structure, const Star& star, double r,
                        const TemperatureTerms& terms, BetaSolver findbeta, ModelDetail detail) {
  const bool all = detail == ModelDetail::all;
  using constants::a;
  using constants::k;
  using constants::mh;
  const bool eddington = structure.eddington;

  StarModel st;
  st.distance_ly = r;
  st.vmag = star.vmag;
  st.teff_k = star.teff_k;
  st.log_teff = terms.log_teff;
  st.bolometric_correction = terms.bolometric_correction;

  st.distance_pc = r / constants::lightyearsperparsec;
  // At 10 parsecs the logarithm is 1 and the absolute magnitude equals the apparent one; r must be
  // positive.
  st.absolute_vmag = st.vmag + 5 - 5 * std::log10(st.distance_pc);
  st.absolute_bolometric = st.absolute_vmag + st.bolometric_correction;

  st.luminosity_lsun = std::exp(2.302585 * (4.761176 - st.absolute_bolometric) / 2.5);
  if (all) st.luminosity_no_bc_lsun = std::exp(2.302585 * (4.761176 - st.absolute_vmag) / 2.5);

  // The comparison is strict, so a luminosity exactly at the limit still gets a full model.
  if (overlimit(st)) return st;

  const double log_luminosity = std::log10(st.luminosity_lsun);
  st.mass_msun = massfromluminosity(log_luminosity, 3.409);
  const double tratio = 5770 / st.teff_k;
  st.radius_rsun = std::sqrt(st.luminosity_lsun) * (tratio * tratio);
  if (all) {
    const double log_luminosity_no_bc = std::log10(st.luminosity_no_bc_lsun);
    st.mass_high_msun = massfromluminosity(log_luminosity, 3.0);
    st.mass_high_no_bc_msun = massfromluminosity(log_luminosity_no_bc, 3.0);
    st.mass_low_msun = massfromluminosity(log_luminosity, 4.0);
    st.mass_low_no_bc_msun = massfromluminosity(log_luminosity_no_bc, 4.0);
    st.mass_no_bc_msun = massfromluminosity(log_luminosity_no_bc, 3.409);
    st.radius_no_bc_rsun = std::sqrt(st.luminosity_no_bc_lsun) * (tratio * tratio);
    // The exponent is 3.409 - 1, fuel M over luminosity M^3.409; one solar mass gives 12.88
    // billion years.
    st.lifetime_yr = std::exp(std::log(1 / st.mass_msun) * 2.409) * 12880000000;
  }

  st.radius_m = st.radius_rsun * constants::rsun;
  st.mass_kg = st.mass_msun * constants::msun;

  const double rstar = st.radius_m;
  const double mstar = st.mass_kg;
  st.mean_density_kg_m3 = mstar / (rstar * rstar * rstar * 4.188786666666666);
  st.central_density_kg_m3 = st.mean_density_kg_m3 * structure.densityratio;

  st.central_pressure_pa =
      (mstar * mstar * 6.67e-11 / (rstar * rstar * rstar * rstar)) * (1 / structure.pressurefactor);

  const double mu = star.chemistry.mu;
  const double q = mu * mh / k;
  const double p = st.central_pressure_pa;
  const double rho = st.central_density_kg_m3;
  // Follows from setting beta p to the gas pressure and (1 - beta) p to aT^4/3, then eliminating
  // T.
  st.eddington_fbeta = (a / 3) * (q * q * q * q) * (p * p * p) / (rho * rho * rho * rho);

  if (eddington) {
    st.beta = findbeta(st.eddington_fbeta);
  } else {
    // Gas carries the whole pressure here, so the radiation fraction, pressure and ratio below
    // come out 0.
    st.beta = 1;
  }

  st.radiation_fraction = 1 - st.beta;
  st.gas_pressure_pa = st.beta * p;
  st.radiation_pressure_pa = (1 - st.beta) * p;
  st.radiation_gas_ratio = st.radiation_pressure_pa / st.gas_pressure_pa;
  if (eddington) {
    st.central_temperature_k = (mu * mh / (k * rho)) * st.beta * p;
  } else {
    st.central_temperature_k = p * mu * mh / (k * rho);
  }

  if (!eddington) {
    const double tc = st.central_temperature_k;
    // Radiation pressure implied by the temperature just found; it is not included in the central
    // pressure.
    st.central_radiation_pressure_pa = 0.3333333333333333 * a * (tc * tc * tc * tc);
  }

  st.binding_energy_j = structure.bindingcoef * (mstar * mstar) / rstar;

  return st;
}

}  // namespace marivolt
