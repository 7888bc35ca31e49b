// The polytropic model of the star placed at one trial distance: luminosity with and without
// bolometric correction, mass, radius, densities, central pressure and temperature, Eddington's
// beta and the binding energy. Computes only; render/step_text writes the report lines.
#pragma once

#include "marivolt/scan.hpp"
#include "model/numeric.hpp"
#include "reference/polytrope.hpp"

namespace marivolt {

using detail::BolometricProbe;

// Eddington's beta for (1 - beta)/beta^4 = fbeta: findbeta, or its literal form.
using BetaSolver = double (*)(double fbeta);

// What a model takes from the star's temperature alone, the same at every distance.
struct TemperatureTerms {
  double log_teff = 0.0;
  double bolometric_correction = 0.0;
};
// The terms for `star`, each table segment's correction handed to `probe` (none when empty).
TemperatureTerms temperatureterms(const Star& star, const BolometricProbe& probe = {});

// The model of `star` with structure `polytrope` placed at r light-years. Above the luminosity
// limit the model stops after the two luminosities (overlimit() is then true).
StarModel starmodel(const Polytrope& polytrope, const Star& star, double r,
                    const BolometricProbe& probe = {}, BetaSolver beta = findbeta);
// How much of a model to form: all of it, or what the nuclear luminosity, the core and the
// step's status read (not the luminosity, masses and radius without the correction, the
// masses for x = 3 and 4, the lifetime; those are left 0).
enum class ModelDetail { all, ratio };

// The same model from terms temperatureterms(star, ...) gave, formed once for many distances.
StarModel starmodelwith(const Polytrope& polytrope, const Star& star, double r,
                        const TemperatureTerms& terms, BetaSolver beta = findbeta,
                        ModelDetail detail = ModelDetail::all);
bool overlimit(const StarModel& step);

}  // namespace marivolt
