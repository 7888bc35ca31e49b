// A refusal as the web API answers it: an HTTP status and the JSON
// {"error": {"field", "value", "problem", "message"}}, the message worded with the field's name
// as its label ("vmag: abc is not a number ...").
#pragma once

#include <optional>
#include <string>

#include "marivolt/star.hpp"

namespace marivolt::web {

struct ApiError {
  unsigned status = 400;
  std::optional<std::string> field;  // null for a refusal that is not about one field
  std::optional<std::string> value;
  std::string problem;
  std::string message;
};

// A refusal about no field in particular: the message is the problem.
ApiError apierror(unsigned status, std::string problem);
// The engine's refusal, labelled with its field's name.
ApiError apierror(const FieldError& error, unsigned status = 400);
std::string apierrorjson(const ApiError& error);

}  // namespace marivolt::web
