/*
 * Copies text byte by byte, spelling control bytes as four characters, so 0x1b becomes \x1b.
 */
#include "io/escaped_controls.hpp"

namespace marivolt {

std::string escapedcontrols(std::string_view text, Newlines newlines) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes would be negative and pass the below-0x20 test.
    const auto c = static_cast<unsigned char>(ch);
    const bool control = c < 0x20 || c == 0x7f;
    if (control && !(c == '\n' && newlines == Newlines::kept)) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace marivolt
