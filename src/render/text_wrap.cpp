#include "render/text_wrap.hpp"

namespace marivolt {

std::string wrappedtext(std::string lead, std::string_view text, std::size_t width,
                        std::size_t indent) {
  if (indent == std::string::npos) indent = lead.size();
  std::string out, line = std::move(lead);
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (!first && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = std::string(indent, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
    at = end + 1;
  }
  out += line + "\n";
  for (char& c : out)
    if (c == kKeptSpace) c = ' ';
  return out;
}

}  // namespace marivolt
