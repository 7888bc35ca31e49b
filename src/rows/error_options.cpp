#include "rows/error_options.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <charconv>
#include <cmath>

#include "io/strict_number.hpp"
#include "marivolt/fields.hpp"

namespace marivolt {

std::string erroroutputproblem(const StarRequest& request, const ErrorFiles& files) {
  for (const Field& f : fields())
    if (!f.error_of.empty() && has_field(request, f)) return {};
  const std::string needs = ": needs an error (--vmag-error, --teff-error or the distance's)";
  if (files.uncertainty) return "--uncertainty " + *files.uncertainty + needs;
  if (files.draws) return "--draws " + *files.draws + needs;
  if (files.plotdraws) return "--plot-draws " + *files.plotdraws + needs;
  return {};
}

std::string batcherrorsettings(const std::optional<std::string>& samples,
                               const std::optional<std::string>& seed,
                               const std::optional<std::string>& quantiles,
                               BatchErrorSettings& out) {
  // A number inside the table's bounds, refused in the bounds' words.
  const std::pair<const char*, const std::optional<std::string>&> settings[] = {
      {"samples", samples}, {"seed", seed}};
  for (const auto& [name, text] : settings) {
    if (!text) continue;
    const Field& field = *find_field(name);
    const std::optional<double> value = parsestrictnumber(*text);
    if (!value || !field_refusal(field, *text).empty() || field_bounds_problem(field, *value))
      return option_name(field) + ": " + *text + " " + field_bounds_words(field);
    (field.name == "samples" ? out.samples : out.seed) = *value;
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
        if (percentile_key(q) == percentile_key(*p))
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
