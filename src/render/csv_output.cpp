#include "render/csv_output.hpp"

namespace marivolt {

std::string csvfield(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csvrow(const OutputRow& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csvfield(output_text(fields[i].second));
  }
  return line + "\n";
}

std::string scancsv(const ScanResult& result, bool all) {
  std::string out = "name";
  for (std::string_view column : step_columns(step_columns_of(result.star, all)))
    out += "," + csvfield(column);
  out += "\n";
  const std::string name = csvfield(result.star.name);
  for (const Step& step : result.steps)
    if (step.status != StepStatus::luminosity_limit)
      out += name + "," + csvrow(step_outputs(step, result.star, all));
  return out;
}

}  // namespace marivolt
