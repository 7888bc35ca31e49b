// The ZAMS search as first written, kept as the reference the engine's search is compared
// with: the farthest sign change among the steps, or outward from both ends by factors of two
// up to 1000 times nearer and farther, each bracket narrowed by TOMS 748 until it is 1e-12 of
// its distance wide (or its ends are adjacent doubles). Outside the range both sides are
// searched to the end and the crossing nearest the nominal distance is taken.
#include "literal/zams.hpp"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace marivolt::literal {

namespace {

constexpr double kSearchFactor = 1000.0;  // how far nearer and farther the search may go
constexpr double kWidth = 1e-12;          // relative width of the final bracket
constexpr double kJump = 1e-6;            // a ratio step larger than this is a jump

// ratio - 1 at a distance, or why there is none.
struct Probe {
  bool defined = false;
  bool limit = false;
  double ratio = 0.0;
  bool positive() const { return !(ratio < 1); }
};

Probe probeof(const Step& step) {
  Probe p;
  p.defined = step.status == StepStatus::ok;
  p.limit = step.status == StepStatus::luminosity_limit;
  p.ratio = step.nuclear_ratio;
  return p;
}

// The models of one search. Each distance is modelled once: the scan's steps, the outward
// probes and the solver's points are kept, and the bracket's ends, which the solver has always
// evaluated, are looked up rather than modelled again.
class Search {
 public:
  explicit Search(const Star& star) : star_(star) {}

  // A model the scan has already computed at `distance`.
  void remember(double distance, const Probe& probe) { seen_.emplace_back(distance, probe); }

  Probe at(double distance) {
    for (const auto& [d, p] : seen_)
      if (d == distance) return p;
    ++evaluations;
    const Probe p = probeof(model_at(star_, distance));
    remember(distance, p);
    return p;
  }

  // Narrows [a, b] (a < b, the signs of ratio - 1 differ at its ends) and fills the result.
  void narrow(double a, double b, Zams& z) {
    struct Undefined {};
    auto f = [this](double d) {
      const Probe p = at(d);
      if (!p.defined) throw Undefined{};
      return p.ratio - 1;
    };
    auto narrowenough = [](double lo, double hi) {
      return hi - lo <= kWidth * lo || std::nextafter(lo, hi) >= hi;
    };
    double fa = at(a).ratio - 1;
    double fb = at(b).ratio - 1;
    try {
      std::uintmax_t iterations = 200;
      const auto root =
          boost::math::tools::toms748_solve(f, a, b, fa, fb, narrowenough, iterations);
      a = root.first;
      b = root.second;
    } catch (const Undefined&) {
    } catch (const std::exception&) {
      // The solver gave up (a model undefined inside the bracket, or no progress): halve the
      // bracket that is known to hold the sign change instead.
    }
    // Bisection finishes what the solver did not, keeping the sign change inside.
    Probe pa = at(a);
    for (int i = 0; i < 2000 && !narrowenough(a, b); ++i) {
      const double mid = a + (b - a) / 2;
      const Probe pm = at(mid);
      if (!pm.defined) break;
      if (pm.positive() == pa.positive()) {
        a = mid;
        pa = pm;
      } else {
        b = mid;
      }
    }
    const Probe pb = at(b);
    z.bracket_near_ly = a;
    z.bracket_far_ly = b;
    z.ratio_near = pa.ratio;
    z.ratio_far = pb.ratio;
    z.distance_ly = a;
    z.kind = std::fabs(pa.ratio - pb.ratio) > kJump ? ZamsKind::jump : ZamsKind::crossing;
  }

  int evaluations = 0;

 private:
  const Star& star_;
  std::vector<std::pair<double, Probe>> seen_;
};

// The first bracket going out from `from` by factors of `factor` until `stop`.
struct Outward {
  bool found = false;
  bool limit = false;
  double a = 0.0, b = 0.0;  // a < b
  double reached = 0.0;     // the last distance with a defined model
};

Outward searchoutward(Search& search, double from, Probe start, double factor, double stop) {
  Outward out;
  out.reached = from;
  double d = from;
  Probe p = start;
  while (factor < 1 ? d > stop : d < stop) {
    double next = d * factor;
    if (factor < 1 ? next < stop : next > stop) next = stop;
    const Probe q = search.at(next);
    if (!q.defined) {
      out.limit = q.limit;
      return out;
    }
    if (q.positive() != p.positive()) {
      out.found = true;
      out.a = std::fmin(d, next);
      out.b = std::fmax(d, next);
      out.reached = next;
      return out;
    }
    d = next;
    p = q;
    out.reached = d;
  }
  return out;
}

}  // namespace

Zams findzams(const ScanResult& result) {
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
      search.narrow(steps[j + 1].distance_ly, steps[j].distance_ly, z);
      z.side = ZamsSide::in;
      z.evaluations = search.evaluations;
      return z;
    }
  }

  // Outside the range: out from each end by factors of two.
  const Probe nearest = probeof(steps.back());
  const Probe farthest = probeof(steps.front());
  Outward nearer, farther;
  if (nearest.defined)
    nearer = searchoutward(search, steps.back().distance_ly, nearest, 0.5,
                           star.distance_ly / kSearchFactor);
  if (farthest.defined)
    farther = searchoutward(search, steps.front().distance_ly, farthest, 2.0,
                            star.distance_ly * kSearchFactor);
  z.searched_near_ly = nearer.reached;
  z.searched_far_ly = farther.reached;

  Zams best;
  double bestcloseness = std::numeric_limits<double>::infinity();
  for (const auto& [side, out] :
       {std::pair{ZamsSide::nearer, nearer}, {ZamsSide::farther, farther}}) {
    if (!out.found) continue;
    Zams candidate = z;
    search.narrow(out.a, out.b, candidate);
    candidate.side = side;
    const double closeness = std::fabs(std::log(*candidate.distance_ly / star.distance_ly));
    if (closeness < bestcloseness) {
      bestcloseness = closeness;
      best = candidate;
    }
  }
  if (best.distance_ly) {
    best.evaluations = search.evaluations;
    return best;
  }
  z.kind = farther.limit || nearer.limit ? ZamsKind::limit : ZamsKind::none;
  z.ratio_near = steps.back().nuclear_ratio;
  z.ratio_far = steps.front().nuclear_ratio;
  z.evaluations = search.evaluations;
  return z;
}

}  // namespace marivolt::literal
