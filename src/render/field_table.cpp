#include "render/field_table.hpp"

#include <cmath>
#include <cstdint>

#include "marivolt/fields.hpp"
#include "marivolt/scan.hpp"

namespace marivolt {

namespace {

std::string_view kindname(FieldKind kind) {
  switch (kind) {
    case FieldKind::number:
      return "number";
    case FieldKind::text:
      return "text";
    case FieldKind::choice:
      break;
  }
  return "choice";
}

nlohmann::ordered_json jsonvalue(const FieldValue& value) {
  if (const double* d = std::get_if<double>(&value)) {
    if (*d == std::trunc(*d) && std::fabs(*d) < 9007199254740992.0)
      return static_cast<std::int64_t>(*d);
    return *d;
  }
  return std::string(std::get<std::string_view>(value));
}

std::string named(const Field& f) {
  return std::string(f.name);
}

// `text` after `lead`, broken at spaces into lines of at most `width` columns, the following
// ones indented as far as the text starts.
std::string wrapped(std::string lead, std::string_view text, std::size_t width) {
  const std::size_t indent = lead.size();
  std::string out, line = std::move(lead);
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (!first && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = std::string(indent, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
    at = end + 1;
  }
  return out + line + "\n";
}

}  // namespace

nlohmann::ordered_json fieldsjson() {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Field& f : fields()) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["name"] = f.name;
    o["kind"] = kindname(f.kind);
    o["unit"] = f.unit.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(f.unit);
    o["default"] = f.default_value ? jsonvalue(*f.default_value) : nlohmann::ordered_json();
    nlohmann::ordered_json allowed;
    if (!f.choices.empty()) {
      allowed = nlohmann::ordered_json::array();
      for (const FieldValue& v : f.choices) allowed.push_back(jsonvalue(v));
    } else if (f.range) {
      allowed = {{"min", jsonvalue(f.range->min)}, {"max", jsonvalue(f.range->max)}};
    }
    o["allowed"] = std::move(allowed);
    o["aliases"] = nlohmann::ordered_json::array();
    for (std::string_view a : f.aliases) o["aliases"].push_back(a);
    o["help"] = fieldtext(f.help, f.group, named);
    o["group"] = fieldgroupname(f.group);
    list.push_back(std::move(o));
  }
  return list;
}

std::string fieldsjsontext() {
  return fieldsjson().dump(2) + "\n";
}

std::string fieldstext() {
  constexpr std::size_t kIndent = 16, kWidth = 80;
  std::string out =
      "The star's input fields: options of 'marivolt scan' (--NAME, with - for _),\n"
      "columns of a catalogue for 'marivolt batch' (NAME or an alias, in any case) and\n"
      "keywords of the Python module (NAME; cls for class).\n";
  for (FieldGroup group : fieldgroups()) {
    out += "\n";
    out += fieldgroupname(group);
    const std::string rule = fieldtext(fieldgrouprule(group), group, named);
    if (!rule.empty()) out += " (" + rule + ")";
    out += "\n";
    for (const Field& f : fields()) {
      if (f.group != group) continue;
      std::string facts(kindname(f.kind));
      if (!f.choices.empty()) {
        facts += " of";
        for (std::size_t i = 0; i < f.choices.size(); ++i)
          facts += (i == 0 ? " " : ", ") + fieldvaluetext(f.choices[i]);
      } else if (f.range) {
        facts += " from " + shortest(f.range->min) + " to " + shortest(f.range->max);
      }
      if (!f.unit.empty()) facts += "; unit " + std::string(f.unit);
      if (f.default_value) facts += "; default " + fieldvaluetext(*f.default_value);
      if (!f.aliases.empty()) {
        facts += "; catalogue aliases";
        for (std::size_t i = 0; i < f.aliases.size(); ++i)
          facts += (i == 0 ? " " : ", ") + std::string(f.aliases[i]);
      }
      std::string name = "  " + std::string(f.name);
      name.resize(std::max(kIndent, name.size() + 2), ' ');
      out += wrapped(std::move(name), facts, kWidth);
      out += wrapped(std::string(kIndent, ' '), fieldtext(f.help, f.group, named), kWidth);
    }
  }
  out += "\n'marivolt fields --format json' gives the same table as JSON.\n";
  return out;
}

nlohmann::ordered_json warningkindsjson() {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ScanWarningKind& k : scanwarningkinds())
    list.push_back(nlohmann::ordered_json{{"code", k.code}, {"meaning", k.meaning}});
  return list;
}

std::string warningkindstext() {
  std::string out =
      "The validity warnings of a scan: results the model gives but cannot vouch for.\n"
      "'marivolt scan' says them on standard error and in its JSON's \"warnings\";\n"
      "'marivolt batch' in its warnings column, the codes joined by ';'. In this order,\n"
      "each at most once:\n\n";
  for (const ScanWarningKind& k : scanwarningkinds()) {
    out += "  " + std::string(k.code) + "\n";
    out += wrapped(std::string(4, ' '), k.meaning, 80);
  }
  out += "\n'marivolt fields --warnings --format json' gives the same list as JSON.\n";
  return out;
}

}  // namespace marivolt
