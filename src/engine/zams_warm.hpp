// The ZAMS distance of a star close to one whose crossing is known: a few models from a good
// first guess instead of a scan and a search. It needs only the ratio Lnuc/Lobserved at a
// distance, so it works over whatever model and search the engine has.
#pragma once

#include <functional>
#include <optional>

namespace marivolt {

// Relative width of the bracket the solve narrows to. Within about 1e-8 of the distance the
// ratio's last digits are rounding noise (it may change sign several times there), so a
// narrower bracket is not a truer one, and for a draw of a star with errors of a per cent
// it is a million times finer than needed.
inline constexpr double kWarmZamsWidth = 1e-8;

// Lnuc/Lobserved at a distance in light-years; nothing where there is no model (undefined, or
// above the luminosity limit).
using RatioAt = std::function<std::optional<double>(double distance_ly)>;

struct WarmZams {
  double a = 0.0, b = 0.0;  // a < b, ratio - 1 changes sign between them; a is the answer
  double ratioa = 0.0, ratiob = 0.0;
  int evaluations = 0;  // calls of ratioat
};

// Where ratioat(d) - 1 changes sign near `guess` (light-years): Newton steps in log ratio
// against log distance, starting with `slope` (d ln ratio / d ln d, negative for a normal
// star) and then the secant of the last two models, each aimed a little past the root so
// that two models bracket it; inside a bracket, the secant of its ends or its midpoint,
// whichever keeps shrinking it. Nothing when a model is missing on the way or no bracket
// narrower than kWarmZamsWidth is found within `maxevaluations` models (the caller falls
// back to the full search). `evaluations`, when given, counts the models either way.
std::optional<WarmZams> warmzams(const RatioAt& ratioat, double guess, double slope,
                                 int maxevaluations = 40, int* evaluations = nullptr);

}  // namespace marivolt
