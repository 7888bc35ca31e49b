// The depth scan as a picture: Lnuc/Lobserved against distance for the twenty steps, the line
// ratio = 1, the ZAMS distance, the nominal distance and the classification of each step, as a
// self-contained SVG document. A scan without a model (luminosity limit, undefined values) gives
// a picture that says so.
#pragma once

#include <string>

#include "marivolt/scan.hpp"
#include "marivolt/uncertainty.hpp"

namespace marivolt {

inline constexpr int kScanPlotWidth = 800;
inline constexpr int kScanPlotHeight = 520;

// With `errors`, the 16-84 % bands of the drawn distance (grey) and of the ZAMS distance
// (green) are shaded under the steps, and a note gives both intervals.
std::string scanplotsvg(const ScanResult& result, const Zams& zams,
                        const Uncertainty* errors = nullptr);

}  // namespace marivolt
