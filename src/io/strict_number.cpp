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

namespace marivolt {

std::string_view strictnumberproblem(std::string_view text) {
  if (parsestrictnumber(text)) return {};
  if (text.find('\0') != std::string_view::npos) return "contains a NUL byte";
  // The shape of a number whose value a double cannot hold (1e999, 1e-400).
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double v = 0.0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, v, std::chars_format::general);
  const char c = digits.empty()                               ? 'x'
                 : digits.front() == '-' && digits.size() > 1 ? digits[1]
                                                              : digits.front();
  if (ec == std::errc::result_out_of_range && ptr == end && ((c >= '0' && c <= '9') || c == '.'))
    return "is out of the range of numbers";
  return "is not a number (one decimal number such as 8.7, -1.42 or 2.3e+01)";
}

}  // namespace marivolt
