// Text with its control bytes (below 0x20, and DEL) written as \xNN, for a message that quotes
// what a user gave (an argument, a file name, a cell, a keyword): an escape sequence or a
// carriage return must not act on the terminal, and an exception's text must not end at a NUL.
#pragma once

#include <string>
#include <string_view>

namespace marivolt {

enum class Newlines { kept, escaped };

// Newlines kept: for a message whose own lines they end.
std::string escapedcontrols(std::string_view text, Newlines newlines = Newlines::kept);

}  // namespace marivolt
