#include "cli/batch_settings.hpp"

#include <algorithm>

#include "io/joined.hpp"

namespace marivolt {

namespace {

constexpr const char* kFirstLine =
    "# marivolt batch: the settings its partial output was begun with (--resume checks them)";

std::string escaped(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::optional<std::string> unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\')
      out += '\\';
    else if (text[i] == 'n')
      out += '\n';
    else
      return std::nullopt;
  }
  return out;
}

// How a message names the setting of a key.
std::string optionof(const std::string& key) {
  if (key == "input") return "FILE";
  if (key == "version") return "the version";
  return "--" + key;
}

std::vector<std::string> valuesof(const RunSettings& s, const std::string& key) {
  std::vector<std::string> values;
  for (const auto& [k, v] : s.entries)
    if (k == key) values.push_back(v);
  return values;
}

// The values as a message lists them: "a, b", or "none".
std::string listed(const std::vector<std::string>& values) {
  const std::string out = joined(values, ", ");
  return out.empty() ? "none" : out;
}

}  // namespace

std::string settingstext(const RunSettings& settings) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const auto& [key, value] : settings.entries) text += key + " " + escaped(value) + "\n";
  return text;
}

std::optional<RunSettings> parsesettings(const std::string& text) {
  RunSettings settings;
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return std::nullopt;  // torn
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) return std::nullopt;
    const std::optional<std::string> value = unescaped(line.substr(space + 1));
    if (!value) return std::nullopt;
    settings.entries.emplace_back(line.substr(0, space), *value);
  }
  if (first) return std::nullopt;
  return settings;
}

std::string settingsdiffer(const RunSettings& then, const RunSettings& now,
                           const std::string& partial) {
  // The version first: another version may write other bytes for any setting.
  std::vector<std::string> keys = {"version"};
  for (const auto& [key, value] : now.entries)
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  for (const auto& [key, value] : then.entries)
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  const std::string advice = "; a --resume takes the settings the run began with";
  for (const std::string& key : keys) {
    const std::vector<std::string> a = valuesof(then, key), b = valuesof(now, key);
    if (a == b) continue;
    if (key == "version")
      return partial + " was begun by marivolt " + listed(a) + ", and this is marivolt " +
             listed(b) +
             ": it cannot be continued; remove it and start afresh, or finish it "
             "with the version that began it";
    if (key == "input")
      return "FILE: " + partial + " was begun with the input " + listed(a) +
             ", and this run reads " + listed(b) + advice;
    return optionof(key) + ": " + partial + " was begun with " + optionof(key) + " " + listed(a) +
           ", and this run has " + listed(b) + advice;
  }
  return {};
}

}  // namespace marivolt
