// Pictures as files: the SVG the plot writers make, or the same picture rendered to PNG or PDF
// (librsvg draws it on a cairo surface), so that every format shows the same drawing.
#pragma once

#include <string>

namespace marivolt {

enum class PictureFormat { svg, png, pdf };

// A PNG is drawn at this many pixels per SVG pixel (192 dpi), sharp enough for a slide.
inline constexpr double kPngScale = 2.0;

// The picture in `format`: the SVG text itself, or its rendering. False with `error` set when
// librsvg cannot read the SVG or cairo cannot draw it.
bool renderpicture(const std::string& svg, PictureFormat format, std::string& out,
                   std::string& error);

}  // namespace marivolt
