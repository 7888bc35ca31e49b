// The draws of the error bars as a picture: histograms of the drawn distance and of the ZAMS
// distance on one distance axis (where the star lies against where it would reach the ZAMS),
// and of the luminosity. A self-contained SVG document.
#pragma once

#include <span>
#include <string>

#include "marivolt/uncertainty.hpp"

namespace marivolt {

// The narrow picture (for a phone's width) is this wide: fewer ticks, its legend stacked.
inline constexpr int kDrawsPlotNarrowWidth = 360;
enum class DrawsPlotLayout { wide, narrow };

std::string drawsplotsvg(std::span<const Draw> draws, const std::string& starname,
                         DrawsPlotLayout layout = DrawsPlotLayout::wide);

}  // namespace marivolt
