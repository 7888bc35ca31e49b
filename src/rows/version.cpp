#include "rows/version.hpp"

#include <cstdio>

#include "marivolt/version.hpp"

namespace marivolt {

const char* programversion() {
  return MARIVOLT_VERSION_STRING;
}

std::string versiontext() {
  return std::string("marivolt ") + MARIVOLT_VERSION_STRING +
         "\n"
         "Copyright (c) The MARIVOLT developers\n"
         "License MIT: free to use, copy, modify and distribute, with no warranty;\n"
         "the full text is in the LICENSE file (/usr/share/doc/marivolt/copyright).\n";
}

int printversion() {
  const std::string text = versiontext();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 3;
}

}  // namespace marivolt
