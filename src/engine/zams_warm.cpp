#include "engine/zams_warm.hpp"

#include <cmath>

namespace marivolt {

namespace {

// One model of the solve: its distance, log distance and log ratio.
struct Point {
  double d = 0.0, u = 0.0, h = 0.0, ratio = 0.0;
  bool positive() const { return !(ratio < 1); }
};

// Lnuc/Lobserved is a step function at fine scale: it moves in jumps of up to about 1e-7,
// spaced by some 1e-8 of the distance. A secant over less than this would measure the jumps.
constexpr double kJumpScale = 1e-6;

bool narrowenough(double lo, double hi) {
  return hi - lo <= kWarmZamsWidth * lo || std::nextafter(lo, hi) >= hi;
}

}  // namespace

std::optional<WarmZams> warmzams(const RatioAt& ratioat, double guess, double slope,
                                 int maxevaluations, int* evaluations) {
  int count = 0;
  auto finish = [&](std::optional<WarmZams> z) {
    if (evaluations) *evaluations = count;
    if (z) z->evaluations = count;
    return z;
  };
  auto at = [&](double d) -> std::optional<Point> {
    if (!(d > 0) || !std::isfinite(d)) return std::nullopt;
    ++count;
    const std::optional<double> r = ratioat(d);
    if (!r || !(*r > 0) || !std::isfinite(*r)) return std::nullopt;
    return Point{d, std::log(d), std::log(*r), *r};
  };
  if (!(slope < 0 || slope > 0) || !std::isfinite(slope)) return finish(std::nullopt);

  std::optional<Point> current = at(guess);
  if (!current) return finish(std::nullopt);
  std::optional<Point> previous;
  std::optional<Point> pos, neg;  // the nearest models on each side of the crossing
  auto keep = [&](const Point& p) {
    std::optional<Point>& side = p.positive() ? pos : neg;
    std::optional<Point>& other = p.positive() ? neg : pos;
    // Inside a bracket a new model replaces its own side's end; before one, the newest
    // model of each side stands, and the first of the other side closes the bracket.
    if (!side || !other || std::fabs(p.u - other->u) < std::fabs(side->u - other->u)) side = p;
  };
  keep(*current);

  // The overshoot: a fraction of the final width, so that a step onto the root lands across it.
  const double overshoot = 0.25 * kWarmZamsWidth;
  int bracketed = 0;  // models computed inside a bracket
  while (count < maxevaluations) {
    const bool bracket = pos && neg;
    if (bracket) {
      const double lo = std::fmin(pos->d, neg->d), hi = std::fmax(pos->d, neg->d);
      if (narrowenough(lo, hi)) {
        const Point& a = pos->d < neg->d ? *pos : *neg;
        const Point& b = pos->d < neg->d ? *neg : *pos;
        return finish(WarmZams{a.d, b.d, a.ratio, b.ratio, 0});
      }
    }
    // The secant of the last two models where they are far enough apart for the ratio's
    // jumps not to matter; the given slope otherwise.
    double s = slope;
    if (previous && std::fabs(previous->u - current->u) > kJumpScale) {
      const double secant = (current->h - previous->h) / (current->u - previous->u);
      if (std::isfinite(secant) && (secant < 0) == (slope < 0)) s = secant;
    }
    double du = -current->h / s;
    // Near the root, one step of most of the final width across it: the two models then
    // bracket it even when the estimate is off by a good part of that width.
    du = std::fabs(du) < 0.5 * kWarmZamsWidth ? std::copysign(0.9 * kWarmZamsWidth, du)
                                              : du + std::copysign(overshoot, du);
    double u = current->u + du;
    if (bracket) {
      const double ulo = std::fmin(pos->u, neg->u), uhi = std::fmax(pos->u, neg->u);
      // A step that leaves the bracket, or a bracket within the jumps, where a Newton step
      // measures noise: the secant of its ends, or its midpoint where they are that close or
      // the bracket is not closing.
      if (!(u > ulo && u < uhi) || uhi - ulo < 5 * kWarmZamsWidth || ++bracketed > 6) {
        u = ulo + (uhi - ulo) / 2;
        if (uhi - ulo > kJumpScale && bracketed <= 6) {
          const double f = neg->h / (neg->h - pos->h);
          const double secant = neg->u + f * (pos->u - neg->u);
          if (secant > ulo && secant < uhi) u = secant;
        }
      }
    } else {
      // Before a bracket, at most a factor of two per model.
      constexpr double kMaxStep = 0.6931471805599453;
      if (du > kMaxStep) u = current->u + kMaxStep;
      if (du < -kMaxStep) u = current->u - kMaxStep;
    }
    double d = std::exp(u);
    if (pos && neg) {
      // Distances strictly inside the bracket, so that it shrinks every model.
      const double lo = std::fmin(pos->d, neg->d), hi = std::fmax(pos->d, neg->d);
      if (!(d > lo && d < hi)) d = lo + (hi - lo) / 2;
    } else if (d == current->d) {
      d = std::nextafter(d, du > 0 ? INFINITY : 0.0);
    }
    const std::optional<Point> next = at(d);
    if (!next) return finish(std::nullopt);
    previous = current;
    current = next;
    keep(*next);
  }
  return finish(std::nullopt);
}

}  // namespace marivolt
