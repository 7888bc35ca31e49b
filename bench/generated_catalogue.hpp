// A catalogue of distinct stars for the benchmarks and the instruction counts: every spectral
// type and class, temperatures given directly, every distance unit and scanned range, every
// chemistry preset and custom compositions, the three structures, from a fixed seed. A short
// repeating list would let the branch predictor learn the roots and overstate the speed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "marivolt/star.hpp"

namespace marivolt::bench {

// splitmix64: the same numbers on every platform and library, unlike std's distributions.
class Numbers {
 public:
  explicit Numbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform(double lo, double hi) {  // [lo, hi)
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53;
  }
  double loguniform(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

inline constexpr std::uint64_t kCatalogueSeed = 20261224;
inline constexpr const char* kCatalogueHeader =
    "name,ly,pc,parallax_mas,au,vmag,type,class,teff,chemistry,x,y,cno,structure,range\n";

namespace detail {

inline std::string number(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}
}  // namespace detail

// `rows` stars after the header; the same text for the same rows and seed.
inline std::string generatedcatalogue(int rows, std::uint64_t seed = kCatalogueSeed) {
  static const char* const letters[] = {"O", "B", "A", "F", "G", "K", "M"};
  static const char* const classes[] = {"", "I", "II", "III", "IV", "V", "ZAMS", "VI", "VII"};
  static const char* const chemistries[] = {"", "schwarzschild", "brask", "experimental",
                                            "clayton"};
  static const char* const structures[] = {"", "3", "1.5", "3.5"};
  static const char* const ranges[] = {"", "5", "10", "20", "40", "1", "0.1"};
  // Absolute visual magnitudes on the main sequence at O0, B0, A0, F0, G0, K0, M0 and the end
  // of M, and the brightest of classes I, II and III.
  static const double kMainSequence[8] = {-6.0, -4.0, 0.6, 2.7, 4.4, 5.9, 8.8, 16.0};
  static const double kGiant[3] = {-5.0, -2.5, 0.5};
  Numbers n(seed);
  std::string text = kCatalogueHeader;
  for (int i = 0; i < rows; ++i) {
    std::string cells[15];
    cells[0] = "g" + std::to_string(i);
    const double ly = n.loguniform(1.0, 5000.0);
    const int unit = n.below(20);
    if (unit < 14)
      cells[1] = detail::number("%.6g", ly);
    else if (unit < 17)
      cells[2] = detail::number("%.6g", ly / 3.26);
    else if (unit < 19)
      cells[3] = detail::number("%.6g", 3260.0 / ly);
    else
      cells[4] = detail::number("%.6g", ly * 63241.1);
    // Most stars as bright as their type and class make them at their distance, give or take
    // a magnitude and a half (so that their ZAMS distance lies in or near the scanned range);
    // the rest of any brightness, far from it.
    double absolute = 0.0;
    if (n.below(4) > 0) {
      const int letter = n.below(7);
      const double number = 0.5 * n.below(20);
      const int cls = n.below(9);
      cells[6] = letters[letter] + detail::number("%g", number);
      cells[7] = classes[cls];
      absolute =
          kMainSequence[letter] + (kMainSequence[letter + 1] - kMainSequence[letter]) * number / 10;
      if (cls >= 1 && cls <= 3) absolute = std::min(absolute, kGiant[cls - 1]);
      if (cls == 8) absolute += 10;  // white dwarfs
    } else {
      const double teff = n.loguniform(2500.0, 40000.0);
      cells[8] = detail::number("%.1f", teff);
      absolute = 4.8 - 10 * std::log10(teff / 5770.0);
    }
    if (n.below(5) > 0)
      absolute += n.uniform(-1.5, 1.5);
    else
      absolute = n.uniform(-6.0, 16.0);
    cells[5] = detail::number("%.3f", absolute + 5 * std::log10(ly / 3.26 / 10));
    if (n.below(10) > 0) {
      cells[9] = chemistries[n.below(5)];
    } else {
      const double x = n.uniform(0.5, 0.78);
      const double y = n.uniform(0.18, 0.99 - x);
      cells[10] = detail::number("%.4f", x);
      cells[11] = detail::number("%.4f", y);
      cells[12] = detail::number("%.5f", n.uniform(0.2, 0.6) * (1 - x - y));
    }
    cells[13] = structures[n.below(4)];
    cells[14] = ranges[n.below(7)];
    for (int c = 0; c < 15; ++c) {
      if (c) text += ',';
      text += cells[c];
    }
    text += '\n';
  }
  return text;
}

// The requests of a generated catalogue's rows, read the plain way its text allows (no quotes,
// no empty rows), for counting what the engine does with them outside the pipeline.
inline std::vector<StarRequest> cataloguerequests(const std::string& text) {
  std::vector<StarRequest> requests;
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::vector<std::string> cells(1);
    for (std::size_t i = at; i < end; ++i)
      if (text[i] == ',')
        cells.emplace_back();
      else
        cells.back() += text[i];
    at = end + 1;
    StarRequest q;
    auto number = [&](int c, std::optional<double>& field) {
      if (!cells[c].empty()) field = std::stod(cells[c]);
    };
    auto word = [&](int c, std::optional<std::string>& field) {
      if (!cells[c].empty()) field = cells[c];
    };
    word(0, q.name);
    number(1, q.ly);
    number(2, q.pc);
    number(3, q.parallax_mas);
    number(4, q.au);
    number(5, q.vmag);
    word(6, q.type);
    word(7, q.cls);
    number(8, q.teff);
    word(9, q.chemistry);
    number(10, q.x);
    number(11, q.y);
    number(12, q.cno);
    number(13, q.structure);
    number(14, q.range);
    requests.push_back(std::move(q));
  }
  return requests;
}

// The stars of a generated catalogue the engine takes (the few it refuses left out), each
// with a distance of its own drawn between half and twice its nominal one, for benchmarks on
// distinct arguments.
struct BenchStar {
  Star star;
  double distance = 0.0;
};
inline std::vector<BenchStar> generatedstars(int rows, std::uint64_t seed = kCatalogueSeed) {
  std::vector<BenchStar> stars;
  Numbers n(seed + 1);
  for (const StarRequest& q : cataloguerequests(generatedcatalogue(rows, seed))) {
    const Result<BuiltStar> built = build_star(q);
    if (!built) continue;
    stars.push_back({built->star, built->star.distance_ly * n.loguniform(0.5, 2.0)});
  }
  return stars;
}

}  // namespace marivolt::bench
