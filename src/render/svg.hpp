// A small SVG 1.1 writer for the program's plots: shapes, markers, text and axes with linear or
// log10 ticks in a fixed viewBox, with no external resources. Every text is escaped for XML and
// cleaned of what XML cannot hold, so a star name can never break the document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marivolt::svg {

// Text for XML character data and attribute values: & < > " ' escaped, bytes that are not
// UTF-8 and control characters XML 1.0 forbids replaced by U+FFFD.
std::string escapetext(std::string_view text);
// At most `maxchars` characters (not bytes) of UTF-8 text, with "..." when cut.
std::string clipchars(std::string_view text, std::size_t maxchars);
// A coordinate: two decimals, "0" for anything not finite.
std::string coord(double v);
// A value for people with `sig` significant digits, trailing zeros dropped: 7.79, 0.0123,
// 8700, 1.58e-05.
std::string formatvalue(double v, int sig);

// "10⁻⁵": a power of ten as people write it.
std::string powerten(int k);

struct Point {
  double x = 0.0, y = 0.0;
};

struct Style {
  std::string stroke = "none";
  double strokewidth = 1.0;
  std::string fill = "none";
  std::string dash;  // stroke-dasharray, empty for a solid line
  double opacity = 1.0;
};

enum class Anchor { start, middle, end };

struct TextStyle {
  double size = 12.0;
  Anchor anchor = Anchor::start;
  std::string fill = "#222222";
  bool bold = false;
  bool italic = false;
  double rotate = 0.0;  // degrees about the anchor point
};

enum class Marker { circle, square, triangleup, triangledown, diamond, cross, ring };

// An approximate width of a text line in the plots' sans-serif face, for layout.
double textwidth(std::string_view text, double size, bool bold = false);

class Document {
 public:
  Document(int width, int height, std::string_view title);
  int width() const { return width_; }
  int height() const { return height_; }
  // For a picture that grows with what it holds: the height written out by str().
  void setheight(int height) { height_ = height; }

  void line(double x1, double y1, double x2, double y2, const Style& style);
  void polyline(const std::vector<Point>& points, const Style& style);
  void polygon(const std::vector<Point>& points, const Style& style);
  void rect(double x, double y, double w, double h, const Style& style);
  void circle(double cx, double cy, double r, const Style& style);
  void marker(Marker shape, double x, double y, double size, const Style& style);
  // A line from (x1, y1) to (x2, y2) with a filled head at (x2, y2).
  void arrow(double x1, double y1, double x2, double y2, const std::string& colour, double width);
  void text(double x, double y, std::string_view content, const TextStyle& style);
  // Shapes drawn until endclip() are clipped to the rectangle.
  void beginclip(double x, double y, double w, double h);
  void endclip();

  // The whole document.
  std::string str() const;

 private:
  void shapestyle(const Style& style);
  int width_, height_;
  std::string title_;
  std::string defs_, body_;
  int clips_ = 0;
};

// A value range mapped onto a pixel range; a log axis maps log10 of the value. lo maps to plo,
// hi to phi (either way round, so an axis can run right to left or bottom to top).
struct Axis {
  double lo = 0.0, hi = 1.0;
  double plo = 0.0, phi = 1.0;
  bool log = false;
  double labelscale = 1.0;  // linear tick labels show value / labelscale
  double map(double v) const;
  bool contains(double v) const;  // between lo and hi, ends included
};

struct Tick {
  double value = 0.0;
  std::string label;  // empty for a minor tick
};

// Ticks at 1, 2 or 5 times a power of ten (linear), or at powers of ten with 2 and 5 between
// them when the axis spans few decades (log), about `target` labelled ones.
std::vector<Tick> ticks(const Axis& axis, int target);
// A linear range widened to whole tick steps around [lo, hi] (a point widens to a span).
void niceextend(double& lo, double& hi, int target);
// A log range widened to the powers of ten around [lo, hi] (both positive).
void decadeextend(double& lo, double& hi);

// The frame of a plot area, the ticks, their labels and a grid, and the axis titles.
struct Frame {
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;  // the plot area, pixels
  Axis x, y;
  std::string xtitle, ytitle;
  int xticks = 7, yticks = 6;
};
void drawframe(Document& doc, const Frame& frame);
// The two halves of drawframe, for plots that draw areas between the grid and the axes.
void drawgrid(Document& doc, const Frame& frame);
void drawaxes(Document& doc, const Frame& frame);

}  // namespace marivolt::svg
