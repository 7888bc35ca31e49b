#include "io/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace marivolt {

namespace {

// One conversion of a template: %[flags][width][.precision][l]conversion.
struct Conversion {
  const char* begin = nullptr;  // the '%'
  const char* end = nullptr;    // one past the conversion letter
  bool plain = true;            // no flags and no width
  int precision = -1;           // -1: none given
  bool islong = false;
  char conversion = 0;
};

// The conversion at `p` (just past a '%'), or false when it is not one of those the fast path
// writes: e f g d i s c with at most flags, a width, a precision and l, or %%. A '*' or any
// other length modifier sends the whole template to vsnprintf.
bool readconversion(const char* p, Conversion& s) {
  s.begin = p - 1;
  s.plain = true;
  while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
    s.plain = false;
    ++p;
  }
  while (*p >= '0' && *p <= '9') {
    s.plain = false;
    ++p;
  }
  s.precision = -1;
  if (*p == '.') {
    ++p;
    int precision = 0;
    while (*p >= '0' && *p <= '9') {
      precision = precision * 10 + (*p - '0');
      if (precision > 100) return false;
      ++p;
    }
    s.precision = precision;
  }
  s.islong = false;
  if (*p == 'l') {
    s.islong = true;
    ++p;
  }
  s.conversion = *p;
  s.end = p + 1;
  switch (*p) {
    case 'e':
    case 'f':
    case 'g':
      return !s.islong;
    case 'd':
    case 'i':
      return true;
    case 's':
    case 'c':
      return !s.islong;
    case '%':
      return s.plain && s.precision < 0 && !s.islong;
    default:
      return false;
  }
}

bool fastpath(const char* fmt) {
  for (const char* p = std::strchr(fmt, '%'); p != nullptr; p = std::strchr(p, '%')) {
    Conversion s;
    if (!readconversion(p + 1, s)) return false;
    p = s.end;
  }
  return true;
}

std::string cformat(const char* fmt, std::va_list args) {
  char small[256];
  std::va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (needed < 0) return std::string();
  if (static_cast<std::size_t>(needed) < sizeof small) return std::string(small, needed);
  std::vector<char> big(static_cast<std::size_t>(needed) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  return std::string(big.data(), needed);
}

// One conversion through snprintf, with its own text as the template.
template <typename T>
void appendc(std::string& out, const Conversion& s, T value) {
  char pattern[32];
  const std::size_t n = static_cast<std::size_t>(s.end - s.begin);
  if (n >= sizeof pattern) return;
  std::memcpy(pattern, s.begin, n);
  pattern[n] = '\0';
  char buffer[512];
  const int needed = std::snprintf(buffer, sizeof buffer, pattern, value);
  if (needed < 0) return;
  if (static_cast<std::size_t>(needed) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(needed));
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(needed) + 1);
  std::snprintf(big.data(), big.size(), pattern, value);
  out.append(big.data(), static_cast<std::size_t>(needed));
}

// %e, %f and %g without flags or width: std::to_chars with a precision writes what printf
// writes in the C locale, sooner. Infinities and NaNs keep printf's spelling.
void appenddouble(std::string& out, const Conversion& s, double v) {
  if (!s.plain || !std::isfinite(v)) {
    appendc(out, s, v);
    return;
  }
  const std::chars_format format = s.conversion == 'e'   ? std::chars_format::scientific
                                   : s.conversion == 'f' ? std::chars_format::fixed
                                                         : std::chars_format::general;
  const int precision = s.precision < 0 ? 6 : s.precision;
  char buffer[512];  // %f of the largest double: 309 digits, the point and 100 decimals
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, format, precision);
  if (ec != std::errc()) {
    appendc(out, s, v);
    return;
  }
  out.append(buffer, end);
}

}  // namespace

std::string vformat(const char* fmt, std::va_list args) {
  if (!fastpath(fmt)) return cformat(fmt, args);
  std::string out;
  out.reserve(200);  // a report line and its numbers, without growing
  const char* p = fmt;
  for (const char* pct = std::strchr(p, '%'); pct != nullptr; pct = std::strchr(p, '%')) {
    out.append(p, pct);
    Conversion s;
    readconversion(pct + 1, s);
    p = s.end;
    switch (s.conversion) {
      case '%':
        out += '%';
        break;
      case 'e':
      case 'f':
      case 'g':
        appenddouble(out, s, va_arg(args, double));
        break;
      case 'd':
      case 'i':
        if (s.islong) {
          const long v = va_arg(args, long);
          if (s.plain && s.precision < 0) {
            char buffer[24];
            out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
          } else {
            appendc(out, s, v);
          }
        } else {
          const int v = va_arg(args, int);
          if (s.plain && s.precision < 0) {
            char buffer[16];
            out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
          } else {
            appendc(out, s, v);
          }
        }
        break;
      case 's': {
        const char* v = va_arg(args, const char*);
        if (s.plain && s.precision < 0 && v != nullptr)
          out.append(v);
        else
          appendc(out, s, v);
        break;
      }
      case 'c': {
        const int v = va_arg(args, int);
        if (s.plain && s.precision < 0)
          out += static_cast<char>(v);
        else
          appendc(out, s, v);
        break;
      }
    }
  }
  out.append(p);
  return out;
}

std::string format(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  return text;
}

}  // namespace marivolt
