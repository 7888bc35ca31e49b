// The star's input fields, each declared once: its name, kind, unit, default, allowed values,
// catalogue aliases, help and group. The command line's options and --help, the catalogue's
// columns, the Python keywords and the labels of refusals are all made from this table, so a
// new field is one entry here plus the lines of buildstar() that give it its meaning.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "marivolt/star.hpp"

namespace marivolt {

enum class FieldKind {
  number,  // one decimal number
  text,    // free text (a name, a spectral type)
  choice,  // one of `choices` (numbers or words)
};

// The groups of fields, in the order the options are shown. Distance: exactly one is given.
// Errors: the measurement errors and the draws that carry them (marivolt/uncertainty.hpp).
enum class FieldGroup { distance, star, temperature, chemistry, errors };

// A value in the table: a number or a word.
using FieldValue = std::variant<double, std::string_view>;

struct FieldRange {
  double min;
  double max;
};

struct Field {
  std::string_view name;  // the engine's name: FieldError::field, the catalogue column
  FieldKind kind = FieldKind::number;
  FieldGroup group = FieldGroup::star;
  std::string_view unit = {};                      // "ly", "mag", "K"; empty when none
  std::optional<FieldValue> default_value = {};    // none: required, or no default
  std::span<const FieldValue> choices = {};        // the allowed values of a choice
  std::optional<FieldRange> range = {};            // a number's closed interval, if it has one
  std::span<const std::string_view> aliases = {};  // other catalogue column names (lower case)
  std::string_view metavar = {};                   // the value in usage lines: LY, K, NAME
  std::string_view help = {};                      // one line; "{type}" names the field type
  // Whether the default holds whatever else is given. False where it only stands in when
  // the group's other fields are absent (class V without teff, clayton without x, y, cno):
  // giving such a default alongside them is refused.
  bool default_stands_alone = true;
  // Whether a catalogue column may give it. False for the settings of a whole run (the
  // number of draws and their seed): options and keywords only.
  bool catalogue = true;
  // Where the value goes in a request: a number, or a text.
  std::optional<double> StarRequest::*number = nullptr;
  std::optional<std::string> StarRequest::*text = nullptr;
  // A distance field's builder: its value in light-years, or the refusal.
  Result<double> (*lightyears)(double) = nullptr;
};

// Every field, in the order of the options in `marivolt scan --help`.
std::span<const Field> fields();
// The index of a field in fields(), or nullopt.
std::optional<std::size_t> fieldindex(std::string_view name);
const Field* findfield(std::string_view name);

// "distance", "star", "temperature", "chemistry", "errors".
std::string_view fieldgroupname(FieldGroup group);
// The group's heading ("Distance") and its rule ("exactly one of {fields}"; empty when it has
// none). In the rule, "{fields}" stands for the group's fields and "{x}" for the field x.
std::string_view fieldgrouptitle(FieldGroup group);
std::string_view fieldgrouprule(FieldGroup group);
// The groups in the order the options are shown.
std::span<const FieldGroup> fieldgroups();

// The names each front end gives a field.
std::string optionname(const Field& field);   // "--parallax-mas": "--" and "_" as "-"
std::string keywordname(const Field& field);  // Python: the name; "cls" for "class"
// The catalogue column a lower-case header cell names: a field's name or one of its
// aliases; nullopt for a column that passes through.
std::optional<std::size_t> fieldofcolumn(std::string_view lowercasename);

// A help text or group rule with each "{name}" replaced by label(field) and "{fields}" by
// the labels of `group`'s fields, joined by ", ".
template <typename Label>
std::string fieldtext(std::string_view text, FieldGroup group, Label label);

// A value as text: a number in its shortest form ("3", "1.5"), a word as it is.
std::string fieldvaluetext(const FieldValue& value);

// Puts a field's text into a request: a number field (or a choice of numbers) takes one whole
// decimal number and returns false for anything else, leaving the request as it was; a text
// field takes the text as it is.
bool setfield(StarRequest& request, const Field& field, std::string_view text);
// Why setfield() would refuse `text` for `field`, in the words every front end puts after the
// value (a scan option, a catalogue cell, a Python keyword): "is out of the range of
// numbers", "is not a number (...)", "contains a NUL byte". Empty when the text is taken.
std::string_view fieldrefusal(const Field& field, std::string_view text);
// Whether the request has the field.
bool hasfield(const StarRequest& request, const Field& field);

template <typename Label>
std::string fieldtext(std::string_view text, FieldGroup group, Label label) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view key = text.substr(open + 1, close - open - 1);
    if (key == "fields") {
      bool first = true;
      for (const Field& f : fields()) {
        if (f.group != group) continue;
        if (!first) out += ", ";
        out += label(f);
        first = false;
      }
    } else if (const Field* f = findfield(key)) {
      out += label(*f);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace marivolt
