// Numbers as the command line and the catalogues take them: the whole text is one finite
// decimal number ("8.7", "-1.42", "2.3e+01", "+5"), nothing before or after it. Text, "nan",
// "inf", trailing characters and values that overflow are refused. The dialogue keeps its own
// lenient reading (io/console).
#pragma once

#include <optional>
#include <string_view>

namespace marivolt {

std::optional<double> parsestrictnumber(std::string_view text);

// Why `text` is refused, in the words every front end uses after the value ("--vmag: 1e-400
// is out of the range of numbers", a catalogue cell, a Python keyword): "contains a NUL byte",
// "is out of the range of numbers" or "is not a number (one decimal number such as 8.7, -1.42
// or 2.3e+01)". Empty when parsestrictnumber() takes it.
std::string_view strictnumberproblem(std::string_view text);

}  // namespace marivolt
