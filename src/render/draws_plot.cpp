#include "render/draws_plot.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/svg.hpp"

namespace marivolt {

namespace {

constexpr int kWidth = 800, kHeight = 620, kBins = 40;

// The wide picture, or the narrow one for a phone's width (its legend lines stacked).
struct Box {
  bool narrow = false;
  double width = kWidth, left = 84.0, right = 772.0;
  int xticks = 7;
};

// Bars drawn over each other show through; blended with the white background each colour
// still has a contrast of at least 3:1.
constexpr double kBarOpacity = 0.75;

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

void panel(svg::Document& doc, const Box& box, const std::vector<Series>& series, double top,
           double bottom, const std::string& xtitle) {
  const double kLeft = box.left, kRight = box.right;
  double lo = INFINITY, hi = -INFINITY;
  for (const Series& s : series)
    for (double v : s.values) lo = std::min(lo, v), hi = std::max(hi, v);
  svg::Frame f;
  f.left = kLeft, f.right = kRight, f.top = top, f.bottom = bottom;
  f.xtitle = xtitle, f.ytitle = "draws";
  f.xticks = box.xticks;
  if (!(lo <= hi)) {
    f.x = {0, 1, kLeft, kRight};
    f.y = {0, 1, bottom, top};
    svg::drawframe(doc, f);
    svg::TextStyle t;
    t.anchor = svg::Anchor::middle;
    doc.text((kLeft + kRight) / 2, (top + bottom) / 2, "no draw has a value", t);
    return;
  }
  svg::niceextend(lo, hi, box.xticks);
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
      doc.rect(kLeft + b * w, y, w, bottom - y, {"none", 0.0, series[s].colour, "", kBarOpacity});
    }
  svg::drawaxes(doc, f);
  double lx = kLeft + 8, ly = top + 8;
  for (const Series& s : series) {
    doc.rect(lx, ly, 12, 12, {"none", 0.0, s.colour, "", kBarOpacity});
    svg::TextStyle t;
    const std::string text = s.label + " (" + std::to_string(s.values.size()) + ")";
    doc.text(lx + 16, ly + 10, text, t);
    if (box.narrow)
      ly += 18;
    else
      lx += 16 + svg::textwidth(text, t.size) + 20;
  }
}

}  // namespace

std::string drawsplotsvg(std::span<const Draw> draws, const std::string& starname,
                         DrawsPlotLayout layout) {
  Box box;
  if (layout == DrawsPlotLayout::narrow)
    box.narrow = true, box.width = kDrawsPlotNarrowWidth, box.left = 58.0,
    box.right = kDrawsPlotNarrowWidth - 14.0, box.xticks = 4;
  svg::Document doc(static_cast<int>(box.width), kHeight,
                    "Draws of " + starname + ": distance, ZAMS distance, luminosity");
  svg::TextStyle title;
  std::string heading = starname + ": " + std::to_string(draws.size()) + " draws";
  title.size = 18;
  title.bold = true;
  title.anchor = svg::Anchor::middle;
  // The narrow picture's title is cut rather than shrunk below 12 units.
  const double room = box.width - 16;
  if (box.narrow && svg::textwidth(heading, title.size, true) > room)
    title.size = std::max(12.0, title.size * room / svg::textwidth(heading, title.size, true));
  std::size_t keep = heading.size();
  while (box.narrow && keep > 4 && svg::textwidth(heading, title.size, true) > room)
    heading = svg::clipchars(starname + ": " + std::to_string(draws.size()) + " draws", --keep);
  doc.text(box.width / 2.0, 30, heading, title);
  Series distance{{}, "#555555", "drawn distance"}, zams{{}, "#007A5A", "ZAMS distance"},
      luminosity{{}, "#0072B2", "L/Lsun"};
  for (const Draw& d : draws) {
    if (d.status == DrawStatus::dropped) continue;
    if (std::isfinite(d.distance_ly)) distance.values.push_back(d.distance_ly);
    if (d.zams_distance_ly && std::isfinite(*d.zams_distance_ly))
      zams.values.push_back(*d.zams_distance_ly);
    if (d.status == DrawStatus::ok && std::isfinite(d.luminosity_lsun))
      luminosity.values.push_back(d.luminosity_lsun);
  }
  panel(doc, box, {distance, zams}, 60, 300, "distance (light-years)");
  panel(doc, box, {luminosity}, 360, 570, "luminosity (L/Lsun)");
  return doc.str();
}

}  // namespace marivolt
