/*
 * Builds the error answer of the web interface from a plain problem text or a FieldError, then
 * writes it as one line of JSON under "error".
 */
#include "web/api_error.hpp"

#include <nlohmann/json.hpp>

namespace marivolt::web {

ApiError apierror(unsigned status, std::string problem) {
  ApiError e;
  e.status = status;
  // Copied before the move below empties problem.
  e.message = problem;
  e.problem = std::move(problem);
  return e;
}

ApiError apierror(const FieldError& error, unsigned status) {
  ApiError e;
  e.status = status;
  e.field = error.field;
  // An empty value stays unset, so apierrorjson writes null instead of "".
  if (!error.value.empty()) e.value = error.value;
  e.problem = error.problem;
  e.message = error.message();
  return e;
}

std::string apierrorjson(const ApiError& error) {
  nlohmann::ordered_json inner;
  inner["field"] = error.field ? nlohmann::ordered_json(*error.field) : nullptr;
  inner["value"] = error.value ? nlohmann::ordered_json(*error.value) : nullptr;
  inner["problem"] = error.problem;
  inner["message"] = error.message;
  nlohmann::ordered_json body;
  body["error"] = std::move(inner);
  // Text from a request may be any bytes: replaced, not refused, where it is not UTF-8.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace marivolt::web
