// The ZAMS distance of a scanned star: where Lnuc/Lobserved crosses 1. At fine scale the ratio
// is a step function of the distance (the bisection roots and the sampled beta move in small
// jumps, and below about 1e-8 its last digits are rounding noise), so the answer is a bracket
// across which ratio - 1 changes sign, 1e-9 of its distance wide (or its ends adjacent doubles):
// a finer bracket would not be a truer one.
//
// Above that scale log ratio is nearly linear in log distance, so the crossing is predicted by
// inverse interpolation through the nearest models already computed (the twenty steps, then
// every probe), one model a round placed just across the prediction from the bracket's nearer
// end; where the predictions keep failing (a jump), halving finishes.
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "io/format.hpp"
#include "marivolt/scan.hpp"
#include "scan/depth_scan.hpp"

namespace marivolt {

namespace {

constexpr double kSearchFactor = 1000.0;  // how far nearer and farther the search may go
constexpr double kWidth = 1e-9;           // relative width of the final bracket
constexpr double kJump = 1e-6;            // a ratio step larger than this is a jump

// ratio - 1 at a distance, or why there is none.
struct Probe {
  bool defined = false;
  bool limit = false;
  double ratio = 0.0;
  bool positive() const { return !(ratio < 1); }
  // Usable for interpolation in log ratio.
  bool interpolable() const { return defined && ratio > 0 && std::isfinite(ratio); }
};

Probe probeof(const Step& step) {
  Probe p;
  p.defined = step.status == StepStatus::ok;
  p.limit = step.status == StepStatus::luminosity_limit;
  p.ratio = step.nuclear_ratio;
  return p;
}

bool narrowenough(double lo, double hi) {
  return hi - lo <= kWidth * lo || std::nextafter(lo, hi) >= hi;
}

// The value at y = 0 of the polynomial through (y[i], x[i]), i < n (Neville).
double interpolateatzero(const double* y, const double* x, int n) {
  double p[4];
  for (int i = 0; i < n; ++i) p[i] = x[i];
  for (int k = 1; k < n; ++k)
    for (int i = 0; i + k < n; ++i) p[i] = (y[i + k] * p[i] - y[i] * p[i + 1]) / (y[i + k] - y[i]);
  return p[0];
}

// A predicted crossing (log distance) and how far off it may be (in log distance).
struct Prediction {
  double u = 0.0;
  double error = 0.0;
};

// The models of one search. Each distance is modelled once: the scan's steps and every probe
// are kept, and serve the predictions.
class Search {
 public:
  explicit Search(const Star& star) : models_(star) {}

  // A model the scan has already computed at `distance`.
  void remember(double distance, const Probe& probe) {
    Seen s{distance, probe, std::log(distance), 0.0};
    if (probe.interpolable()) s.g = std::log(probe.ratio);
    seen_.push_back(s);
  }

  Probe at(double distance) {
    if (const Seen* s = find(distance)) return s->p;
    ++evaluations;
    const Probe p = probeof(models_.ratioat(distance));
    remember(distance, p);
    return p;
  }

  // The crossing inside (lo, hi) by inverse interpolation through the bracket's ends and the
  // models nearest it, with the change from the next lower order as its error; none when the
  // ends cannot be interpolated.
  std::optional<Prediction> predict(double lo, double hi) const {
    const Seen* slo = find(lo);
    const Seen* shi = find(hi);
    if (!slo || !shi || !slo->p.interpolable() || !shi->p.interpolable()) return std::nullopt;
    const double ulo = slo->u, uhi = shi->u;
    double y[4] = {slo->g, shi->g};
    double x[4] = {ulo, uhi};
    int n = 2;
    // The two nearest others, outside the bracket, whose log ratio lies beyond the ends' in
    // the same order (so that the inverse is a function); the first found stands on a tie.
    const Seen* nearest[2] = {nullptr, nullptr};
    double away[2] = {0.0, 0.0};
    const bool rising = y[1] > y[0];
    for (const Seen& s : seen_) {
      if (!s.p.interpolable() || (s.d >= lo && s.d <= hi)) continue;
      const double g = s.g;
      const bool below = s.d < lo;
      if (below ? (rising ? !(g < y[0]) : !(g > y[0])) : (rising ? !(g > y[1]) : !(g < y[1])))
        continue;
      const double a = below ? ulo - s.u : s.u - uhi;
      if (!nearest[0] || a < away[0]) {
        nearest[1] = nearest[0];
        away[1] = away[0];
        nearest[0] = &s;
        away[0] = a;
      } else if (!nearest[1] || a < away[1]) {
        nearest[1] = &s;
        away[1] = a;
      }
    }
    for (const Seen* s : nearest) {
      if (!s) break;
      y[n] = s->g;
      x[n] = s->u;
      ++n;
    }
    auto inside = [&](double u) { return u > ulo && u < uhi; };
    double best = interpolateatzero(y, x, 2);
    if (!inside(best)) best = (ulo + uhi) / 2;  // an end on 1 exactly
    double error = (uhi - ulo) / 2;
    for (int m = 3; m <= n; ++m) {
      const double next = interpolateatzero(y, x, m);
      if (!inside(next)) break;
      error = std::fabs(next - best);
      best = next;
    }
    return Prediction{best, error};
  }

  int evaluations = 0;

 private:
  // A model kept, with its log distance and (where interpolable) log ratio.
  struct Seen {
    double d;
    Probe p;
    double u, g;
  };

  const Seen* find(double distance) const {
    for (const Seen& s : seen_)
      if (s.d == distance) return &s;
    return nullptr;
  }

  DistanceModels models_;  // the star's models, as much of each as a probe reads
  std::vector<Seen> seen_;
};

// Narrows [a, b] (a < b, the signs of ratio - 1 differ at its ends, both modelled) and fills
// the result. One model a round: at the predicted crossing, a quarter of the final width
// beyond it (so that a close prediction lands across the crossing from the bracket's nearer
// end), or, once the prediction is within half the final width of that end, most of the
// final width across from the end, which closes the bracket when the sign changes there.
// Halving finishes where predictions fail or have had a fair number of rounds (a jump).
void narrow(Search& search, double a, double b, Zams& z) {
  Probe pa = search.at(a);
  for (int i = 0; i < 2000 && !narrowenough(a, b); ++i) {
    const std::optional<Prediction> prediction = i < 12 ? search.predict(a, b) : std::nullopt;
    double d = 0.0;
    if (prediction) {
      const double ua = std::log(a), ub = std::log(b), us = prediction->u;
      const bool neara = us - ua < ub - us;
      const double delta = us - (neara ? ua : ub);
      const double u = std::fabs(delta) < 0.5 * kWidth
                           ? (neara ? ua + 0.9 * kWidth : ub - 0.9 * kWidth)
                           : us + (neara ? 0.25 : -0.25) * kWidth;
      d = std::exp(u);
      if (!(d > a && d < b)) d = std::exp(us);
    }
    if (!(d > a && d < b)) {
      // Halving, in log distance where the distances allow it.
      d = std::sqrt(a) * std::sqrt(b);
      if (!(d > a && d < b)) d = a + (b - a) / 2;
    }
    const Probe p = search.at(d);
    if (!p.defined) break;
    if (p.positive() == pa.positive()) {
      a = d;
      pa = p;
    } else {
      b = d;
    }
  }
  const Probe pb = search.at(b);
  z.bracket_near_ly = a;
  z.bracket_far_ly = b;
  z.ratio_near = pa.ratio;
  z.ratio_far = pb.ratio;
  z.distance_ly = a;
  z.kind = std::fabs(pa.ratio - pb.ratio) > kJump ? ZamsKind::jump : ZamsKind::crossing;
}

// Three significant digits without an exponent: 7.79, 0.00871, 1234.
std::string distancetext(double d) {
  if (!(d > 0) || !std::isfinite(d)) return shortest(d);
  int decimals = 2 - static_cast<int>(std::floor(std::log10(d)));
  if (decimals < 0) decimals = 0;
  if (decimals > 12) decimals = 12;
  return format("%.*f", decimals, d);
}

// A crossing beyond the scanned range, extrapolated along the line through the two end steps
// (log ratio against log distance), when there is one.
std::optional<Prediction> extrapolate(const std::vector<Step>& steps) {
  const Probe near = probeof(steps.back()), far = probeof(steps.front());
  if (steps.size() < 2 || !near.interpolable() || !far.interpolable()) return std::nullopt;
  const double y[2] = {std::log(near.ratio), std::log(far.ratio)};
  const double x[2] = {std::log(steps.back().distance_ly), std::log(steps.front().distance_ly)};
  const double u = interpolateatzero(y, x, 2);
  if (!std::isfinite(u)) return std::nullopt;
  return Prediction{u, 0.0};
}

// One side of the search outside the scanned range: out from its end by factors of two.
struct Side {
  ZamsSide side = ZamsSide::none;
  double factor = 1.0;
  double stop = 0.0;
  double at = 0.0;  // where it stands: the last distance modelled, defined
  Probe probe;
  bool active = false;
  bool limit = false;
  double reached = 0.0;  // the last distance with a defined model
};

// The bracket [lo, hi] of a crossing on side `s`, found by secant steps in log ratio and log
// distance from the extrapolated crossing outward; none when the steps leave the side's
// search range, meet an undefined model or stop moving outward.
std::optional<std::pair<double, double>> secantoutward(Search& search, const Side& s,
                                                       const Prediction& start) {
  const bool inward = s.factor < 1;
  auto beyond = [&](double d, double from) { return inward ? d < from : d > from; };
  double ulast = std::log(s.at);
  double glast = std::log(s.probe.ratio);
  double dlast = s.at;
  double u = start.u;
  for (int i = 0; i < 6; ++i) {
    const double d = std::exp(u);
    if (!std::isfinite(d) || !beyond(d, dlast) || beyond(d, s.stop)) return std::nullopt;
    const Probe p = search.at(d);
    if (!p.interpolable()) return std::nullopt;
    if (p.positive() != s.probe.positive())
      return std::pair{std::fmin(dlast, d), std::fmax(dlast, d)};
    const double g = std::log(p.ratio);
    const double next = u - g * (u - ulast) / (g - glast);
    ulast = u;
    glast = g;
    dlast = d;
    // A little beyond the secant's crossing, so that the next step tends to straddle it.
    u = next + (next - u) * 0.05;
  }
  return std::nullopt;
}

}  // namespace

Zams find_zams(const ScanResult& result) {
  Zams z;
  const Star& star = result.star;
  const std::vector<Step>& steps = result.steps;
  if (steps.empty()) return z;
  z.searched_far_ly = steps.front().distance_ly;
  z.searched_near_ly = steps.back().distance_ly;
  if (result.end == ScanEnd::luminosity_limit) {
    z.kind = ZamsKind::limit;
    return z;
  }
  Search search(star);
  for (const Step& step : steps) search.remember(step.distance_ly, probeof(step));

  // The farthest sign change among the steps (step 0 is the farthest).
  for (std::size_t j = 0; j + 1 < steps.size(); ++j) {
    const Probe far = probeof(steps[j]);
    const Probe near = probeof(steps[j + 1]);
    if (far.defined && near.defined && far.positive() != near.positive()) {
      narrow(search, steps[j + 1].distance_ly, steps[j].distance_ly, z);
      z.side = ZamsSide::in;
      z.evaluations = search.evaluations;
      return z;
    }
  }

  // Outside the range: out from each end by factors of two, up to 1000 times nearer and
  // farther, the two sides in turn by their distance from the nominal one (in log distance).
  // The crossing nearest the nominal distance is the answer, so a side stops once a crossing
  // is known nearer to the nominal distance than where it stands.
  Side sides[2];
  sides[0].side = ZamsSide::nearer;
  sides[0].factor = 0.5;
  sides[0].stop = star.distance_ly / kSearchFactor;
  sides[0].at = steps.back().distance_ly;
  sides[0].probe = probeof(steps.back());
  sides[1].side = ZamsSide::farther;
  sides[1].factor = 2.0;
  sides[1].stop = star.distance_ly * kSearchFactor;
  sides[1].at = steps.front().distance_ly;
  sides[1].probe = probeof(steps.front());
  for (Side& s : sides) {
    s.active = s.probe.defined;
    // A side whose end step is undefined searched nothing: 0, as the notes have always said.
    s.reached = s.probe.defined ? s.at : 0.0;
  }
  auto closeness = [&](double d) { return std::fabs(std::log(d / star.distance_ly)); };
  Zams best;
  double bestcloseness = std::numeric_limits<double>::infinity();
  auto found = [&](Side& s, double lo, double hi, double reached) {
    s.active = false;
    s.reached = reached;
    Zams candidate = z;
    narrow(search, lo, hi, candidate);
    candidate.side = s.side;
    const double c = closeness(*candidate.distance_ly);
    // On equal closeness the nearer side's crossing stands.
    if (c < bestcloseness || (c == bestcloseness && s.side == ZamsSide::nearer)) {
      bestcloseness = c;
      best = candidate;
    }
  };
  // The side the end steps point to first, by secant steps from the extrapolated crossing; the
  // doubling search checks the other side up to that crossing's distance from the nominal.
  if (const std::optional<Prediction> predicted = extrapolate(steps)) {
    Side& s = sides[predicted->u < std::log(steps.back().distance_ly) ? 0 : 1];
    const auto bracket = secantoutward(search, s, *predicted);
    if (bracket)
      found(s, bracket->first, bracket->second, s.factor < 1 ? bracket->first : bracket->second);
  }
  for (;;) {
    Side* s = nullptr;
    for (Side& t : sides)
      if (t.active && (!s || closeness(t.at) < closeness(s->at))) s = &t;
    if (!s) break;
    const bool inward = s->factor < 1;
    if (closeness(s->at) >= bestcloseness || !(inward ? s->at > s->stop : s->at < s->stop)) {
      s->active = false;
      continue;
    }
    double next = s->at * s->factor;
    if (inward ? next < s->stop : next > s->stop) next = s->stop;
    const double lo = std::fmin(s->at, next), hi = std::fmax(s->at, next);
    const Probe q = search.at(next);
    if (!q.defined) {
      s->limit = q.limit;
      s->active = false;
      continue;
    }
    if (q.positive() != s->probe.positive()) {
      found(*s, lo, hi, next);
      continue;
    }
    s->at = next;
    s->probe = q;
    s->reached = next;
  }
  z.searched_near_ly = sides[0].reached;
  z.searched_far_ly = sides[1].reached;
  if (best.distance_ly) {
    best.searched_near_ly = z.searched_near_ly;
    best.searched_far_ly = z.searched_far_ly;
    best.evaluations = search.evaluations;
    return best;
  }
  z.kind = sides[0].limit || sides[1].limit ? ZamsKind::limit : ZamsKind::none;
  z.ratio_near = steps.back().nuclear_ratio;
  z.ratio_far = steps.front().nuclear_ratio;
  z.evaluations = search.evaluations;
  return z;
}

const char* zams_kind_name(ZamsKind kind) {
  switch (kind) {
    case ZamsKind::crossing:
      return "crossing";
    case ZamsKind::jump:
      return "jump";
    case ZamsKind::limit:
      return "limit";
    default:
      return "none";
  }
}

const char* zams_side_name(ZamsSide side) {
  switch (side) {
    case ZamsSide::in:
      return "in";
    case ZamsSide::nearer:
      return "nearer";
    case ZamsSide::farther:
      return "farther";
    default:
      return "";
  }
}

std::string zams_note(const Zams& z) {
  if (z.distance_ly) {
    std::string where = z.side == ZamsSide::in
                            ? "in the scanned range"
                            : format("outside the scanned range, %s", zams_side_name(z.side));
    if (z.kind == ZamsKind::jump) where += "; the ratio jumps across 1 there";
    return format("ZAMS distance %s ly (%s)", distancetext(*z.distance_ly).c_str(), where.c_str());
  }
  if (z.kind == ZamsKind::limit) {
    if (z.searched_far_ly == 0.0 || z.searched_far_ly == z.searched_near_ly)
      return "no ZAMS distance: the luminosity limit stops the models";
    return format(
        "no ZAMS distance found from %s to %s ly: farther, the luminosity limit "
        "stops the models",
        distancetext(z.searched_near_ly).c_str(), distancetext(z.searched_far_ly).c_str());
  }
  return format("no ZAMS distance from %s to %s ly: Lnuc/Lobserved stays %s 1",
                distancetext(z.searched_near_ly).c_str(), distancetext(z.searched_far_ly).c_str(),
                z.ratio_far < 1 ? "below" : "above");
}

}  // namespace marivolt
