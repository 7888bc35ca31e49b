#include "rows/error_options.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <charconv>
#include <cmath>

#include "io/strict_number.hpp"

namespace marivolt {

namespace {

struct DistanceError {
  const char* field;
  const char* option;
  const char* distance;  // the distance option it goes with
};

constexpr DistanceError kDistanceErrors[] = {
    {"ly_error", "--ly-error", "--ly"},
    {"pc_error", "--pc-error", "--pc"},
    {"parallax_error", "--parallax-error", "--parallax"},
    {"parallax_mas_error", "--parallax-mas-error", "--parallax-mas"},
    {"au_error", "--au-error", "--au"},
};

// Whether `text` is a whole number written out in digits that exceeds 2^53.
bool digitsabove53bits(const std::string& text) {
  const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
  const char* end = text.data() + text.size();
  if (begin == end) return false;
  unsigned long long value = 0;
  const auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec == std::errc::result_out_of_range) return true;
  return ec == std::errc{} && stop == end && value > kMaxSeed;
}

}  // namespace

std::string errorcombinationproblem(const TypedField& typed, const ErrorFiles& files,
                                    const std::string& distanceoption) {
  bool anyerror = false;
  for (const DistanceError& e : kDistanceErrors) {
    const std::optional<std::string> text = typed(e.field);
    if (!text) continue;
    anyerror = true;
    if (distanceoption != e.distance)
      return std::string(e.option) + " " + *text + ": goes with " + e.distance +
             ", but the distance is given with " + distanceoption;
  }
  anyerror = anyerror || typed("vmag_error") || typed("teff_error");
  const std::optional<std::string> seed = typed("seed");
  if (seed && digitsabove53bits(*seed))
    return "--seed: " + *seed + " is not a whole number from 0 to 9007199254740992";
  if (anyerror) return {};
  const std::string needs = ": needs an error (--vmag-error, --teff-error or the distance's)";
  if (const auto samples = typed("samples")) return "--samples " + *samples + needs;
  if (seed) return "--seed " + *seed + needs;
  if (files.uncertainty) return "--uncertainty " + *files.uncertainty + needs;
  if (files.draws) return "--draws " + *files.draws + needs;
  if (files.plotdraws) return "--plot-draws " + *files.plotdraws + needs;
  return {};
}

std::string batcherrorsettings(const std::optional<std::string>& samples,
                               const std::optional<std::string>& seed,
                               const std::optional<std::string>& quantiles,
                               BatchErrorSettings& out) {
  auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v); };
  if (samples) {
    const std::optional<double> n = parsestrictnumber(*samples);
    if (!n || !whole(*n) || *n < kMinSamples || *n > kMaxSamples)
      return "--samples: " + *samples + " is not a whole number from 10 to 1000000";
    out.samples = *n;
  }
  if (seed) {
    const std::optional<double> s = parsestrictnumber(*seed);
    if (!s || !whole(*s) || *s < 0 || *s > static_cast<double>(kMaxSeed) ||
        digitsabove53bits(*seed))
      return "--seed: " + *seed + " is not a whole number from 0 to 9007199254740992";
    out.seed = *s;
  }
  if (quantiles) {
    std::vector<double> list;
    std::string_view rest = *quantiles;
    for (;;) {
      const std::size_t comma = rest.find(',');
      const std::string item(rest.substr(0, comma));
      const std::optional<double> p = parsestrictnumber(item);
      if (!p || !(*p >= 0 && *p <= 100))
        return "--quantiles: " + (item.empty() ? std::string("an empty item") : item) +
               " is not a percentile from 0 to 100 (give a list such as 2.5,50,97.5)";
      for (double q : list)
        if (percentilekey(q) == percentilekey(*p))
          return "--quantiles: " + item + " is given twice";
      list.push_back(*p);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    out.quantiles = std::move(list);
  }
  return {};
}

std::vector<Draw> drawinparallel(const DrawPlan& plan) {
  const int n = plan.plan().settings.samples;
  std::vector<Draw> draws(static_cast<std::size_t>(n));
  // oneTBB's join orders the chunks' writes before the return, but inside a library that is
  // not built with ThreadSanitizer; the counter says the same ordering in code that is.
  std::atomic<int> done{0};
  tbb::parallel_for(tbb::blocked_range<int>(0, n, 16), [&](const tbb::blocked_range<int>& r) {
    for (int i = r.begin(); i != r.end(); ++i) draws[static_cast<std::size_t>(i)] = plan.draw(i);
    done.fetch_add(1, std::memory_order_release);
  });
  done.load(std::memory_order_acquire);
  return draws;
}

}  // namespace marivolt
