// What `marivolt --version` (and `scan`/`batch` --version, -V) says: the version and the licence.
#pragma once

#include <string>

namespace marivolt {

// The program's version, as the build names it ("3.0.0").
const char* programversion();

// The --version text: "marivolt VERSION", the copyright and the licence, one line each.
std::string versiontext();

// Writes versiontext() to standard output: 0, or 3 when it cannot be written.
int printversion();

}  // namespace marivolt
