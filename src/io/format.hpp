// printf-style formatting into a std::string, checked by the compiler at every call site.
// Every console and report line of the program goes through here, so %e and %f come out
// exactly as the C library prints them: plain %e, %f, %g and %d are written by std::to_chars,
// which gives printf's bytes in the C locale sooner; widths and flags keep snprintf.
#pragma once

#include <cstdarg>
#include <string>

namespace marivolt {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, std::va_list args);

}  // namespace marivolt
