// The draws of the error bars as a picture: histograms of the drawn distance and of the ZAMS
// distance on one distance axis (where the star lies against where it would reach the ZAMS),
// and of the luminosity. A self-contained SVG document.
#pragma once

#include <span>
#include <string>

#include "marivolt/uncertainty.hpp"

namespace marivolt {

std::string drawsplotsvg(std::span<const Draw> draws, const std::string& starname);

}  // namespace marivolt
