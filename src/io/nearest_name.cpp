#include "io/nearest_name.hpp"

#include <algorithm>
#include <vector>

#include "io/ascii_case.hpp"

namespace marivolt {

std::size_t editdistance(std::string_view a0, std::string_view b0) {
  const std::string a = asciilower(a0), b = asciilower(b0);
  // Three rows of the optimal-string-alignment table: two back, one back, this one.
  std::vector<std::size_t> twoback(b.size() + 1), back(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) back[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({back[j] + 1, row[j - 1] + 1, back[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], twoback[j - 2] + 1);
    }
    std::swap(twoback, back);
    std::swap(back, row);
  }
  return back[b.size()];
}

std::optional<std::string> nearestname(std::string_view word,
                                       std::span<const std::string> candidates) {
  // No name is this long: a long word (a hostile header's 4 MiB cell) is compared with none.
  if (word.size() < 2 || word.size() > kLongestName) return std::nullopt;
  const std::size_t allowed = word.size() <= 5 ? 1 : 1 + (word.size() - 3) / 3;
  std::optional<std::string> best;
  std::size_t bestdistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    // The distance is at least the difference of the lengths.
    const std::size_t apart = word.size() > candidate.size() ? word.size() - candidate.size()
                                                             : candidate.size() - word.size();
    if (apart >= bestdistance) continue;
    const std::size_t d = editdistance(word, candidate);
    if (d < bestdistance) {
      bestdistance = d;
      best = candidate;
    }
  }
  return best;
}

}  // namespace marivolt
