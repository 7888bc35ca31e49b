// Case folding of names and keywords typed by users (option values, column names): ASCII
// letters only, so a name in any other script stays as it was.
#pragma once

#include <string>
#include <string_view>

namespace marivolt {

std::string asciilower(std::string_view text);
std::string asciiupper(std::string_view text);

}  // namespace marivolt
