#include "rows/batch_row_text.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "marivolt/star.hpp"

namespace marivolt {

namespace {

using Json = nlohmann::ordered_json;

std::string dump(const Json& j) {
  // Cells pass through as they came, and a catalogue need not be UTF-8: replace what JSON
  // cannot hold rather than fail the row.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string csvheader(const BatchLayout& layout) {
  std::string line;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    if (i > 0) line += ',';
    line += csvfield(layout.columns[i]);
  }
  line += '\n';
  return line;
}

std::string batchrowtext(const BatchLayout& layout, const BatchRow& row, BatchFormat format) {
  if (format == BatchFormat::csv) {
    std::string line;
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      if (i > 0) line += ',';
      const OutputValue& v = row.values[i];
      if (const auto* d = std::get_if<double>(&v)) {
        if (std::isfinite(*d)) line += shortest(*d);
      } else if (const auto* b = std::get_if<bool>(&v)) {
        line += *b ? "true" : "false";
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        line += csvfield(*s);
      } else if (const auto* k = std::get_if<std::int64_t>(&v)) {
        line += std::to_string(*k);
      }
    }
    line += '\n';
    return line;
  }
  Json j = Json::object();
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    Json& cell = j[layout.columns[i]];
    std::visit(
        [&cell](const auto& v) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) cell = v;
        },
        row.values[i]);
  }
  return dump(j) + '\n';
}

std::string jsonroundtrip(const std::string& text) {
  return Json::parse(dump(Json(text))).get<std::string>();
}

}  // namespace marivolt
