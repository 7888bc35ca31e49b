/*
 * Folds case in a copy, byte by byte and without the locale, so the length is kept.
 */
#include "io/ascii_case.hpp"

namespace marivolt {

std::string asciilower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string asciiupper(std::string_view text) {
  std::string out(text);
  // For 'c' the offset from 'a' is 2, giving 'A' + 2, 'C'.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace marivolt
