// The depth scan: the star at twenty distances around the nominal one, with the model, the
// nuclear luminosity, the ratio and its verdict, the classification and the core analysis of
// each step. The engine's scan(), model_at() and step_distance() live here; the text the
// dialogue prints from a scan is in render/step_text and render/scan_text.
#pragma once

#include "marivolt/scan.hpp"
#include "model/star_model.hpp"
#include "nuclear/luminosity.hpp"
#include "reference/polytrope.hpp"

namespace marivolt {

using detail::BolometricProbe;

// White dwarf, red dwarf and red giant flags from L/Lsun, M/Msun, R/Rsun and T (K).
Classification classify(double luminosity_lsun, double mass_msun, double radius_rsun,
                        double teff_k);

// The kernels a step is made of: the engine's own, or the literal forms (src/literal) that
// tests and benchmarks hold them to.
struct Kernels {
  BetaSolver findbeta;
  Nuclear (*nuclear)(const Polytrope&, const StarModel&, const Chemistry&);
};
inline constexpr Kernels kEngineKernels{findbeta, nuclearluminosity};

// One step of the scan of `star` at r light-years: model, flags, nuclear luminosity, ratio and
// core. `previous_normalised_x` is the core's X of the step before (0 for the first).
Step scanstep(const Polytrope& polytrope, const Star& star, int index, double r,
              double previous_normalised_x, const BolometricProbe& probe,
              const Kernels& kernels = kEngineKernels);

// Steps of one star at any distances, what does not depend on the distance formed once: each
// is model_at(star, distance) in every bit. The star must outlive it.
class DistanceModels {
 public:
  explicit DistanceModels(const Star& star);
  Step at(double distance) const;
  // Of the step at `distance`, only its status and ratio Lnuc/Lobserved (and what they are
  // made of) for a search of the crossing: no flags, and the model as ModelDetail::ratio.
  Step ratioat(double distance) const;

 private:
  const Star& star_;
  const Polytrope& polytrope_;
  TemperatureTerms terms_;
};

// scan() with the kernels given.
ScanResult scanwith(const Star& star, const BolometricProbe& probe, const Kernels& kernels);

}  // namespace marivolt
