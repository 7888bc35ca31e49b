/*
 * Writes SVG as text and does the axis arithmetic for the plots. The drawing methods of Document
 * append elements to one string in call order, which is also the stacking order, while clip
 * rectangles collect in a second string; str() joins both under a header. Strings from callers
 * pass through escapetext and coordinates through coord on their way in. For a plot, ticks chooses
 * the values, Axis::map turns them into pixels, and drawgrid and drawaxes draw them from the same
 * Frame. Each beginclip needs its endclip before str() is called, or a group stays open.
 */
#include "render/svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace marivolt::svg {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence starting at text[i] that XML may hold, 0 if there is none.
std::size_t xmlcharlength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  // Of the control characters below 0x20, XML 1.0 allows just tab, line feed and carriage return.
  if (c < 0x80) return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
  std::size_t n = 0;
  char32_t cp = 0;
  // The lead byte gives the length n and the top bits of the code point. A stray continuation byte
  // (10xxxxxx) matches none of the patterns and ends in the return of 0.
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, since byte() indexes the text without a bounds check.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by n, the smallest code point that needs that many bytes. C0 80 decodes to 0, below
  // 0x80, and is refused.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n]) return 0;                 // overlong
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;  // surrogate
  if (cp == 0xFFFE || cp == 0xFFFF) return 0;  // not characters in XML
  if (cp > 0x10FFFF) return 0;
  return n;
}

// At most one of the loops runs, depending on the sign of k; k = 0 gives 1.
double pow10(int k) {
  double v = 1.0;
  for (int i = 0; i < k; ++i) v *= 10.0;
  for (int i = 0; i > k; --i) v /= 10.0;
  return v;
}

// The format must take an int precision and then a double, as "%.*f" does. Text beyond 63
// characters is cut by snprintf.
std::string printed(const char* format, int precision, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, precision, v);
  return buffer;
}

// "10⁷", "10⁻⁵": powers of ten outside the range where plain digits read well.
std::string superscriptdigits(int k) {
  static constexpr const char* digits[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
                                           "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  std::string s = k < 0 ? "\u207B" : "";
  // The sign is split off first, so that n holds digits only and d - '0' stays within the table.
  const std::string n = std::to_string(k < 0 ? -k : k);
  for (char d : n) s += digits[d - '0'];
  return s;
}

// Exponents from -4 to 5 give plain numbers: (2, 3) becomes "2000". Outside them (5, -6) becomes
// "5×10⁻⁶", and a mantissa of 1 is dropped, leaving "10⁷".
std::string loglabel(int mantissa, int exponent) {
  if (exponent >= -4 && exponent <= 5) return formatvalue(mantissa * pow10(exponent), 1);
  return (mantissa == 1 ? std::string() : std::to_string(mantissa) + "\u00D7") + "10" +
         superscriptdigits(exponent);
}

// A label for a linear tick: as many decimals as the step needs.
std::string linearlabel(double v, double step) {
  if (std::fabs(v) < step * 1e-6) v = 0.0;  // not "-0" or "1e-17" at zero
  const double largest = std::max(std::fabs(v), step);
  if (largest >= 1e-4 && largest < 1e6) {
    // A step of 0.05 has log10 of about -1.3, floor -2, hence two decimals. The 1e-9 keeps a step
    // of 0.1 at one decimal if its logarithm lands a hair below -1.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return printed("%.*f", decimals, v);
  }
  // Enough digits to tell neighbouring ticks apart: 1.5e6 with a step of 5e5 has a ratio of 3,
  // giving two digits and "1.5e+06".
  const int sig =
      std::clamp(static_cast<int>(std::ceil(std::log10(largest / step) - 1e-9)) + 1, 1, 15);
  return printed("%.*g", sig, v);
}

// Rounds span / target up to 1, 2, 5 or 10 times a power of ten: a span of 10 with target 6 gives
// 1.67 and so a step of 2. The span must be positive, because its logarithm is taken; both callers
// see to that first.
double linearstep(double span, int target) {
  const double raw = span / std::max(1, target);
  const double mag = pow10(static_cast<int>(std::floor(std::log10(raw))));
  for (double m : {1.0, 2.0, 5.0})
    if (m * mag >= raw * (1 - 1e-9)) return m * mag;
  return 10.0 * mag;
}

const char* anchorname(Anchor a) {
  switch (a) {
    case Anchor::start:
      return "start";
    case Anchor::middle:
      return "middle";
    case Anchor::end:
      return "end";
  }
  return "start";
}

}  // namespace

std::string powerten(int k) {
  return "10" + superscriptdigits(k);
}

std::string escapetext(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = xmlcharlength(text, i);
    if (n == 0) {
      // Skips a single byte, so good text after a broken sequence survives: E2 82 followed by "A"
      // gives two replacement characters and then "A".
      out += kReplacement;
      ++i;
      continue;
    }
    if (n == 1) {
      switch (text[i]) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        default:
          out += text[i];
      }
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

// Expects unescaped text, since it would count "&amp;" as five characters and could cut through
// it. A byte that is not valid UTF-8 counts as one character, just as escapetext replaces it by
// one.
std::string clipchars(std::string_view text, std::size_t maxchars) {
  std::size_t chars = 0, i = 0, cut = 0;
  while (i < text.size()) {
    if (chars == maxchars) return std::string(text.substr(0, cut)) + "...";
    // Remembers the byte offset that leaves room for the dots. With a limit of 6, "abcdefgh"
    // becomes "abc...", while "abcdef" reaches the end of the loop and is returned whole.
    if (maxchars >= 3 && chars == maxchars - 3) cut = i;
    i += std::max<std::size_t>(1, xmlcharlength(text, i));
    ++chars;
  }
  return std::string(text);
}

std::string coord(double v) {
  if (!std::isfinite(v)) return "0";
  std::string s = printed("%.*f", 2, v);
  // A small negative such as -0.004 rounds to "-0.00"; the sign is dropped.
  if (s == "-0.00") s = "0.00";
  return s;
}

std::string formatvalue(double v, int sig) {
  if (!std::isfinite(v)) return v != v ? "nan" : (v > 0 ? "inf" : "-inf");
  if (v == 0) return "0";
  const double a = std::fabs(v);
  std::string s;
  if (a >= 1e-3 && a < 1e6) {
    // Decimals follow from the magnitude: 0.0123 with sig 3 has floor(log10) = -2, so 3 - 1 + 2 =
    // 4 decimals. For 8700 the count would be negative and is held at 0, so digits before the
    // point are not rounded away.
    const int decimals = std::max(0, sig - 1 - static_cast<int>(std::floor(std::log10(a))));
    s = printed("%.*f", decimals, v);
    // Zeros are stripped only behind a decimal point; without this test 8700 would turn into 87.
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
  } else {
    s = printed("%.*g", sig, v);
  }
  return s;
}

double textwidth(std::string_view text, double size, bool bold) {
  // Advance widths of DejaVu Sans in ems, by kind of character; bold is about a tenth wider.
  double em = 0.0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = std::max<std::size_t>(1, xmlcharlength(text, i));
    if (c >= 0x80)
      em += 0.7;
    else if (std::string_view("il.,:;'|!()[] ").find(static_cast<char>(c)) != std::string::npos)
      em += 0.34;
    else if (c == 'W')
      em += 1.0;
    else if (c == 'M' || c == 'm')
      em += 0.95;
    else if (c == 'w')
      em += 0.82;
    else if (c >= 'A' && c <= 'Z')
      em += 0.74;
    else if (c >= '0' && c <= '9')
      em += 0.64;
    else
      em += 0.6;
    i += n;
  }
  // For example, "10" at size 12 is 2 × 0.64 × 12 = 15.36 pixels wide, or about 16.9 in bold.
  return em * size * (bold ? 1.1 : 1.0);
}

Document::Document(int width, int height, std::string_view title)
    : width_(width), height_(height), title_(title) {}

// Completes an element whose start tag the caller has left open, so it must be the last thing a
// shape method does. Stroke width and opacity are written only where they have an effect.
void Document::shapestyle(const Style& s) {
  body_ += " fill=\"" + escapetext(s.fill) + "\" stroke=\"" + escapetext(s.stroke) + "\"";
  if (s.stroke != "none") body_ += " stroke-width=\"" + coord(s.strokewidth) + "\"";
  if (!s.dash.empty()) body_ += " stroke-dasharray=\"" + escapetext(s.dash) + "\"";
  if (s.opacity < 1.0) body_ += " opacity=\"" + coord(s.opacity) + "\"";
  body_ += "/>\n";
}

void Document::line(double x1, double y1, double x2, double y2, const Style& style) {
  body_ += "<line x1=\"" + coord(x1) + "\" y1=\"" + coord(y1) + "\" x2=\"" + coord(x2) +
           "\" y2=\"" + coord(y2) + "\"";
  shapestyle(style);
}

void Document::polyline(const std::vector<Point>& points, const Style& style) {
  if (points.empty()) return;
  body_ += "<polyline points=\"";
  for (std::size_t i = 0; i < points.size(); ++i)
    body_ += (i ? " " : "") + coord(points[i].x) + "," + coord(points[i].y);
  body_ += "\"";
  shapestyle(style);
}

void Document::polygon(const std::vector<Point>& points, const Style& style) {
  if (points.empty()) return;
  body_ += "<polygon points=\"";
  for (std::size_t i = 0; i < points.size(); ++i)
    body_ += (i ? " " : "") + coord(points[i].x) + "," + coord(points[i].y);
  body_ += "\"";
  shapestyle(style);
}

void Document::rect(double x, double y, double w, double h, const Style& style) {
  // A negative width or height is an error in SVG, so it is drawn as 0.
  body_ += "<rect x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" width=\"" +
           coord(std::max(0.0, w)) + "\" height=\"" + coord(std::max(0.0, h)) + "\"";
  shapestyle(style);
}

void Document::circle(double cx, double cy, double r, const Style& style) {
  body_ += "<circle cx=\"" + coord(cx) + "\" cy=\"" + coord(cy) + "\" r=\"" + coord(r) + "\"";
  shapestyle(style);
}

void Document::marker(Marker shape, double x, double y, double r, const Style& style) {
  switch (shape) {
    case Marker::circle:
      circle(x, y, r, style);
      return;
    case Marker::ring: {
      // Works on a copy and moves the fill colour to the outline, so one Style can serve filled
      // and hollow markers alike.
      Style ring = style;
      ring.stroke = style.fill == "none" ? style.stroke : style.fill;
      ring.fill = "none";
      circle(x, y, r, ring);
      return;
    }
    case Marker::square:
      rect(x - 0.85 * r, y - 0.85 * r, 1.7 * r, 1.7 * r, style);
      return;
    case Marker::triangleup:
      polygon({{x, y - 1.2 * r}, {x + 1.05 * r, y + 0.7 * r}, {x - 1.05 * r, y + 0.7 * r}}, style);
      return;
    case Marker::triangledown:
      polygon({{x, y + 1.2 * r}, {x + 1.05 * r, y - 0.7 * r}, {x - 1.05 * r, y - 0.7 * r}}, style);
      return;
    case Marker::diamond:
      polygon({{x, y - 1.2 * r}, {x + 1.2 * r, y}, {x, y + 1.2 * r}, {x - 1.2 * r, y}}, style);
      return;
    case Marker::cross: {
      // Lines show no fill, so the cross takes its colour from the fill when there is one, as the
      // ring does.
      Style cross = style;
      cross.stroke = style.fill == "none" ? style.stroke : style.fill;
      cross.fill = "none";
      line(x - r, y - r, x + r, y + r, cross);
      line(x - r, y + r, x + r, y - r, cross);
      return;
    }
  }
}

void Document::arrow(double x1, double y1, double x2, double y2, const std::string& colour,
                     double width) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Two equal ends give no direction and would divide by zero; written this way round, the test
  // also stops NaN.
  if (!(length > 0)) return;
  const double ux = dx / length, uy = dy / length;
  // The head grows with the line: width 2 gives a head 14 long and 7 to each side.
  const double head = 4.0 * width + 6.0, half = 2.0 * width + 3.0;
  // The shaft ends at the base of the head, so that a thick line does not blunt the tip.
  const double bx = x2 - ux * head, by = y2 - uy * head;
  line(x1, y1, bx, by, {colour, width, "none", "", 1.0});
  // (-uy, ux) is the unit direction turned by a right angle; it sets the two base corners either
  // side of the shaft.
  polygon({{x2, y2}, {bx - uy * half, by + ux * half}, {bx + uy * half, by - ux * half}},
          {"none", 1.0, colour, "", 1.0});
}

void Document::text(double x, double y, std::string_view content, const TextStyle& s) {
  body_ += "<text x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" font-size=\"" + coord(s.size) +
           "\" fill=\"" + escapetext(s.fill) + "\"";
  if (s.anchor != Anchor::start)
    body_ += std::string(" text-anchor=\"") + anchorname(s.anchor) + "\"";
  if (s.bold) body_ += " font-weight=\"bold\"";
  if (s.italic) body_ += " font-style=\"italic\"";
  // Rotates about the text's own position; without the x and y arguments SVG would turn it about
  // the origin.
  if (s.rotate != 0.0)
    body_ += " transform=\"rotate(" + coord(s.rotate) + " " + coord(x) + " " + coord(y) + ")\"";
  body_ += ">" + escapetext(content) + "</text>\n";
}

void Document::beginclip(double x, double y, double w, double h) {
  // The counter makes each id unique within the document, as the url(#...) reference requires.
  const std::string id = "clip" + std::to_string(++clips_);
  defs_ += "<clipPath id=\"" + id + "\"><rect x=\"" + coord(x) + "\" y=\"" + coord(y) +
           "\" width=\"" + coord(w) + "\" height=\"" + coord(h) + "\"/></clipPath>\n";
  body_ += "<g clip-path=\"url(#" + id + ")\">\n";
}

void Document::endclip() {
  body_ += "</g>\n";
}

std::string Document::str() const {
  const std::string w = std::to_string(width_), h = std::to_string(height_);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "\" height=\"" +
         h + "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n";
  out += "<title>" + escapetext(title_) + "</title>\n";
  if (!defs_.empty()) out += "<defs>\n" + defs_ + "</defs>\n";
  // The white background comes before the body, so everything drawn lies on top of it.
  out += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
  out += body_;
  out += "</svg>\n";
  return out;
}

double Axis::map(double v) const {
  double a = lo, b = hi;
  if (log) {
    v = std::log10(v), a = std::log10(lo), b = std::log10(hi);
  }
  // An axis without extent maps to the middle of its pixel range instead of dividing by zero.
  if (!(b != a)) return (plo + phi) / 2;
  return plo + (v - a) / (b - a) * (phi - plo);
}

// Takes lo as the smaller value. To run an axis backwards, swap plo and phi, not lo and hi.
bool Axis::contains(double v) const {
  // A hair of slack, so that a value computed to lie on an end counts as inside.
  if (log) return v > 0 && v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9);
  const double slack = 1e-9 * std::fabs(hi - lo);
  return v >= lo - slack && v <= hi + slack;
}

std::vector<Tick> ticks(const Axis& axis, int target) {
  std::vector<Tick> out;
  const double lo = std::min(axis.lo, axis.hi), hi = std::max(axis.lo, axis.hi);
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return out;
  if (!axis.log) {
    const double step = linearstep(hi - lo, target);
    // The number of the first step inside the range: lo 3 with step 2 gives 2, so the ticks start
    // at 4.
    const double first = std::ceil(lo / step - 1e-9);
    for (int i = 0; i < 1000; ++i) {
      // Multiplied afresh each time, so rounding errors do not add up along the axis.
      const double v = (first + i) * step;
      if (v > hi + step * 1e-9) break;
      // The tick keeps the unscaled value, which map needs; only the label is divided. With
      // labelscale 1000, a tick at 5000 reads "5".
      out.push_back({v, linearlabel(v / axis.labelscale, step / axis.labelscale)});
    }
    return out;
  }
  if (!(lo > 0)) return out;
  // The whole decades around the range: 3 to 500 gives 0 and 3. Ticks of the outer decades that
  // fall outside the range are skipped below.
  const int dlo = static_cast<int>(std::floor(std::log10(lo) + 1e-9));
  const int dhi = static_cast<int>(std::ceil(std::log10(hi) - 1e-9));
  const int decades = std::max(1, dhi - dlo);
  // Thins the labels on long axes: 12 decades with target 5 gives 16 / 5 = 3, so every third
  // decade is labelled.
  const int every = std::max(1, (decades + target - 1) / std::max(1, target));
  for (int k = dlo; k <= dhi && out.size() < 2000; ++k) {
    // In C++ a negative exponent leaves a negative remainder, hence the second step: -4 with every
    // = 3 goes from -1 to 2.
    const bool labelled = ((k % every) + every) % every == 0;  // 1 is always among them
    for (int m = 1; m <= 9; ++m) {
      if (m > 1 && decades > target) break;  // minor ticks only where decades are wide
      const double v = m * pow10(k);
      if (v < lo * (1 - 1e-9) || v > hi * (1 + 1e-9)) continue;
      const bool label = m == 1 ? labelled : decades <= 2 && (m == 2 || m == 5);
      out.push_back({v, label ? loglabel(m, k) : std::string()});
    }
  }
  return out;
}

void niceextend(double& lo, double& hi, int target) {
  // A single value gets 5 percent of its size on each side, so 4 becomes 3.8 to 4.2; zero becomes
  // -0.5 to 0.5.
  if (!(hi > lo)) {
    const double pad = lo != 0 ? std::fabs(lo) * 0.05 : 0.5;
    lo -= pad, hi += pad;
  }
  const double step = linearstep(hi - lo, target);
  // Rounds outwards: 0.3 to 9.7 with target 5 has step 2 and becomes 0 to 10. The 1e-9 stops an
  // end that already lies on a step from moving out by another one.
  lo = std::floor(lo / step + 1e-9) * step;
  hi = std::ceil(hi / step - 1e-9) * step;
}

void decadeextend(double& lo, double& hi) {
  lo = pow10(static_cast<int>(std::floor(std::log10(lo) + 1e-9)));
  hi = pow10(static_cast<int>(std::ceil(std::log10(hi) - 1e-9)));
  // Happens when both ends are the same power of ten; the range then gets one full decade.
  if (!(hi > lo)) hi = lo * 10;
}

void drawgrid(Document& doc, const Frame& f) {
  const Style grid{"#e4e4e4", 1.0, "none", "", 1.0};
  const Style minorgrid{"#f0f0f0", 1.0, "none", "", 1.0};
  // Uses the same axis and tick count as drawaxes, which keeps grid lines and labels together;
  // change both or neither. Ticks without a label get the paler line.
  for (const Tick& t : ticks(f.x, f.xticks)) {
    const double x = f.x.map(t.value);
    doc.line(x, f.top, x, f.bottom, t.label.empty() ? minorgrid : grid);
  }
  for (const Tick& t : ticks(f.y, f.yticks)) {
    const double y = f.y.map(t.value);
    doc.line(f.left, y, f.right, y, t.label.empty() ? minorgrid : grid);
  }
}

void drawaxes(Document& doc, const Frame& f) {
  const Style tick{"#444444", 1.0, "none", "", 1.0};
  TextStyle label;
  label.size = 12;
  label.fill = "#333333";
  label.anchor = Anchor::middle;
  for (const Tick& t : ticks(f.x, f.xticks)) {
    const double x = f.x.map(t.value);
    doc.line(x, f.bottom, x, f.bottom + (t.label.empty() ? 3 : 6), tick);
    if (!t.label.empty()) doc.text(x, f.bottom + 20, t.label, label);
  }
  label.anchor = Anchor::end;
  // The widest y label is measured while drawing, because the position of the y title depends on
  // it.
  double widest = 0.0;
  for (const Tick& t : ticks(f.y, f.yticks)) {
    const double y = f.y.map(t.value);
    doc.line(f.left - (t.label.empty() ? 3 : 6), y, f.left, y, tick);
    if (!t.label.empty()) {
      // The label ends 3 pixels short of a long tick, and the 4 pixels down roughly centre
      // 12-pixel text on it.
      doc.text(f.left - 9, y + 4, t.label, label);
      widest = std::max(widest, textwidth(t.label, label.size));
    }
  }
  // Drawn without a fill, so whatever is already in the plot area stays visible.
  doc.rect(f.left, f.top, f.right - f.left, f.bottom - f.top, {"#444444", 1.0, "none", "", 1.0});

  TextStyle title;
  title.size = 13;
  title.anchor = Anchor::middle;
  doc.text((f.left + f.right) / 2, f.bottom + 42, f.xtitle, title);
  title.rotate = -90;
  // Clears the labels: left 80 and a widest label of 30 give x = 29. The minimum of 16 keeps the
  // title on the page when labels are wide.
  const double x = std::max(16.0, f.left - 9 - widest - 12);
  doc.text(x, (f.top + f.bottom) / 2, f.ytitle, title);
}

void drawframe(Document& doc, const Frame& f) {
  // The grid goes first so that the axes and labels lie over it.
  drawgrid(doc, f);
  drawaxes(doc, f);
}

}  // namespace marivolt::svg
