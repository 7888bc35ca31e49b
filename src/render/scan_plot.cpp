#include "render/scan_plot.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "marivolt/outputs.hpp"
#include "render/svg.hpp"

namespace marivolt {

namespace {

using svg::Anchor;
using svg::Marker;
using svg::Style;
using svg::TextStyle;

// Where the parts of the picture go. The wide picture has fixed places; the narrow one (for a
// phone's width, where the picture is shown at about its own size) stacks what the wide one
// puts side by side, wraps its lines rather than shrinking them, and grows downwards.
struct Box {
  bool narrow = false;
  double width = kScanPlotWidth;
  double left = 84.0, top = 72.0, right = 772.0, bottom = 390.0;
  double legendy = 466.0, notey = 490.0;
  int xticks = 7;
};

// The smallest text of the narrow picture: shown about 360 px wide, it stays at least 11 px.
constexpr double kNarrowText = 12.0;

// Colours that stay apart for the common colour-vision deficiencies; shapes differ as well.
// Against the white background every mark has a contrast of at least 3:1 and every text (the
// ZAMS label is drawn in its colour) at least 4.5:1.
const std::string kPosColour = "#0072B2";   // blue
const std::string kNegColour = "#B06A00";   // dark orange
const std::string kZamsColour = "#007A5A";  // bluish green
const std::string kWhiteDwarfColour = "#000000";
const std::string kRedDwarfColour = "#D55E00";  // vermilion
const std::string kRedGiantColour = "#CC79A7";  // reddish purple
constexpr Marker kPosMarker = Marker::circle;
constexpr Marker kNegMarker = Marker::square;

bool plottable(const Step& s) {
  return s.status == StepStatus::ok && std::isfinite(s.nuclear_ratio) && s.nuclear_ratio >= 0 &&
         std::isfinite(s.distance_ly);
}

// A font size at which the text fits the width.
double fitsize(const std::string& text, double size, double width, bool bold = false) {
  const double w = svg::textwidth(text, size, bold);
  return w > width ? std::max(7.0, size * width / w) : size;
}

struct LegendItem {
  Marker marker;
  Style style;
  double radius;
  std::string label;
};

// Words of `text` in lines no wider than `width` at `size` (a word wider than that alone).
std::vector<std::string> wrapped(const std::string& text, double size, double width,
                                 std::string_view separator = " ") {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const std::string joined = line.empty() ? word : line + std::string(separator) + word;
    if (!line.empty() && svg::textwidth(joined, size) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    at = end + separator.size();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

double legendwidth(const LegendItem& item, double size) {
  return 22 + svg::textwidth(item.label, size) + 18;
}

// The legend centred on one line; in the narrow picture on as many as it needs. The baseline
// of its last line.
double drawlegend(svg::Document& doc, const Box& b, const std::vector<LegendItem>& items,
                  double y) {
  TextStyle t;
  t.size = 12;
  std::vector<std::vector<const LegendItem*>> lines(1);
  double used = 0.0;
  for (const LegendItem& item : items) {
    const double w = legendwidth(item, t.size);
    if (b.narrow && !lines.back().empty() && used + w > b.width - 16)
      lines.emplace_back(), used = 0;
    lines.back().push_back(&item);
    used += w;
  }
  for (const auto& line : lines) {
    double total = 0.0;
    for (const LegendItem* item : line) total += legendwidth(*item, t.size);
    double x = std::max(b.narrow ? 8.0 : 10.0, (doc.width() - total) / 2);
    for (const LegendItem* item : line) {
      doc.marker(item->marker, x + 8, y - 4, item->radius, item->style);
      doc.text(x + 22, y, item->label, t);
      x += legendwidth(*item, t.size);
    }
    y += 20;
  }
  return y - 20;
}

// The notes under the legend, from baseline y; the baseline after the last.
double drawnotes(svg::Document& doc, const Box& b, const std::vector<std::string>& notes,
                 double y) {
  TextStyle t;
  t.size = 12;
  t.anchor = Anchor::middle;
  t.fill = "#444444";
  for (const std::string& note : notes) {
    if (b.narrow) {
      for (const std::string& line : wrapped(note, kNarrowText, b.width - 16)) {
        doc.text(doc.width() / 2.0, y, line, t);
        y += 16;
      }
      y += 4;
      continue;
    }
    t.size = fitsize(note, 12, doc.width() - 20);
    doc.text(doc.width() / 2.0, y, note, t);
    y += 18;
  }
  return y;
}

// Significant digits that tell apart distances one scan step apart.
int distancedigits(double v, double step) {
  if (!(step > 0) || !(std::fabs(v) > 0)) return 3;
  return std::clamp(static_cast<int>(std::ceil(std::log10(std::fabs(v) / step))), 3, 8);
}

std::string describestar(const Star& star) {
  return star.name + " \u2014 " + spectral_type_name(star.type) + " " +
         luminosity_class_name(star.luminosity_class);
}

std::string describescan(const ScanResult& r) {
  const Star& s = r.star;
  return "Lnuc/Lobserved at " + std::to_string(kScanSteps) + " distances within \u00B1" +
         svg::formatvalue(s.range_percent, 3) + " % of " + svg::formatvalue(s.distance_ly, 6) +
         " ly \u00B7 Teff " + svg::formatvalue(s.teff_k, 5) + " K \u00B7 X " +
         svg::formatvalue(s.chemistry.x, 4) + ", Y " + svg::formatvalue(s.chemistry.y, 4) + ", Z " +
         svg::formatvalue(s.chemistry.z, 4) +
         " \u00B7 polytrope n = " + svg::formatvalue(s.structure, 2);
}

// The title and the line under it; the narrow picture wraps that line at its dots. The
// baseline of the last line.
double drawtitle(svg::Document& doc, const Box& b, const ScanResult& r) {
  TextStyle t;
  t.anchor = Anchor::middle;
  t.bold = true;
  std::string title = describestar(r.star);
  t.size = fitsize(title, 18, doc.width() - 24, true);
  if (b.narrow && t.size < kNarrowText) {
    t.size = kNarrowText;
    std::size_t keep = title.size();
    while (keep > 4 && svg::textwidth(svg::clipchars(title, keep), t.size, true) > doc.width() - 16)
      --keep;
    title = svg::clipchars(title, keep);
  }
  doc.text(doc.width() / 2.0, 28, title, t);
  t.bold = false;
  t.fill = "#444444";
  const std::string sub = describescan(r);
  if (!b.narrow) {
    t.size = fitsize(sub, 12, doc.width() - 20);
    doc.text(doc.width() / 2.0, 50, sub, t);
    return 50;
  }
  t.size = kNarrowText;
  double y = 34;
  for (const std::string& line : wrapped(sub, t.size, doc.width() - 16, " \u00B7 ")) {
    y += 16;
    doc.text(doc.width() / 2.0, y, line, t);
  }
  return y;
}

// The y axis: log when the ratios span more than a factor of ten; it takes in the line
// ratio = 1 when that leaves the steps enough of the height to be read.
svg::Axis ratioaxis(const Box& box, const std::vector<double>& ratios) {
  svg::Axis y;
  y.plo = box.bottom, y.phi = box.top;
  double lo = 0.0, hi = 0.0, poslo = 0.0;
  bool any = false, anypos = false;
  for (double v : ratios) {
    lo = any ? std::min(lo, v) : v, hi = any ? std::max(hi, v) : v, any = true;
    if (v > 0) poslo = anypos ? std::min(poslo, v) : v, anypos = true;
  }
  if (!anypos) {  // every ratio 0, or none at all
    y.lo = 0.0, y.hi = 1.2;
    svg::niceextend(y.lo, y.hi, 6);
    return y;
  }
  if (hi / poslo > 10.0) {
    double a = poslo, b = hi;
    if (std::max(b, 1.0) / std::min(a, 1.0) <= b / a * 1e3)
      a = std::min(a, 1.0), b = std::max(b, 1.0);
    svg::decadeextend(a, b);
    y.lo = a, y.hi = b, y.log = true;
    return y;
  }
  double a = lo, b = hi;
  const double with1 = std::max(b, 1.0) - std::min(a, 1.0);
  if (b - a >= 0.2 * with1) a = std::min(a, 1.0), b = std::max(b, 1.0);
  const double pad = (b - a) * 0.04;
  a = a - pad < 0 && a >= 0 ? 0.0 : a - pad;
  b += pad;
  svg::niceextend(a, b, 6);
  y.lo = a, y.hi = b;
  return y;
}

svg::Axis distanceaxis(const Box& b, double lo, double hi) {
  svg::Axis x;
  x.plo = b.left, x.phi = b.right;
  const double pad = (hi - lo) * 0.03;
  lo -= pad, hi += pad;
  svg::niceextend(lo, hi, b.xticks);
  x.lo = lo, x.hi = hi;
  // Very near or far stars: ticks in a power of ten of light-years, not "1.55e-05" each.
  const double far = std::max(std::fabs(lo), std::fabs(hi));
  if (far > 0 && (far < 1e-3 || far >= 1e6)) {
    const int k = static_cast<int>(std::floor(std::log10(far)));
    x.labelscale = 1.0;
    for (int i = 0; i < k; ++i) x.labelscale *= 10.0;
    for (int i = 0; i > k; --i) x.labelscale /= 10.0;
  }
  return x;
}

std::string distancetitle(const svg::Axis& x) {
  if (x.labelscale == 1.0) return "distance (light-years)";
  const int k = static_cast<int>(std::lround(std::log10(x.labelscale)));
  return "distance (" + svg::powerten(k) + " light-years)";
}

// Where a label of the given box is least in the way of the steps: the distance from the box
// to the nearest step marker (large when none is near).
double clearance(const std::vector<svg::Point>& marks, double x0, double x1, double y0, double y1) {
  double best = 1e9;
  for (const svg::Point& m : marks) {
    const double dx = std::max({x0 - m.x, m.x - x1, 0.0});
    const double dy = std::max({y0 - m.y, m.y - y1, 0.0});
    best = std::min(best, std::max(dx, dy));
  }
  return best;
}

void drawmessage(svg::Document& doc, const Box& b, std::vector<std::string> given) {
  TextStyle t;
  t.anchor = Anchor::middle;
  t.fill = "#8B0000";
  // The narrow picture: each line wrapped at the text size (the first stays bold).
  std::vector<std::string> lines;
  std::vector<bool> bold;
  for (std::size_t i = 0; i < given.size(); ++i)
    for (const std::string& line : b.narrow
                                       ? wrapped(given[i], kNarrowText + 1, b.right - b.left - 16)
                                       : std::vector<std::string>{given[i]})
      lines.push_back(line), bold.push_back(i == 0);
  double y = (b.top + b.bottom) / 2 - 11.0 * (lines.size() - 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    t.bold = bold[i];
    if (b.narrow) {
      t.size = kNarrowText + 1;
      doc.rect(b.left + 4, y - t.size - 2, b.right - b.left - 8, t.size + 10,
               {"none", 1.0, "#ffffff", "", 0.85});
      doc.text((b.left + b.right) / 2, y, lines[i], t);
      y += 22;
      continue;
    }
    t.size = fitsize(lines[i], i == 0 ? 16 : 13, b.right - b.left - 40, t.bold);
    doc.rect(b.left + 20, y - t.size - 2, b.right - b.left - 40, t.size + 10,
             {"none", 1.0, "#ffffff", "", 0.85});
    doc.text((b.left + b.right) / 2, y, lines[i], t);
    y += 24;
  }
}

// A scan with no step to draw: the frame over the scanned range and the reason.
std::string unplottable(svg::Document& doc, const Box& b, const ScanResult& r, int undefinedsteps) {
  const Star& s = r.star;
  const double half = s.distance_ly * s.range_percent / 100.0;
  svg::Frame f;
  f.left = b.left, f.top = b.top, f.right = b.right, f.bottom = b.bottom;
  double lo = s.distance_ly - half, hi = s.distance_ly + half;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) lo = 0.0, hi = 1.0;
  f.xticks = b.xticks;
  f.x = distanceaxis(b, lo, hi);
  f.y.lo = 0.0, f.y.hi = 2.0, f.y.plo = b.bottom, f.y.phi = b.top;
  f.xtitle = distancetitle(f.x);
  f.ytitle = "Lnuc / Lobserved";
  svg::drawframe(doc, f);

  std::vector<std::string> lines;
  const Step* stop = r.steps.empty() ? nullptr : &r.steps.back();
  if (r.end == ScanEnd::luminosity_limit && stop) {
    lines.push_back("No model: the luminosity limit stopped the scan");
    lines.push_back("At " + svg::formatvalue(stop->distance_ly, 4) + " ly (step " +
                    std::to_string(stop->index) + ") L/Lsun = " +
                    svg::formatvalue(stop->model.luminosity_lsun, 3) + ", above the limit of " +
                    svg::formatvalue(kLuminosityLimit, 3) + " for a stable star.");
  } else if (undefinedsteps > 0) {
    lines.push_back("No model: the star's model is undefined");
    lines.push_back("A model value is not finite at " + std::to_string(undefinedsteps) +
                    " of the steps; check the magnitude and temperature.");
  } else {
    lines.push_back("No steps to draw");
  }
  drawmessage(doc, b, lines);
  if (b.narrow) doc.setheight(static_cast<int>(b.bottom + 58));
  return doc.str();
}

// The steps that have a point to draw, nearest last, and how many are undefined.
struct PlottedSteps {
  std::vector<const Step*> steps;  // by distance, nearest first
  int undefined = 0;
};

PlottedSteps plottedsteps(const ScanResult& r) {
  PlottedSteps p;
  for (const Step& s : r.steps) {
    if (plottable(s))
      p.steps.push_back(&s);
    else if (s.status != StepStatus::luminosity_limit)
      ++p.undefined;
  }
  std::sort(p.steps.begin(), p.steps.end(),
            [](const Step* a, const Step* b) { return a->distance_ly < b->distance_ly; });
  return p;
}

// The frame over the steps' distances and ratios.
svg::Frame scanframe(const Box& b, const std::vector<const Step*>& steps) {
  std::vector<double> ratios;
  for (const Step* s : steps) ratios.push_back(s->nuclear_ratio);
  svg::Frame f;
  f.left = b.left, f.top = b.top, f.right = b.right, f.bottom = b.bottom;
  f.xticks = b.xticks;
  f.x = distanceaxis(b, steps.front()->distance_ly, steps.back()->distance_ly);
  f.y = ratioaxis(b, ratios);
  f.xtitle = distancetitle(f.x);
  f.ytitle = f.y.log ? "Lnuc / Lobserved (log scale)" : "Lnuc / Lobserved";
  return f;
}

// A ratio's height, held to the frame's edges (a ratio of 0 on a log axis sits on the floor).
double ratioheight(const Box& b, const svg::Axis& y, double v) {
  if (y.log && !(v > 0)) return b.bottom;
  return std::clamp(y.map(v), b.top, b.bottom);
}

TextStyle labelstyle() {
  TextStyle label;
  label.size = 12;
  return label;
}

// The nominal distance: dotted, labelled along the top.
void drawnominal(svg::Document& doc, const Box& b, const svg::Axis& x, double lightyears,
                 double stepsize) {
  if (!x.contains(lightyears)) return;
  const double nx = x.map(lightyears);
  doc.line(nx, b.top, nx, b.bottom, {"#666666", 1.2, "none", "2 4", 1.0});
  TextStyle t = labelstyle();
  t.fill = "#555555";
  const std::string text =
      "nominal " + svg::formatvalue(lightyears, distancedigits(lightyears, stepsize)) + " ly";
  t.anchor = nx + svg::textwidth(text, t.size) + 6 > b.right ? Anchor::end : Anchor::start;
  doc.text(t.anchor == Anchor::end ? nx - 4 : nx + 4, b.top + 14, text, t);
}

// The line ratio = 1, labelled at an end clear of the steps and of the ZAMS arrow (at edge -1
// or 1, or 0 for none); or where it lies when the axis leaves it out.
void drawunityline(svg::Document& doc, const Box& b, const svg::Axis& y,
                   const std::vector<svg::Point>& marks, int zamsedge) {
  if (y.contains(1.0)) {
    const double oy = y.map(1.0);
    doc.line(b.left, oy, b.right, oy, {"#333333", 1.5, "none", "", 1.0});
    TextStyle t = labelstyle();
    t.fill = "#333333";
    const std::string text = "ratio = 1: Lnuc = Lobserved";
    const double w = svg::textwidth(text, t.size);
    double best = -1.0, bx = 0.0, by = 0.0;
    for (int side : {1, -1}) {
      if (side == zamsedge) continue;
      for (double baseline : {oy - 5, oy + 15}) {
        if (baseline < b.top + 14 || baseline > b.bottom - 4) continue;
        const double x0 = side > 0 ? b.right - 4 - w : b.left + 4;
        const double c = clearance(marks, x0, x0 + w, baseline - 11, baseline + 2);
        if (c > best + 0.5) best = c, bx = x0, by = baseline;
        if (c >= 8) break;
      }
      if (best >= 8) break;
    }
    if (best >= 0) doc.text(bx, by, text, t);
  } else {
    const bool above = 1.0 > y.hi;
    const double ay = above ? b.top + 4 : b.bottom - 4;
    doc.arrow(b.right - 20, above ? ay + 26 : ay - 26, b.right - 20, ay, "#333333", 1.5);
    TextStyle t = labelstyle();
    t.anchor = Anchor::end;
    doc.text(b.right - 30, above ? ay + 16 : ay - 8,
             std::string("ratio = 1 lies ") + (above ? "above" : "below") + " this range", t);
  }
}

// What the drawn steps hold, for the legend and the notes.
struct DrawnSteps {
  bool pos = false, neg = false, whitedwarf = false, reddwarf = false, redgiant = false;
  int zeros = 0;  // ratios of 0 on a log axis, drawn on the floor
};

// The curve through the steps, then the steps themselves with their classification marks.
DrawnSteps drawsteps(svg::Document& doc, const Box& b, const svg::Frame& f,
                     const std::vector<const Step*>& steps, const std::vector<svg::Point>& marks) {
  DrawnSteps drawn;
  doc.beginclip(b.left, b.top, b.right - b.left, b.bottom - b.top);
  doc.polyline(marks, {"#8a8a8a", 1.2, "none", "", 1.0});
  for (const Step* s : steps) {
    const double px = f.x.map(s->distance_ly), py = ratioheight(b, f.y, s->nuclear_ratio);
    if (f.y.log && !(s->nuclear_ratio > 0)) ++drawn.zeros;
    if (s->flags.white_dwarf)
      doc.marker(Marker::ring, px, py, 9.5, {kWhiteDwarfColour, 1.4, "none", "", 1.0}),
          drawn.whitedwarf = true;
    if (s->flags.red_dwarf)
      doc.rect(px - 9, py - 9, 18, 18, {kRedDwarfColour, 1.6, "none", "", 1.0}),
          drawn.reddwarf = true;
    if (s->flags.red_giant)
      doc.marker(Marker::diamond, px, py, 10, {kRedGiantColour, 1.6, "none", "", 1.0}),
          drawn.redgiant = true;
    if (s->positive_age())
      doc.marker(kPosMarker, px, py, 4.5, {"#ffffff", 0.8, kPosColour, "", 1.0}), drawn.pos = true;
    else
      doc.marker(kNegMarker, px, py, 4.5, {"#ffffff", 0.8, kNegColour, "", 1.0}), drawn.neg = true;
  }
  doc.endclip();
  return drawn;
}

// -1 or 1 when the ZAMS distance lies beyond the left or right edge, where its arrow goes.
int zamsedgeof(const svg::Axis& x, const Zams& zams) {
  if (zams.distance_ly && std::isfinite(*zams.distance_ly) && !x.contains(*zams.distance_ly))
    return *zams.distance_ly < x.lo ? -1 : 1;
  return 0;
}

// The ZAMS distance: a line with its value inside the range, an arrow at the edge outside it.
// True when its marker sits on the line ratio = 1 (and so goes in the legend).
bool drawzams(svg::Document& doc, const Box& b, const svg::Frame& f, const Zams& zams,
              double stepsize) {
  if (!zams.distance_ly || !std::isfinite(*zams.distance_ly)) return false;
  const svg::Axis& x = f.x;
  const svg::Axis& y = f.y;
  const double d = *zams.distance_ly;
  // Inside the range told apart from its neighbouring steps; outside it three digits say
  // how far off it is.
  const std::string value =
      svg::formatvalue(d, x.contains(d) ? distancedigits(d, stepsize) : 3) + " ly";
  const std::string jump = zams.kind == ZamsKind::jump ? " (the ratio jumps across 1)" : "";
  TextStyle t = labelstyle();
  t.fill = kZamsColour;
  t.bold = true;
  const double ay = y.contains(1.0) ? y.map(1.0) : (b.top + b.bottom) / 2;
  bool marked = false;
  if (x.contains(d)) {
    const double zx = x.map(d);
    doc.line(zx, b.top, zx, b.bottom, {kZamsColour, 1.6, "none", "6 3", 1.0});
    if (y.contains(1.0)) {
      doc.marker(Marker::diamond, zx, ay, 5, {"#ffffff", 1.0, kZamsColour, "", 1.0});
      marked = true;
    }
    const std::string text = "ZAMS " + value + jump;
    const bool right = zx + svg::textwidth(text, t.size) + 8 <= b.right;
    t.anchor = right ? Anchor::start : Anchor::end;
    doc.text(right ? zx + 5 : zx - 5, b.bottom - 8, text, t);
  } else {
    const bool nearer = d < x.lo;
    const double edge = nearer ? b.left + 3 : b.right - 3;
    const double from = nearer ? b.left + 48 : b.right - 48;
    const double arrowy = std::clamp(ay, b.top + 30, b.bottom - 30);
    doc.arrow(from, arrowy, edge, arrowy, kZamsColour, 2.0);
    const std::string text = "ZAMS at " + value + jump;
    t.anchor = nearer ? Anchor::start : Anchor::end;
    // Below the arrow in the upper half of the frame, above it in the lower half.
    const double baseline = arrowy < (b.top + b.bottom) / 2 ? arrowy + 20 : arrowy - 10;
    doc.text(nearer ? b.left + 6 : b.right - 6, baseline, text, t);
  }
  return marked;
}

// The legend names what is drawn.
std::vector<LegendItem> legendof(const DrawnSteps& drawn, bool zamsmark) {
  std::vector<LegendItem> legend;
  if (drawn.pos)
    legend.push_back(
        {kPosMarker, {"#ffffff", 0.8, kPosColour, "", 1.0}, 4.5, "PosAge (ratio \u2265 1)"});
  if (drawn.neg)
    legend.push_back(
        {kNegMarker, {"#ffffff", 0.8, kNegColour, "", 1.0}, 4.5, "NegAge (ratio < 1)"});
  if (drawn.whitedwarf)
    legend.push_back({Marker::ring, {kWhiteDwarfColour, 1.4, "none", "", 1.0}, 7, "white dwarf"});
  if (drawn.reddwarf)
    legend.push_back({Marker::square, {kRedDwarfColour, 1.6, "none", "", 1.0}, 7, "red dwarf"});
  if (drawn.redgiant)
    legend.push_back({Marker::diamond, {kRedGiantColour, 1.6, "none", "", 1.0}, 7, "red giant"});
  if (zamsmark)
    legend.push_back({Marker::diamond, {"#ffffff", 1.0, kZamsColour, "", 1.0}, 5, "ZAMS distance"});
  return legend;
}

// The lines under the legend: the engine's own line on the ZAMS distance, as the table and the
// JSON give it, then what is not drawn as it is.
std::vector<std::string> notesof(const Zams& zams, const DrawnSteps& drawn, int undefinedsteps) {
  std::vector<std::string> notes{zams_note(zams)};
  if (drawn.zeros > 0)
    notes.push_back(std::to_string(drawn.zeros) +
                    " step(s) with Lnuc = 0 drawn on the lower edge.");
  if (undefinedsteps > 0)
    notes.push_back(std::to_string(undefinedsteps) +
                    " step(s) not drawn: a model value is not finite.");
  return notes;
}

// The 16-84 % interval of a quantity of the error bars, if it was summarised and has draws.
std::optional<std::pair<double, double>> band(const Uncertainty* u, std::string_view name) {
  if (u == nullptr) return std::nullopt;
  const QuantitySummary* q = u->find(name);
  if (q == nullptr || q->count == 0) return std::nullopt;
  double lo = NAN, hi = NAN;
  for (std::size_t i = 0; i < u->asked.size(); ++i) {
    if (u->asked[i] == 16) lo = q->percentiles[i];
    if (u->asked[i] == 84) hi = q->percentiles[i];
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
  return std::pair{lo, hi};
}

// A band across the frame's height where it meets the distance axis.
void drawband(svg::Document& doc, const Box& b, const svg::Axis& x,
              std::pair<double, double> interval, const std::string& colour) {
  const double lo = std::max(interval.first, x.lo), hi = std::min(interval.second, x.hi);
  if (!(lo <= hi)) return;
  const double x0 = x.map(lo), x1 = x.map(hi);
  doc.rect(x0, b.top, std::max(x1 - x0, 1.0), b.bottom - b.top, {"none", 0.0, colour, "", 0.18});
}

std::string bandtext(const char* what, std::pair<double, double> b) {
  return std::string(what) + " 16-84 %: " + svg::formatvalue(b.first, 4) + " to " +
         svg::formatvalue(b.second, 4) + " ly";
}

Box boxof(ScanPlotLayout layout) {
  Box b;
  if (layout == ScanPlotLayout::narrow) {
    b.narrow = true;
    b.width = kScanPlotNarrowWidth;
    b.left = 58.0, b.right = kScanPlotNarrowWidth - 14.0;
    b.xticks = 4;
  }
  return b;
}

}  // namespace

std::string scanplotsvg(const ScanResult& r, const Zams& zams, const Uncertainty* errors,
                        ScanPlotLayout layout, std::vector<ScanPlotMark>* placed) {
  const Star& star = r.star;
  Box b = boxof(layout);
  svg::Document doc(static_cast<int>(b.width), kScanPlotHeight,
                    "Depth scan of " + describestar(star) + ": Lnuc/Lobserved against distance");
  const double titled = drawtitle(doc, b, r);
  if (b.narrow) b.top = titled + 24, b.bottom = b.top + 250;
  const PlottedSteps plotted = plottedsteps(r);
  if (plotted.steps.empty()) return unplottable(doc, b, r, plotted.undefined);
  const std::vector<const Step*>& steps = plotted.steps;
  const double dlo = steps.front()->distance_ly, dhi = steps.back()->distance_ly;
  const double stepsize = steps.size() > 1 ? (dhi - dlo) / (steps.size() - 1) : 0.0;

  const svg::Frame f = scanframe(b, steps);
  svg::drawframe(doc, f);
  const auto distanceband = band(errors, "distance_ly");
  const auto zamsband = band(errors, "zams_distance_ly");
  if (distanceband) drawband(doc, b, f.x, *distanceband, "#888888");
  if (zamsband) drawband(doc, b, f.x, *zamsband, kZamsColour);
  drawnominal(doc, b, f.x, star.distance_ly, stepsize);
  std::vector<svg::Point> marks;
  for (const Step* s : steps)
    marks.push_back({f.x.map(s->distance_ly), ratioheight(b, f.y, s->nuclear_ratio)});
  if (placed != nullptr)
    for (std::size_t i = 0; i < steps.size(); ++i)
      placed->push_back({steps[i]->index, marks[i].x, marks[i].y});
  drawunityline(doc, b, f.y, marks, zamsedgeof(f.x, zams));
  const DrawnSteps drawn = drawsteps(doc, b, f, steps, marks);
  const bool zamsmark = drawzams(doc, b, f, zams, stepsize);
  const double legendy = b.narrow ? b.bottom + 70 : b.legendy;
  const double legendend = drawlegend(doc, b, legendof(drawn, zamsmark), legendy);
  std::vector<std::string> notes = notesof(zams, drawn, plotted.undefined);
  if (distanceband || zamsband) {
    std::string text = "With errors (" + std::to_string(errors->samples) + " draws):";
    if (distanceband) text += " " + bandtext("distance", *distanceband) + " (grey);";
    if (zamsband) text += " " + bandtext("ZAMS distance", *zamsband) + " (green)";
    if (text.back() == ';') text.pop_back();
    notes.push_back(text);
  }
  const double end = drawnotes(doc, b, notes, b.narrow ? legendend + 26 : b.notey);
  if (b.narrow) doc.setheight(static_cast<int>(end));
  return doc.str();
}

}  // namespace marivolt
