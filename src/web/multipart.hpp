// The parts of a multipart/form-data body (a browser's file upload): each part's name, file
// name and content, found between the boundary lines. Only what a form sends is read; anything
// malformed is refused with a reason rather than guessed at.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marivolt::web {

struct FormPart {
  std::string name;
  std::optional<std::string> filename;
  std::string_view content;  // a view into the body
};

// `contenttype` is the request's whole Content-Type value (with its boundary parameter).
// The parts, or why the body cannot be read.
std::variant<std::vector<FormPart>, std::string> parsemultipart(std::string_view contenttype,
                                                                std::string_view body);

// The value of `parameter` in a header value such as `form-data; name="a"; filename="b.csv"`
// (quoted or bare, case-insensitive name); nullopt when absent or malformed.
std::optional<std::string> headerparameter(std::string_view value, std::string_view parameter);

}  // namespace marivolt::web
