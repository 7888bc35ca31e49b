#include "render/hr_plot.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "marivolt/scan.hpp"
#include "render/svg.hpp"

namespace marivolt {

namespace {

using svg::Anchor;
using svg::Marker;
using svg::Style;
using svg::TextStyle;

constexpr double kLeft = 74.0, kTop = 84.0, kRight = 600.0, kBottom = 516.0;
constexpr double kPanel = 618.0;  // left edge of the legend column
constexpr std::size_t kNamedPoints = 40;
constexpr std::size_t kNameChars = 24;
constexpr std::uint64_t kSampleSeed = 20240601;

const std::string kPosColour = "#0072B2";  // blue, as in the scan plot
const std::string kNegColour = "#B06A00";  // dark orange, 3:1 and more against white
constexpr Marker kPosMarker = Marker::circle;
constexpr Marker kNegMarker = Marker::square;

// The classification's boxes, as the scan flags with them.
using Box = ClassBox;
constexpr double kGiantTlo = kRedGiantRegion.tlo, kGiantThi = kRedGiantRegion.thi;
constexpr double kGiantLlo = kRedGiantRegion.llo, kGiantLhi = kRedGiantRegion.lhi;

const Style kWhiteDwarfStyle{"#56789a", 1.2, "#dde6f0", "", 1.0};
const Style kRedDwarfStyle{"#D55E00", 1.2, "#f7e0d2", "", 1.0};
const Style kRedGiantStyle{"#CC79A7", 1.2, "#f5e1ee", "", 1.0};

std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

struct Rect {
  double x0, y0, x1, y1;
  bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Names beside their points, each where it covers the fewest names and points already placed.
void drawnames(svg::Document& doc, const std::vector<std::pair<svg::Point, std::string>>& named,
               std::vector<Rect> taken) {
  TextStyle t;
  t.size = 10;
  t.fill = "#333333";
  for (const auto& [p, name] : named) taken.push_back({p.x - 4, p.y - 4, p.x + 4, p.y + 4});
  for (const auto& [p, name] : named) {
    const double w = svg::textwidth(name, t.size), h = t.size;
    // Right, left, above, below, and the four corners.
    const Rect candidates[] = {
        {p.x + 6, p.y - h / 2, p.x + 6 + w, p.y + h / 2},
        {p.x - 6 - w, p.y - h / 2, p.x - 6, p.y + h / 2},
        {p.x - w / 2, p.y - 6 - h, p.x + w / 2, p.y - 6},
        {p.x - w / 2, p.y + 6, p.x + w / 2, p.y + 6 + h},
        {p.x + 4, p.y - 4 - h, p.x + 4 + w, p.y - 4},
        {p.x - 4 - w, p.y - 4 - h, p.x - 4, p.y - 4},
        {p.x + 4, p.y + 4, p.x + 4 + w, p.y + 4 + h},
        {p.x - 4 - w, p.y + 4, p.x - 4, p.y + 4 + h},
    };
    const Rect* best = nullptr;
    int fewest = 0;
    for (const Rect& c : candidates) {
      if (c.x0 < kLeft + 1 || c.x1 > kRight - 1 || c.y0 < kTop + 1 || c.y1 > kBottom - 1) continue;
      int hits = 0;
      for (const Rect& r : taken) hits += c.overlaps(r);
      if (!best || hits < fewest) best = &c, fewest = hits;
      if (hits == 0) break;
    }
    if (!best) best = &candidates[0];
    taken.push_back(*best);
    doc.text(best->x0, best->y1 - 1.5, name, t);
  }
}

struct BoxLabel {
  double cx, baseline;
  const char* text;
  const char* colour;
};

void drawboxes(svg::Document& doc, const svg::Axis& x, const svg::Axis& y) {
  const double floor = y.lo;
  std::vector<svg::Point> stairs{{x.map(kWhiteDwarfBoxes[0].thi), y.map(floor)}};
  for (const Box& b : kWhiteDwarfBoxes) {
    stairs.push_back({x.map(b.thi), y.map(b.ltop)});
    stairs.push_back({x.map(b.tlo), y.map(b.ltop)});
  }
  stairs.push_back({x.map(kWhiteDwarfBoxes[3].tlo), y.map(floor)});
  doc.beginclip(kLeft, kTop, kRight - kLeft, kBottom - kTop);
  doc.polygon(stairs, kWhiteDwarfStyle);
  const Box& rd = kRedDwarfBox;
  doc.rect(x.map(rd.thi), y.map(rd.ltop), x.map(rd.tlo) - x.map(rd.thi),
           y.map(floor) - y.map(rd.ltop), kRedDwarfStyle);
  doc.rect(x.map(kGiantThi), y.map(kGiantLhi), x.map(kGiantTlo) - x.map(kGiantThi),
           y.map(kGiantLlo) - y.map(kGiantLhi), kRedGiantStyle);
  doc.endclip();
}

// Where the boxes' names go: inside each box, near its floor.
std::vector<BoxLabel> boxlabels(const svg::Axis& x, const svg::Axis& y) {
  const double floor = y.map(y.lo);
  std::vector<BoxLabel> all = {
      {x.map(4.2), floor - 10, "white dwarfs", "#3f5a78"},
      {x.map(3.2), floor - 24, "red", "#a04400"},
      {x.map(3.2), floor - 10, "dwarfs", "#a04400"},
      {x.map((kGiantTlo + kGiantThi) / 2), y.map(kGiantLlo) - 6, "red giants", "#9a4a78"},
  };
  std::vector<BoxLabel> shown;
  for (const BoxLabel& l : all)
    if (l.cx >= kLeft && l.cx <= kRight && l.baseline >= kTop + 11 && l.baseline <= kBottom)
      shown.push_back(l);
  return shown;
}

// The box names over the points, each on a light backing so that a crowd of points leaves
// it readable; the space they take, for the star names to keep clear of.
std::vector<Rect> drawboxlabels(svg::Document& doc, const std::vector<BoxLabel>& labels) {
  std::vector<Rect> taken;
  TextStyle t;
  t.size = 11;
  t.anchor = Anchor::middle;
  for (const BoxLabel& l : labels) {
    const double w = svg::textwidth(l.text, t.size);
    doc.rect(l.cx - w / 2 - 3, l.baseline - t.size, w + 6, t.size + 4,
             {"none", 1.0, "#ffffff", "", 0.7});
    t.fill = l.colour;
    doc.text(l.cx, l.baseline, l.text, t);
    taken.push_back({l.cx - w / 2, l.baseline - t.size, l.cx + w / 2, l.baseline + 2});
  }
  return taken;
}

// Teff in kelvin along the top edge, for readers who think in temperatures.
void drawkelvin(svg::Document& doc, const svg::Axis& x) {
  TextStyle t;
  t.size = 11;
  t.anchor = Anchor::middle;
  t.fill = "#555555";
  for (double k : {2000.0, 3000.0, 5000.0, 10000.0, 20000.0, 50000.0, 100000.0}) {
    const double lt = std::log10(k);
    if (!x.contains(lt)) continue;
    const double px = x.map(lt);
    doc.line(px, kTop - 5, px, kTop, {"#444444", 1.0, "none", "", 1.0});
    doc.text(px, kTop - 8, svg::formatvalue(k, 6) + " K", t);
  }
}

}  // namespace

HrDiagram::HrDiagram(std::string source, std::size_t maxpoints)
    : source_(std::move(source)),
      maxpoints_(std::max<std::size_t>(1, maxpoints)),
      random_(kSampleSeed) {}

void HrDiagram::add(const HrRow& row) {
  ++rows_;
  if (row.status != "ok") {
    if (row.status == "error")
      ++errors_;
    else if (row.status == "luminosity_limit")
      ++limits_;
    else if (row.status == "model_undefined")
      ++undefined_;
    else
      ++incomplete_;
    return;
  }
  const bool verdict =
      row.ratio ? std::isfinite(*row.ratio) : row.verdict == "PosAge" || row.verdict == "NegAge";
  if (!row.teff || !row.luminosity || !(*row.teff > 0) || !(*row.luminosity > 0) ||
      !std::isfinite(*row.teff) || !std::isfinite(*row.luminosity) || !verdict) {
    ++incomplete_;
    return;
  }
  Point p{std::log10(*row.teff), std::log10(*row.luminosity),
          row.ratio ? !(*row.ratio < 1) : row.verdict == "PosAge",
          svg::clipchars(row.name, kNameChars)};
  ++plottable_;
  posage_ += p.positive_age;
  // Reservoir sampling: every plottable row has the same chance to be among the points.
  if (points_.size() < maxpoints_) {
    points_.push_back(std::move(p));
  } else {
    const std::uint64_t j = random_() % plottable_;
    if (j < maxpoints_) points_[j] = std::move(p);
  }
}

std::string HrDiagram::svg() const {
  const std::string title =
      "Hertzsprung\u2013Russell diagram" + (source_.empty() ? std::string() : " of " + source_);
  svg::Document doc(kHrPlotWidth, kHrPlotHeight, title);
  TextStyle t;
  t.anchor = Anchor::middle;
  t.bold = true;
  t.size = std::min(18.0, 18.0 * (kHrPlotWidth - 20) / svg::textwidth(title, 18));
  doc.text(kHrPlotWidth / 2.0, 28, title, t);
  t.bold = false;
  t.size = 12;
  t.fill = "#444444";
  doc.text(kHrPlotWidth / 2.0, 48,
           "Each star at its nominal distance, coloured by its verdict there (Lnuc/Lobserved)", t);

  double tlo = 3.0, thi = 4.7, llo = -5.0, lhi = 4.0;
  for (const Point& p : points_) {
    tlo = std::min(tlo, p.logt - 0.05), thi = std::max(thi, p.logt + 0.05);
    llo = std::min(llo, p.logl - 0.3), lhi = std::max(lhi, p.logl + 0.3);
  }
  svg::niceextend(tlo, thi, 9);
  svg::niceextend(llo, lhi, 9);
  svg::Frame f;
  f.left = kLeft, f.top = kTop, f.right = kRight, f.bottom = kBottom;
  f.x = {tlo, thi, kRight, kLeft, false};  // hot stars on the left
  f.y = {llo, lhi, kBottom, kTop, false};
  f.xtitle = "log\u2081\u2080 Teff (K)  \u2014 hotter to the left";
  f.ytitle = "log\u2081\u2080 L / Lsun";
  f.xticks = 9, f.yticks = 9;
  svg::drawgrid(doc, f);
  drawboxes(doc, f.x, f.y);
  svg::drawaxes(doc, f);
  drawkelvin(doc, f.x);

  // Points: NegAge first, so the scarcer PosAge points are not buried; large samples smaller.
  const bool crowded = points_.size() > 400;
  const double r = crowded ? 2.4 : 4.0;
  // Crowded points show through a little, still at 3:1 against the white.
  const Style pos{"#ffffff", crowded ? 0.3 : 0.7, kPosColour, "", crowded ? 0.85 : 1.0};
  const Style neg{"#ffffff", crowded ? 0.3 : 0.7, kNegColour, "", crowded ? 0.85 : 1.0};
  doc.beginclip(kLeft, kTop, kRight - kLeft, kBottom - kTop);
  for (bool posage : {false, true})
    for (const Point& p : points_)
      if (p.positive_age == posage)
        doc.marker(posage ? kPosMarker : kNegMarker, f.x.map(p.logt), f.y.map(p.logl), r,
                   posage ? pos : neg);
  doc.endclip();
  const std::vector<Rect> labelled = drawboxlabels(doc, boxlabels(f.x, f.y));
  if (plottable_ <= kNamedPoints) {
    std::vector<std::pair<svg::Point, std::string>> named;
    for (const Point& p : points_) named.push_back({{f.x.map(p.logt), f.y.map(p.logl)}, p.name});
    drawnames(doc, named, labelled);
  }

  // The legend column: markers, boxes, and what was and was not drawn.
  TextStyle l;
  l.size = 12;
  double y = kTop + 8;
  const auto entry = [&](auto draw, const std::string& first, const std::string& second) {
    draw(kPanel + 8, y - 4);
    doc.text(kPanel + 22, y, first, l);
    if (!second.empty()) {
      TextStyle s = l;
      s.size = 11;
      s.fill = "#555555";
      doc.text(kPanel + 22, y + 15, second, s);
      y += 15;
    }
    y += 24;
  };
  l.bold = true;
  doc.text(kPanel, y, "Verdict", l);
  l.bold = false;
  y += 22;
  entry([&](double px, double py) { doc.marker(kPosMarker, px, py, 4.5, pos); },
        "PosAge: " + grouped(posage_), "Lnuc \u2265 Lobserved");
  entry([&](double px, double py) { doc.marker(kNegMarker, px, py, 4.5, neg); },
        "NegAge: " + grouped(plottable_ - posage_), "Lnuc < Lobserved");
  y += 6;
  l.bold = true;
  doc.text(kPanel, y, "Classification boxes", l);
  l.bold = false;
  y += 22;
  const auto swatch = [&](const Style& s) {
    return [&doc, s](double px, double py) { doc.rect(px - 7, py - 6, 14, 12, s); };
  };
  entry(swatch(kWhiteDwarfStyle), "white dwarfs", "");
  entry(swatch(kRedDwarfStyle), "red dwarfs", "");
  entry(swatch(kRedGiantStyle), "red giants", "");
  y += 6;
  l.bold = true;
  doc.text(kPanel, y, "Rows", l);
  l.bold = false;
  y += 20;
  const auto line = [&](const std::string& text) {
    doc.text(kPanel, y, text, l);
    y += 17;
  };
  line(grouped(rows_) + " read");
  line(grouped(plottable_) + (plottable_ > points_.size() ? " plottable" : " plotted"));
  const std::uint64_t skipped = rows_ - plottable_;
  line(grouped(skipped) + " not plotted" + (skipped ? ":" : ""));
  l.size = 11;
  if (errors_) line("  " + grouped(errors_) + " error");
  if (limits_) line("  " + grouped(limits_) + " luminosity limit");
  if (undefined_) line("  " + grouped(undefined_) + " model undefined");
  if (incomplete_) line("  " + grouped(incomplete_) + " without Teff, L or verdict");
  if (plottable_ > points_.size()) {
    y += 8;
    l.bold = true;
    line("Sample shown:");
    l.bold = false;
    line(grouped(points_.size()) + " of " + grouped(plottable_));
    line("plottable rows, drawn");
    line("at random (fixed seed)");
  }
  if (rows_ == 0 || plottable_ == 0) {
    TextStyle m;
    m.size = 15;
    m.bold = true;
    m.anchor = Anchor::middle;
    m.fill = "#8B0000";
    doc.text((kLeft + kRight) / 2, (kTop + kBottom) / 2 - 40,
             rows_ == 0 ? "No rows in the catalogue" : "No row could be plotted", m);
  }
  return doc.str();
}

}  // namespace marivolt
