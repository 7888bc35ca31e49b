// The nearest known name to a mistyped one, for the "did you mean" of every front end: an
// unknown option of scan and batch, an unknown catalogue column, an unknown Python keyword.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace marivolt {

// The edit distance between two words with ASCII case ignored: insertions, deletions,
// substitutions and transpositions of neighbours count one each ("vmg" -> "vmag" is 1).
std::size_t editdistance(std::string_view a, std::string_view b);

// Longer words than any name (a hostile header's 4 MiB cell) are compared with none.
inline constexpr std::size_t kLongestName = 64;

// The candidate nearest to `word` if it is near enough to be what was meant: at most one
// edit for a word of up to five characters, two up to eight, three up to eleven and so on
// ("vmg" for "vmag", "parallax_ms" for "parallax_mas"); the first of equally near ones. A
// word of one character, or one that matches nothing closely, gets none; so does one longer
// than kLongestName.
std::optional<std::string> nearestname(std::string_view word,
                                       std::span<const std::string> candidates);

}  // namespace marivolt
