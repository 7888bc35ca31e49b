// Text for a terminal's 80 columns: a paragraph broken at spaces after a lead, the following
// lines indented as far as the text starts.
#pragma once

#include <string>
#include <string_view>

namespace marivolt {

// `text` after `lead`, broken at spaces into lines of at most `width` columns (a word longer
// than a line stands alone), with a final line end; the following lines are indented by
// `indent` columns, or as far as the text starts. kKeptSpace joins two words that stay on one
// line ("mass_msun (Msun)"); it is written as a space.
inline constexpr char kKeptSpace = '\x01';
std::string wrappedtext(std::string lead, std::string_view text, std::size_t width,
                        std::size_t indent = std::string::npos);

}  // namespace marivolt
