// The page's files, compiled into the program (generated from src/web/page/).
#pragma once

#include <string_view>

namespace marivolt::web {

std::string_view index_html();
std::string_view app_js();
std::string_view style_css();

}  // namespace marivolt::web
