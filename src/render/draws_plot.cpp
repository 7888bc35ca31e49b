#include "render/draws_plot.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/svg.hpp"

namespace marivolt {

namespace {

constexpr int kWidth = 800, kHeight = 620, kBins = 40;
constexpr double kLeft = 84.0, kRight = 772.0;

struct Series {
  std::vector<double> values;
  std::string colour, label;
};

// Counts of each series in kBins equal bins over the axis.
std::vector<std::vector<int>> histogram(const std::vector<Series>& series, const svg::Axis& x) {
  std::vector<std::vector<int>> counts(series.size(), std::vector<int>(kBins, 0));
  for (std::size_t s = 0; s < series.size(); ++s)
    for (double v : series[s].values) {
      int bin = static_cast<int>((v - x.lo) / (x.hi - x.lo) * kBins);
      counts[s][std::clamp(bin, 0, kBins - 1)] += 1;
    }
  return counts;
}

void panel(svg::Document& doc, const std::vector<Series>& series, double top, double bottom,
           const std::string& xtitle) {
  double lo = INFINITY, hi = -INFINITY;
  for (const Series& s : series)
    for (double v : s.values) lo = std::min(lo, v), hi = std::max(hi, v);
  svg::Frame f;
  f.left = kLeft, f.right = kRight, f.top = top, f.bottom = bottom;
  f.xtitle = xtitle, f.ytitle = "draws";
  if (!(lo <= hi)) {
    f.x = {0, 1, kLeft, kRight};
    f.y = {0, 1, bottom, top};
    svg::drawframe(doc, f);
    svg::TextStyle t;
    t.anchor = svg::Anchor::middle;
    doc.text((kLeft + kRight) / 2, (top + bottom) / 2, "no draw has a value", t);
    return;
  }
  svg::niceextend(lo, hi, 7);
  f.x = {lo, hi, kLeft, kRight};
  const std::vector<std::vector<int>> counts = histogram(series, f.x);
  int most = 1;
  for (const auto& c : counts) most = std::max(most, *std::max_element(c.begin(), c.end()));
  double ylo = 0, yhi = most;
  svg::niceextend(ylo, yhi, 5);
  f.y = {0, yhi, bottom, top};
  svg::drawgrid(doc, f);
  const double w = (kRight - kLeft) / kBins;
  for (std::size_t s = 0; s < series.size(); ++s)
    for (int b = 0; b < kBins; ++b) {
      if (counts[s][b] == 0) continue;
      const double y = f.y.map(counts[s][b]);
      doc.rect(kLeft + b * w, y, w, bottom - y, {"none", 0.0, series[s].colour, "", 0.55});
    }
  svg::drawaxes(doc, f);
  double lx = kLeft + 8;
  for (const Series& s : series) {
    doc.rect(lx, top + 8, 12, 12, {"none", 0.0, s.colour, "", 0.55});
    svg::TextStyle t;
    const std::string text = s.label + " (" + std::to_string(s.values.size()) + ")";
    doc.text(lx + 16, top + 18, text, t);
    lx += 16 + svg::textwidth(text, t.size) + 20;
  }
}

}  // namespace

std::string drawsplotsvg(std::span<const Draw> draws, const std::string& starname) {
  svg::Document doc(kWidth, kHeight,
                    "Draws of " + starname + ": distance, ZAMS distance, luminosity");
  svg::TextStyle title;
  title.size = 18;
  title.bold = true;
  title.anchor = svg::Anchor::middle;
  doc.text(kWidth / 2.0, 30, starname + ": " + std::to_string(draws.size()) + " draws", title);
  Series distance{{}, "#888888", "drawn distance"}, zams{{}, "#009E73", "ZAMS distance"},
      luminosity{{}, "#0072B2", "L/Lsun"};
  for (const Draw& d : draws) {
    if (d.status == DrawStatus::dropped) continue;
    if (std::isfinite(d.distance_ly)) distance.values.push_back(d.distance_ly);
    if (d.zams_distance_ly && std::isfinite(*d.zams_distance_ly))
      zams.values.push_back(*d.zams_distance_ly);
    if (d.status == DrawStatus::ok && std::isfinite(d.luminosity_lsun))
      luminosity.values.push_back(d.luminosity_lsun);
  }
  panel(doc, {distance, zams}, 60, 300, "distance (light-years)");
  panel(doc, {luminosity}, 360, 570, "luminosity (L/Lsun)");
  return doc.str();
}

}  // namespace marivolt
