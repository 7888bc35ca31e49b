// Numbers as the command line and the catalogues take them: the whole text is one finite
// decimal number ("8.7", "-1.42", "2.3e+01", "+5"), nothing before or after it. Text, "nan",
// "inf", trailing characters and values that overflow are refused. The dialogue keeps its own
// lenient reading (io/console).
#pragma once

#include <optional>
#include <string_view>

namespace marivolt {

std::optional<double> parsestrictnumber(std::string_view text);

}  // namespace marivolt
