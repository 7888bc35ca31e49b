// The depth scan as a picture: Lnuc/Lobserved against distance for the twenty steps, the line
// ratio = 1, the ZAMS distance, the nominal distance and the classification of each step, as a
// self-contained SVG document. A scan without a model (luminosity limit, undefined values) gives
// a picture that says so.
#pragma once

#include <string>
#include <vector>

#include "marivolt/scan.hpp"
#include "marivolt/uncertainty.hpp"

namespace marivolt {

inline constexpr int kScanPlotWidth = 800;
inline constexpr int kScanPlotHeight = 520;
// The narrow picture is this wide and as high as what it holds.
inline constexpr int kScanPlotNarrowWidth = 360;

enum class ScanPlotLayout { wide, narrow };

// Where a step's point was drawn, in the picture's own units (its viewBox).
struct ScanPlotMark {
  int step = 0;
  double x = 0.0, y = 0.0;
};

// With `errors`, the 16-84 % bands of the drawn distance (grey) and of the ZAMS distance
// (green) are shaded under the steps, and a note gives both intervals. The narrow layout is
// for a phone's screen: fewer ticks, its lines wrapped rather than shrunk, no text under 12
// units. With `marks`, the place of each step drawn is added to it.
std::string scanplotsvg(const ScanResult& result, const Zams& zams,
                        const Uncertainty* errors = nullptr,
                        ScanPlotLayout layout = ScanPlotLayout::wide,
                        std::vector<ScanPlotMark>* marks = nullptr);

}  // namespace marivolt
