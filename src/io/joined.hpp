// Parts of a list in one string with a separator between them: "a, b, c".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marivolt {

inline std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

}  // namespace marivolt
