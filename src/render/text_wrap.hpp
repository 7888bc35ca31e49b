// Text for a terminal's 80 columns: a paragraph broken at spaces after a lead, the following
// lines indented as far as the text starts.
#pragma once

#include <string>
#include <string_view>

namespace marivolt {

// `text` after `lead`, broken at spaces into lines of at most `width` columns (a word longer
// than a line stands alone), with a final line end.
std::string wrappedtext(std::string lead, std::string_view text, std::size_t width);

}  // namespace marivolt
