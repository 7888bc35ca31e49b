// format() writes numbers through std::to_chars where the template allows it: the bytes must
// be the C library's, for every kind of double (random bit patterns over the whole range,
// subnormals, halfway cases, signed zeros, infinities, NaNs) and every conversion the program's
// templates use, mixed with fixed text, widths and flags that keep snprintf.
#include "io/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace marivolt {
namespace {

template <typename... Args>
std::string cprintf(const char* fmt, Args... args) {
  char buffer[2048];
  const int n = std::snprintf(buffer, sizeof buffer, fmt, args...);
  return std::string(buffer, static_cast<std::size_t>(n));
}

#define EXPECT_LIKE_PRINTF(fmt, ...) \
  EXPECT_EQ(format(fmt, __VA_ARGS__), cprintf(fmt, __VA_ARGS__)) << fmt

void expectdouble(double v) {
  EXPECT_LIKE_PRINTF("%e", v);
  EXPECT_LIKE_PRINTF("%f", v);
  EXPECT_LIKE_PRINTF("%g", v);
  EXPECT_LIKE_PRINTF("%.6g", v);
  EXPECT_LIKE_PRINTF("%.17g", v);
  EXPECT_LIKE_PRINTF("%.2e", v);
  EXPECT_LIKE_PRINTF("%.0f", v);
  EXPECT_LIKE_PRINTF("%2.1f", v);
  EXPECT_LIKE_PRINTF("%1.2f", v);
  EXPECT_LIKE_PRINTF("%2.2f", v);
  EXPECT_LIKE_PRINTF("Lnuc = %e LY, %f %%, %d) %s|%c.\n", v, v, 19, "NegAge", 'A');
}

TEST(Format, NumbersAsTheCLibraryWritesThem) {
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -1.42,
                          8.7,
                          0.5,
                          1.5,
                          2.5,
                          0.125,
                          0.0000005,
                          0.0000015,
                          9.9999995,
                          9.999999949999999,
                          1e22,
                          1e23,
                          5e-324,
                          2.2250738585072014e-308,
                          std::numeric_limits<double>::max(),
                          -std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          550147.058767,
                          1114551906102169567232.0};
  for (double v : cases) expectdouble(v);
}

TEST(Format, RandomDoublesAsTheCLibraryWritesThem) {
  std::mt19937_64 random(20261224);
  for (int i = 0; i < 100000; ++i) {
    double v;
    if (i % 2 == 0) {
      const std::uint64_t bits = random();
      std::memcpy(&v, &bits, sizeof v);
    } else {
      // Values the report prints: moderate magnitudes, where rounding to six digits matters.
      v = std::ldexp(static_cast<double>(random() >> 11) * 0x1p-53,
                     static_cast<int>(random() % 120) - 60);
      if (random() & 1) v = -v;
    }
    SCOPED_TRACE(i);
    expectdouble(v);
    if (HasFailure()) break;
  }
}

TEST(Format, IntegersTextAndCharacters) {
  for (int v : {0, 7, -7, 19, 2147483647, -2147483647 - 1}) {
    EXPECT_LIKE_PRINTF("%d", v);
    EXPECT_LIKE_PRINTF("%i|%3d|%-3d|", v, v, v);
  }
  for (long v : {0L, -5L, 9223372036854775807L}) EXPECT_LIKE_PRINTF("%ld", v);
  EXPECT_LIKE_PRINTF("%s and %.3s and %5s", "text", "truncated", "pad");
  EXPECT_LIKE_PRINTF("%c%c", 'x', '\n');
  EXPECT_EQ(format("100%% of %s", "it"), "100% of it");
  EXPECT_EQ(format("no conversion at all"), "no conversion at all");
  // Templates with what the fast path does not take go to the C library whole.
  EXPECT_LIKE_PRINTF("%.*f and %e", 3, 2.0 / 3, 2.0 / 3);
  EXPECT_LIKE_PRINTF("%u %x %zu", 7u, 255u, std::size_t{9});
  // Long output (beyond any small buffer).
  const std::string longtext(1000, 'a');
  EXPECT_LIKE_PRINTF("%s %f", longtext.c_str(), 1e300);
}

}  // namespace
}  // namespace marivolt
