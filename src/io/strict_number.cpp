#include "io/strict_number.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace marivolt {

std::optional<double> parsestrictnumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-1" and "++1" are not numbers.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  // from_chars reads "inf", "nan" and hexadecimal forms only when asked; the general format
  // takes plain decimals with an optional exponent. A leading digit or point is required, so
  // "infinity" and "nan" are refused here rather than by their value.
  const char c = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
  if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace marivolt
