// The SVG writer and the two plots, checked as a user meets them: parsed by a real XML parser,
// rendered by a real SVG renderer, and read for the labels that carry the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "marivolt/scan.hpp"
#include "render/draws_plot.hpp"
#include "render/hr_plot.hpp"
#include "render/scan_plot.hpp"
#include "render/svg.hpp"
#include "support/svg_render.hpp"

namespace marivolt {
namespace {

using test::rendersvg;
using test::SvgRender;

const std::string kBlue = "#0072B2", kOrange = "#B06A00";
const std::string kHostile = "<&\"'>";

// Sirius as the scan sees it, with its twenty steps from 9.135 ly in to 8.3085 ly and a ratio
// given by `ratio` at each distance.
ScanResult sirius(const std::function<double(double)>& ratio, std::string name = "Sirius") {
  ScanResult r;
  r.star.name = std::move(name);
  r.star.distance_ly = 8.7;
  r.star.range_percent = 5.0;
  r.star.type.letter = 'A';
  r.star.type.subtype = 1.0;
  r.star.luminosity_class = LuminosityClass::dwarf;
  r.star.teff_k = 10265.0;
  r.star.chemistry.x = 0.75, r.star.chemistry.y = 0.23, r.star.chemistry.z = 0.02;
  for (int j = 0; j < kScanSteps; ++j) {
    Step s;
    s.index = j;
    s.distance_ly = 8.7 * 1.05 - j * 0.0435;
    s.nuclear_ratio = ratio(s.distance_ly);
    s.model.luminosity_lsun = 22.0;
    r.steps.push_back(s);
  }
  return r;
}

// Ratios of Sirius with the Schwarzschild chemistry: 0.31 at the far end to 0.62 near.
double siriusratio(double d) {
  return 0.3128 + (9.135 - d) / (9.135 - 8.3085) * (0.6166 - 0.3128);
}

Zams zamsat(double d, ZamsSide side) {
  Zams z;
  z.kind = ZamsKind::crossing;
  z.side = side;
  z.distance_ly = d;
  z.bracket_near_ly = z.bracket_far_ly = d;
  return z;
}

// Everything every plot must be: XML with no outside resources, drawn by the renderer at its
// size, not blank.
void expectsound(const SvgRender& s, int width, int height) {
  EXPECT_TRUE(s.xml) << s.xmlerror;
  EXPECT_EQ(s.root, "{http://www.w3.org/2000/svg}svg");
  EXPECT_EQ(s.viewbox, "0 0 " + std::to_string(width) + " " + std::to_string(height));
  EXPECT_TRUE(s.external.empty()) << s.external.front();
  EXPECT_EQ(s.rsvgstatus, 0) << s.rsvgerror;
  EXPECT_TRUE(s.rsvgerror.empty()) << s.rsvgerror;
  EXPECT_TRUE(s.png);
  EXPECT_EQ(s.width, width);
  EXPECT_EQ(s.height, height);
  // Frame, grid, labels and title alone cover a few percent of the picture.
  EXPECT_GT(s.nonwhite, width * height / 50) << "nearly blank";
}

TEST(SvgText, EscapesMarkupAndReplacesWhatXmlCannotHold) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"<&\"'>", "&lt;&amp;&quot;&apos;&gt;"},
      {"Sirius A", "Sirius A"},
      {"\xCE\xB1 Cen \xC3\xA9", "\xCE\xB1 Cen \xC3\xA9"},  // alpha, e-acute kept
      {"a\x01"
       "b\x1F",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},  // control characters
      {std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      {"tab\there\nnl", "tab\there\nnl"},
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // not UTF-8
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short at the end
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFE
  };
  for (const Case& c : cases) EXPECT_EQ(svg::escapetext(c.in), c.out) << c.in;
  EXPECT_EQ(svg::clipchars("\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6", 5),
            "\xCE\xB1\xCE\xB2...");
  EXPECT_EQ(svg::clipchars("short", 5), "short");
}

TEST(SvgText, ValuesForPeople) {
  struct Case {
    double v;
    int sig;
    const char* text;
  };
  const Case cases[] = {
      {7.7912, 3, "7.79"},      {8.7, 4, "8.7"},     {8700, 3, "8700"}, {0.012345, 3, "0.0123"},
      {1.58e-5, 3, "1.58e-05"}, {10265, 5, "10265"}, {-2.5, 3, "-2.5"}, {0, 3, "0"},
      {2e7, 3, "2e+07"}};
  for (const Case& c : cases) EXPECT_EQ(svg::formatvalue(c.v, c.sig), c.text) << c.v;
}

std::vector<std::string> labels(const svg::Axis& axis, int target) {
  std::vector<std::string> out;
  for (const svg::Tick& t : svg::ticks(axis, target))
    if (!t.label.empty()) out.push_back(t.label);
  return out;
}

TEST(SvgAxis, LinearTicksAtRoundSteps) {
  using V = std::vector<std::string>;
  EXPECT_EQ(labels({8.2, 9.2, 0, 1, false}, 7), (V{"8.2", "8.4", "8.6", "8.8", "9.0", "9.2"}));
  EXPECT_EQ(labels({-5, 4, 0, 1, false}, 9),
            (V{"-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4"}));
  EXPECT_EQ(labels({0, 1.2, 0, 1, false}, 6), (V{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2"}));
  // Distances of the Sun at 1 AU, and of a star a trillion light-years off.
  EXPECT_EQ(labels({1.50e-5, 1.66e-5, 0, 1, false}, 4).front(), "1.5e-05");
  EXPECT_EQ(labels({9.6e11, 1.04e12, 0, 1, false}, 4).front(), "9.6e+11");
  double lo = 8.2665, hi = 9.135;
  svg::niceextend(lo, hi, 7);
  EXPECT_DOUBLE_EQ(lo, 8.2);
  EXPECT_DOUBLE_EQ(hi, 9.2);
  lo = hi = 5.0;  // a single value still gets a span
  svg::niceextend(lo, hi, 7);
  EXPECT_LT(lo, 5.0);
  EXPECT_GT(hi, 5.0);
}

TEST(SvgAxis, LogTicksAtPowersOfTen) {
  using V = std::vector<std::string>;
  EXPECT_EQ(labels({0.01, 100, 0, 1, true}, 6), (V{"0.01", "0.1", "1", "10", "100"}));
  EXPECT_EQ(labels({0.1, 10, 0, 1, true}, 6), (V{"0.1", "0.2", "0.5", "1", "2", "5", "10"}));
  // Many decades: every third one labelled, 1 among them, far ones written as powers.
  EXPECT_EQ(labels({1e-8, 1e8, 0, 1, true}, 6),
            (V{"10\u207B\u2076", "0.001", "1", "1000", "10\u2076"}));
  const svg::Axis a{0.01, 100, 400, 100, true};
  EXPECT_DOUBLE_EQ(a.map(1.0), 250.0);
  EXPECT_DOUBLE_EQ(a.map(0.01), 400.0);
}

TEST(SvgDocument, NothingNotFiniteReachesACoordinate) {
  svg::Document doc(100, 50, "t");
  doc.line(NAN, INFINITY, -INFINITY, 1.0 / 3.0, {"#000", 1, "none", "", 1});
  const std::string s = doc.str();
  EXPECT_EQ(s.find("nan"), std::string::npos);
  EXPECT_EQ(s.find("inf"), std::string::npos);
  EXPECT_NE(s.find("y2=\"0.33\""), std::string::npos);
}

TEST(ScanPlot, NegAgeScanWithZamsNearerThanTheRange) {
  const ScanResult r = sirius(siriusratio);
  const SvgRender s = rendersvg(scanplotsvg(r, zamsat(7.7912, ZamsSide::nearer)), {kBlue, kOrange});
  expectsound(s, kScanPlotWidth, kScanPlotHeight);
  EXPECT_TRUE(s.hastext("ZAMS at 7.79 ly")) << s.alltext();
  EXPECT_TRUE(s.hastext("Sirius")) << s.alltext();
  EXPECT_TRUE(s.hastext("A1 V")) << s.alltext();
  EXPECT_TRUE(s.hastext("distance (light-years)"));
  EXPECT_TRUE(s.hastext("Lnuc / Lobserved"));
  EXPECT_TRUE(s.hastext("nominal 8.7 ly")) << s.alltext();
  EXPECT_TRUE(s.hastext("ratio = 1")) << s.alltext();
  for (const char* tick : {"8.4", "8.6", "9.0", "0.4", "0.6", "0.8", "1.0"})
    EXPECT_TRUE(s.hastext(tick)) << tick << " missing from\n" << s.alltext();
  // Twenty orange steps, nothing blue, and a legend of what is drawn.
  EXPECT_GT(s.colours.at(kOrange), 200);
  EXPECT_EQ(s.colours.at(kBlue), 0);
  EXPECT_TRUE(s.hastext("NegAge"));
  EXPECT_FALSE(s.hastext("PosAge"));
}

TEST(ScanPlot, ZamsPlacement) {
  struct Case {
    const char* what;
    Zams zams;
    std::string label;
  };
  Zams jump = zamsat(8.5, ZamsSide::in);
  jump.kind = ZamsKind::jump;
  const Case cases[] = {
      {"in range", zamsat(8.4517, ZamsSide::in), "ZAMS 8.45 ly"},
      {"farther", zamsat(12.3, ZamsSide::farther), "ZAMS at 12.3 ly"},
      {"nearer", zamsat(0.0123, ZamsSide::nearer), "ZAMS at 0.0123 ly"},
      {"jump", jump, "ZAMS 8.5 ly (the ratio jumps across 1)"},
  };
  // PosAge near, NegAge far: the curve crosses 1 near 8.45 ly.
  const ScanResult r = sirius([](double d) { return 1.0 + (8.45 - d) * 0.8; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SvgRender s = rendersvg(scanplotsvg(r, c.zams), {kBlue, kOrange});
    expectsound(s, kScanPlotWidth, kScanPlotHeight);
    EXPECT_TRUE(s.hastext(c.label)) << s.alltext();
    EXPECT_GT(s.colours.at(kBlue), 100);
    EXPECT_GT(s.colours.at(kOrange), 100);
  }
}

TEST(ScanPlot, NoZamsDistanceGivesTheEnginesNote) {
  const ScanResult r = sirius(siriusratio);
  for (ZamsKind kind : {ZamsKind::none, ZamsKind::limit}) {
    Zams z;
    z.kind = kind;
    z.searched_near_ly = 0.0087, z.searched_far_ly = 8700;
    const SvgRender s = rendersvg(scanplotsvg(r, z), {});
    expectsound(s, kScanPlotWidth, kScanPlotHeight);
    EXPECT_TRUE(s.hastext(zams_note(z))) << s.alltext();
    EXPECT_FALSE(s.hastext("ZAMS at")) << s.alltext();
  }
}

TEST(ScanPlot, LogRatioAxisWhenRatiosSpanMoreThanTenfold) {
  const Zams z = zamsat(8.7, ZamsSide::in);
  // 0.01 at the far end to about 100 near: a straight line on a log axis.
  const ScanResult wide = sirius([](double d) { return std::exp((8.7 - d) / 0.4348 * 4.6); });
  const SvgRender s = rendersvg(scanplotsvg(wide, z), {kBlue, kOrange});
  expectsound(s, kScanPlotWidth, kScanPlotHeight);
  EXPECT_TRUE(s.hastext("log scale")) << s.alltext();
  for (const char* tick : {"0.01", "0.1", "1", "10", "100"}) EXPECT_TRUE(s.hastext(tick)) << tick;

  const ScanResult narrow = sirius(siriusratio);
  EXPECT_FALSE(rendersvg(scanplotsvg(narrow, z), {}).hastext("log scale"));
}

TEST(ScanPlot, RatioOneOutsideANarrowRangeIsPointedAt) {
  // 1000 to 1100: taking in ratio = 1 would flatten the curve.
  const ScanResult r = sirius([](double d) { return 1000 + (9.135 - d) * 120; });
  const SvgRender s = rendersvg(scanplotsvg(r, zamsat(0.5, ZamsSide::nearer)), {kBlue});
  expectsound(s, kScanPlotWidth, kScanPlotHeight);
  EXPECT_TRUE(s.hastext("ratio = 1 lies below this range")) << s.alltext();
  EXPECT_TRUE(s.hastext("1000")) << s.alltext();
}

TEST(ScanPlot, VeryNearAndFarStarsGetAScaledDistanceAxis) {
  struct Case {
    double factor;
    const char *title, *tick, *zams;
  };
  const Case cases[] = {
      {1.818e-6, "distance (10\u207B\u2075 light-years)", "1.55", "ZAMS at 1.42e-05 ly"},
      {1e6, "distance (10\u2076 light-years)", "8.6", "ZAMS at 7.79e+06 ly"},
  };
  for (const Case& c : cases) {
    ScanResult r = sirius(siriusratio);
    r.star.distance_ly *= c.factor;
    for (Step& s : r.steps) s.distance_ly *= c.factor;
    const SvgRender s = rendersvg(scanplotsvg(r, zamsat(7.79 * c.factor, ZamsSide::nearer)), {});
    expectsound(s, kScanPlotWidth, kScanPlotHeight);
    EXPECT_TRUE(s.hastext(c.title)) << s.alltext();
    EXPECT_TRUE(s.hastext(c.zams)) << s.alltext();
    EXPECT_NE(std::find(s.texts.begin(), s.texts.end(), c.tick), s.texts.end()) << s.alltext();
  }
}

TEST(ScanPlot, ClassifiedStepsAreMarkedAndExplained) {
  ScanResult r = sirius(siriusratio);
  r.steps[2].flags.white_dwarf = true;
  r.steps[5].flags.red_white_dwarf = r.steps[5].flags.red_dwarf = true;
  r.steps[9].flags.red_giant = true;
  const SvgRender s =
      rendersvg(scanplotsvg(r, zamsat(7.79, ZamsSide::nearer)), {"#D55E00", "#CC79A7"});
  expectsound(s, kScanPlotWidth, kScanPlotHeight);
  for (const char* label : {"white dwarf", "red dwarf", "red giant"})
    EXPECT_TRUE(s.hastext(label)) << label;
  EXPECT_GT(s.colours.at("#D55E00"), 20);
  EXPECT_GT(s.colours.at("#CC79A7"), 20);
  // Unflagged scans say nothing of classes they do not have.
  const SvgRender plain =
      rendersvg(scanplotsvg(sirius(siriusratio), zamsat(7.79, ZamsSide::nearer)), {});
  EXPECT_FALSE(plain.hastext("white dwarf"));
}

TEST(ScanPlot, ScansWithoutAModelSaySoInThePicture) {
  ScanResult limit = sirius(siriusratio);
  limit.steps.resize(1);
  limit.steps[0].status = StepStatus::luminosity_limit;
  limit.steps[0].model.luminosity_lsun = 3.2e8;
  limit.end = ScanEnd::luminosity_limit;
  Zams z;
  z.kind = ZamsKind::limit;
  SvgRender s = rendersvg(scanplotsvg(limit, z), {});
  expectsound(s, kScanPlotWidth, kScanPlotHeight);
  EXPECT_TRUE(s.hastext("luminosity limit")) << s.alltext();
  EXPECT_TRUE(s.hastext("3.2e+08")) << s.alltext();

  ScanResult undefined = sirius([](double) { return NAN; });
  for (Step& step : undefined.steps) step.status = StepStatus::model_undefined;
  s = rendersvg(scanplotsvg(undefined, Zams{}), {});
  expectsound(s, kScanPlotWidth, kScanPlotHeight);
  EXPECT_TRUE(s.hastext("undefined")) << s.alltext();

  // Some steps undefined: the rest drawn, the gap explained.
  ScanResult some = sirius(siriusratio);
  some.steps[3].status = StepStatus::model_undefined;
  some.steps[3].nuclear_ratio = INFINITY;
  s = rendersvg(scanplotsvg(some, zamsat(7.79, ZamsSide::nearer)), {kOrange});
  expectsound(s, kScanPlotWidth, kScanPlotHeight);
  EXPECT_TRUE(s.hastext("1 step(s) not drawn")) << s.alltext();
}

TEST(ScanPlot, HostileNamesStayText) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {kHostile, kHostile},
      {"]]><!-- \x01\xFF &amp; <svg>", "]]><!-- \xEF\xBF\xBD\xEF\xBF\xBD &amp; <svg>"},
      {std::string(49, 'W'), std::string(49, 'W')},
  };
  for (const Case& c : cases) {
    const SvgRender s =
        rendersvg(scanplotsvg(sirius(siriusratio, c.name), zamsat(7.79, ZamsSide::nearer)), {});
    expectsound(s, kScanPlotWidth, kScanPlotHeight);
    EXPECT_TRUE(s.hastext(c.shown + " \u2014 A1 V")) << s.alltext();
    EXPECT_NE(s.title.find(c.shown), std::string::npos) << s.title;
  }
}

HrRow okrow(std::string name, double teff, double l, double ratio) {
  return {std::move(name), "ok", teff, l, ratio, ratio < 1 ? "NegAge" : "PosAge"};
}

std::vector<HrRow> catalogue() {
  return {
      okrow("Sun", 5770, 1.0, 1.7),
      okrow("Sirius", 10265, 22.9, 0.45),
      okrow("Procyon", 6530, 6.9, 2.1),
      okrow("Altair", 8000, 10.6, 0.8),
      okrow("Sirius B", 25000, 0.026, 0.001),
      okrow("40 Eri B", 16500, 0.013, 1e-4),
      okrow("Barnard's Star", 3130, 0.0035, 3.0),
      okrow("Proxima Cen", 3050, 0.00005, 5.0),
      okrow("Aldebaran", 3900, 400, 0.2),
      okrow("Arcturus", 4290, 170, 0.3),
      okrow("Rigel", 12100, 120000, 0.05),
      okrow("Vega", 9600, 40, 1.2),
      {"Broken", "error", {}, {}, {}, ""},
      {"Too bright", "luminosity_limit", 30000, {}, {}, ""},
      {"Absurd", "model_undefined", 1e300, {}, {}, ""},
  };
}

// Every <text> of a picture: its font size, where it is anchored and how wide it is drawn.
struct PlacedText {
  double size, x, width;
  std::string anchor, text;
};
std::vector<PlacedText> placedtexts(const std::string& svg) {
  static const std::regex text(
      R"re(<text x="([-0-9.]+)" y="[-0-9.]+" font-size="([0-9.]+)"([^>]*)>([^<]*)</text>)re");
  static const std::regex anchor(R"re(text-anchor="(\w+)")re");
  std::vector<PlacedText> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    const bool bold = m.str(0).find("font-weight=\"bold\"") != std::string::npos;
    const double size = std::stod(m.str(2));
    const std::string attributes = m.str(3);
    std::smatch a;
    out.push_back({size, std::stod(m.str(1)), svg::textwidth(m.str(4), size, bold),
                   std::regex_search(attributes, a, anchor) ? a.str(1) : "start", m.str(4)});
  }
  return out;
}

// The narrow pictures are for a phone, shown at about their own width (360): no text smaller
// than 12 units, and every line inside the picture rather than shrunk or cut off at its edge.
TEST(NarrowPictures, TextStaysLargeAndInside) {
  ScanResult classified = sirius(siriusratio);
  classified.steps[2].flags.white_dwarf = true;
  classified.steps[5].flags.red_dwarf = true;
  classified.steps[9].flags.red_giant = true;
  ScanResult limit = sirius(siriusratio);
  limit.steps.resize(1);
  limit.steps[0].status = StepStatus::luminosity_limit;
  limit.steps[0].model.luminosity_lsun = 3.2e8;
  limit.end = ScanEnd::luminosity_limit;
  Zams limitzams;
  limitzams.kind = ZamsKind::limit;
  struct Case {
    const char* what;
    ScanResult scan;
    Zams zams;
  };
  const Case cases[] = {
      {"classified", classified, zamsat(7.79, ZamsSide::nearer)},
      {"zams inside", sirius(siriusratio), zamsat(8.5, ZamsSide::nearer)},
      {"long name", sirius(siriusratio, std::string(49, 'W')), zamsat(7.79, ZamsSide::nearer)},
      {"luminosity limit", limit, limitzams},
  };
  for (const Case& c : cases) {
    std::vector<ScanPlotMark> marks;
    const std::string svg = scanplotsvg(c.scan, c.zams, nullptr, ScanPlotLayout::narrow, &marks);
    const SvgRender s = rendersvg(svg, {});
    EXPECT_TRUE(s.xml) << c.what << ": " << s.xmlerror;
    EXPECT_EQ(s.rsvgstatus, 0) << c.what << ": " << s.rsvgerror;
    EXPECT_EQ(s.width, kScanPlotNarrowWidth) << c.what;
    const std::vector<PlacedText> texts = placedtexts(svg);
    ASSERT_EQ(texts.size(), s.texts.size()) << c.what;
    for (const PlacedText& t : texts) {
      EXPECT_GE(t.size, 12.0) << c.what << ": " << t.text;
      const double x0 = t.anchor == "middle" ? t.x - t.width / 2
                        : t.anchor == "end"  ? t.x - t.width
                                             : t.x;
      if (t.text.find("Lnuc / Lobserved") == 0) continue;  // the y title, turned upright
      EXPECT_GE(x0, 0.0) << c.what << ": " << t.text;
      EXPECT_LE(x0 + t.width, kScanPlotNarrowWidth + 0.5) << c.what << ": " << t.text;
    }
    // The same words as the wide picture's (its lines wrapped, the name's end cut).
    if (c.scan.steps.size() > 1) {
      EXPECT_TRUE(s.hastext("ZAMS")) << s.alltext();
      EXPECT_EQ(marks.size(), c.scan.steps.size()) << c.what;
      for (const ScanPlotMark& m : marks) {
        EXPECT_GT(m.x, 0.0);
        EXPECT_LT(m.x, kScanPlotNarrowWidth);
      }
    } else {
      EXPECT_TRUE(s.hastext("luminosity limit")) << s.alltext();
      EXPECT_TRUE(marks.empty());
    }
  }
  // The wide picture's marks sit where its points (PosAge circles here) are drawn.
  std::vector<ScanPlotMark> wide;
  const auto above = [](double d) { return 1.0 + d / 10.0; };
  const std::string widesvg = scanplotsvg(sirius(above), zamsat(7.79, ZamsSide::nearer), nullptr,
                                          ScanPlotLayout::wide, &wide);
  ASSERT_EQ(wide.size(), 20u);
  for (const ScanPlotMark& m : wide) {
    char at[64];
    std::snprintf(at, sizeof at, "cx=\"%.2f\" cy=\"%.2f\"", m.x, m.y);
    EXPECT_NE(widesvg.find(at), std::string::npos) << at;
  }

  // The histograms of the draws likewise.
  std::vector<Draw> draws(200);
  for (std::size_t i = 0; i < draws.size(); ++i) {
    draws[i].status = DrawStatus::ok;
    draws[i].distance_ly = 8.0 + 0.01 * static_cast<double>(i);
    draws[i].zams_distance_ly = 7.5 + 0.005 * static_cast<double>(i);
    draws[i].luminosity_lsun = 20.0 + 0.05 * static_cast<double>(i);
  }
  const std::string histograms = drawsplotsvg(draws, std::string(40, 'W'), DrawsPlotLayout::narrow);
  EXPECT_EQ(rendersvg(histograms, {}).width, kDrawsPlotNarrowWidth);
  for (const PlacedText& t : placedtexts(histograms)) {
    EXPECT_GE(t.size, 12.0) << t.text;
    if (t.text == "draws") continue;  // the y title, turned upright
    const double x0 = t.anchor == "middle" ? t.x - t.width / 2
                      : t.anchor == "end"  ? t.x - t.width
                                           : t.x;
    EXPECT_GE(x0, 0.0) << t.text;
    EXPECT_LE(x0 + t.width, kDrawsPlotNarrowWidth + 0.5) << t.text;
  }
}

TEST(HrPlot, CatalogueDiagram) {
  HrDiagram hr("data/stars.csv");
  for (const HrRow& row : catalogue()) hr.add(row);
  EXPECT_EQ(hr.rows(), 15u);
  EXPECT_EQ(hr.plottable(), 12u);
  const SvgRender s = rendersvg(hr.svg(), {kBlue, kOrange});
  expectsound(s, kHrPlotWidth, kHrPlotHeight);
  for (const char* name : {"Sun", "Sirius B", "Barnard's Star", "Rigel", "Vega"})
    EXPECT_TRUE(s.hastext(name)) << name;
  EXPECT_FALSE(s.hastext("Broken"));
  for (const char* label : {"white dwarfs", "red giants", "dwarfs", "PosAge: 5", "NegAge: 7",
                            "3 not plotted", "1 error", "1 luminosity limit", "1 model undefined",
                            "log\u2081\u2080 Teff", "log\u2081\u2080 L / Lsun", "data/stars.csv"})
    EXPECT_TRUE(s.hastext(label)) << label << " missing from\n" << s.alltext();
  EXPECT_FALSE(s.hastext("Sample"));
  EXPECT_GT(s.colours.at(kBlue), 150);
  EXPECT_GT(s.colours.at(kOrange), 150);
}

TEST(HrPlot, NamesOnlyWhenFewStars) {
  for (int n : {40, 41}) {
    HrDiagram hr;
    for (int i = 0; i < n; ++i)
      hr.add(okrow("S" + std::to_string(i), 4000 + 300 * i, 0.01 * (i + 1), 1.5));
    const SvgRender s = rendersvg(hr.svg(), {});
    expectsound(s, kHrPlotWidth, kHrPlotHeight);
    EXPECT_EQ(s.hastext("S17"), n <= 40) << n;
  }
}

TEST(HrPlot, HostileNamesAndEmptyCatalogues) {
  HrDiagram hr(kHostile);
  hr.add(okrow(kHostile, 5770, 1, 1.7));
  hr.add(okrow(std::string("x\x02\xC3"), 6000, 2, 0.5));
  SvgRender s = rendersvg(hr.svg(), {});
  expectsound(s, kHrPlotWidth, kHrPlotHeight);
  EXPECT_EQ(std::count(s.texts.begin(), s.texts.end(), kHostile), 1) << s.alltext();
  EXPECT_NE(s.title.find(kHostile), std::string::npos);

  HrDiagram empty;
  s = rendersvg(empty.svg(), {});
  expectsound(s, kHrPlotWidth, kHrPlotHeight);
  EXPECT_TRUE(s.hastext("No rows")) << s.alltext();

  HrDiagram failed;
  failed.add({"a", "error", {}, {}, {}, ""});
  s = rendersvg(failed.svg(), {});
  EXPECT_TRUE(s.hastext("No row could be plotted")) << s.alltext();
}

TEST(HrPlot, LargeCataloguesShowADeterministicSample) {
  // Luminosity grows with the row number, so the sample's spread shows whether late rows
  // get their chance.
  const auto feed = [](HrDiagram& hr) {
    for (int i = 0; i < 12000; ++i)
      hr.add(okrow("R" + std::to_string(i), 3000 + (i % 97) * 200, std::exp(i / 1500.0 - 4),
                   i % 3 ? 0.5 : 2.0));
  };
  HrDiagram a, b;
  feed(a), feed(b);
  EXPECT_EQ(a.plottable(), 12000u);
  EXPECT_EQ(a.drawn(), kHrMaxPoints);
  const std::string svg = a.svg();
  EXPECT_EQ(svg, b.svg());
  int late = 0, early = 0;
  for (const auto& p : a.points()) {
    if (p.logl > (11000 / 1500.0 - 4) / std::log(10)) ++late;
    if (p.logl < (1000 / 1500.0 - 4) / std::log(10)) ++early;
  }
  // About 1000/12000 of the sample each: far from 0 (first rows kept) or all.
  EXPECT_GT(late, 250);
  EXPECT_GT(early, 250);
  const SvgRender s = rendersvg(svg, {kBlue, kOrange});
  expectsound(s, kHrPlotWidth, kHrPlotHeight);
  EXPECT_TRUE(s.hastext("Sample shown")) << s.alltext();
  EXPECT_TRUE(s.hastext("5,000 of 12,000")) << s.alltext();
  EXPECT_TRUE(s.hastext("PosAge: 4,000")) << s.alltext();
  EXPECT_FALSE(s.hastext("R17"));
}

}  // namespace
}  // namespace marivolt
