#include "render/field_table.hpp"

#include <cmath>
#include <cstdint>

#include "marivolt/fields.hpp"
#include "marivolt/scan.hpp"
#include "render/text_wrap.hpp"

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

}  // namespace

std::string boundstext(const FieldBounds& b) {
  std::string out;
  if (b.min && b.max && b.min_inclusive && b.max_inclusive) {
    out = " from " + field_number_text(*b.min) + " to " + field_number_text(*b.max);
  } else {
    if (b.min) out += std::string(b.min_inclusive ? " >= " : " > ") + field_number_text(*b.min);
    if (b.min && b.max) out += " and";
    if (b.max) out += std::string(b.max_inclusive ? " <= " : " < ") + field_number_text(*b.max);
  }
  if (b.whole) out += ", whole";
  return out;
}

namespace {

std::string_view rulekindname(FieldRuleKind kind) {
  switch (kind) {
    case FieldRuleKind::required:
      return "required";
    case FieldRuleKind::exactly_one:
      return "exactly_one";
    case FieldRuleKind::goes_with:
      return "goes_with";
    case FieldRuleKind::preset_or_all:
      return "preset_or_all";
    case FieldRuleKind::needs_error:
      return "needs_error";
    case FieldRuleKind::paired:
      break;
  }
  return "paired";
}

// The rule's text with its fields by name.
std::string ruletext(const FieldRule& rule) {
  return field_rule_text(rule.text, FieldRuleBreach{.rule = &rule}, "", named);
}

}  // namespace

nlohmann::ordered_json fieldrulesjson() {
  nlohmann::ordered_json rules = nlohmann::ordered_json::object();
  for (const FieldRule& rule : field_rules()) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["kind"] = rulekindname(rule.kind);
    o["fields"] = nlohmann::ordered_json::array();
    for (const Field* f : detail::rule_fields(rule)) o["fields"].push_back(f->name);
    if (rule.kind == FieldRuleKind::paired) {
      // Each error with the fields it is the error of (one of them given), in their unit.
      o["pairs"] = nlohmann::ordered_json::object();
      for (const Field* f : detail::rule_fields(rule)) {
        nlohmann::ordered_json of = nlohmann::ordered_json::array();
        for (std::string_view name : f->error_of) of.push_back(name);
        o["pairs"][std::string(f->name)] = std::move(of);
      }
    }
    o["text"] = ruletext(rule);
    rules[std::string(rule.name)] = std::move(o);
  }
  return rules;
}

std::string fieldrulestext() {
  constexpr std::size_t kIndent = 16, kWidth = 80;
  std::string out =
      "The rules between the star's input fields, checked in this order by 'marivolt\n"
      "scan', 'marivolt batch', the Python module and the web page:\n\n";
  for (const FieldRule& rule : field_rules()) {
    std::string name = "  " + std::string(rule.name);
    name.resize(std::max(kIndent, name.size() + 2), ' ');
    std::string text = ruletext(rule);
    if (rule.kind == FieldRuleKind::paired) {
      text += ":";
      for (const Field* f : detail::rule_fields(rule)) {
        text += " " + std::string(f->name) + " with";
        for (std::size_t i = 0; i < f->error_of.size(); ++i)
          text += (i == 0 ? " " : " or ") + std::string(f->error_of[i]);
        text += ";";
      }
      text.back() = '.';
    }
    out += wrappedtext(std::move(name), text, kWidth);
  }
  out += "\n'marivolt fields --rules --format json' gives the same rules as JSON.\n";
  return out;
}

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
    } else if (f.kind == FieldKind::number) {
      // null for an open end, which includes nothing.
      const FieldBounds& b = f.bounds;
      allowed = nlohmann::ordered_json::object();
      allowed["min"] = b.min ? jsonvalue(*b.min) : nlohmann::ordered_json();
      allowed["max"] = b.max ? jsonvalue(*b.max) : nlohmann::ordered_json();
      allowed["min_inclusive"] = b.min.has_value() && b.min_inclusive;
      allowed["max_inclusive"] = b.max.has_value() && b.max_inclusive;
    }
    o["allowed"] = std::move(allowed);
    o["aliases"] = nlohmann::ordered_json::array();
    for (std::string_view a : f.aliases) o["aliases"].push_back(a);
    o["help"] = field_text(f.help, f.group, named);
    o["group"] = field_group_name(f.group);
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
  for (FieldGroup group : field_groups()) {
    out += "\n";
    out += field_group_name(group);
    const std::string rule = field_text(field_group_rule(group), group, named);
    if (!rule.empty()) out += " (" + rule + ")";
    out += "\n";
    for (const Field& f : fields()) {
      if (f.group != group) continue;
      std::string facts(kindname(f.kind));
      if (!f.choices.empty()) {
        facts += " of";
        for (std::size_t i = 0; i < f.choices.size(); ++i)
          facts += (i == 0 ? " " : ", ") + field_value_text(f.choices[i]);
      } else {
        facts += boundstext(f.bounds);
      }
      if (!f.unit.empty()) facts += "; unit " + std::string(f.unit);
      if (f.default_value) facts += "; default " + field_value_text(*f.default_value);
      if (!f.aliases.empty()) {
        facts += "; catalogue aliases";
        for (std::size_t i = 0; i < f.aliases.size(); ++i)
          facts += (i == 0 ? " " : ", ") + std::string(f.aliases[i]);
      }
      std::string name = "  " + std::string(f.name);
      name.resize(std::max(kIndent, name.size() + 2), ' ');
      out += wrappedtext(std::move(name), facts, kWidth);
      out += wrappedtext(std::string(kIndent, ' '), field_text(f.help, f.group, named), kWidth);
    }
  }
  out +=
      "\n'marivolt fields --format json' gives the same table as JSON, 'marivolt fields\n"
      "--rules' the rules between fields.\n";
  return out;
}

nlohmann::ordered_json warningkindsjson() {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ScanWarningKind& k : scan_warning_kinds())
    list.push_back(nlohmann::ordered_json{{"code", k.code}, {"meaning", k.meaning}});
  return list;
}

std::string warningkindstext() {
  std::string out =
      "The validity warnings of a scan: results the model gives but cannot vouch for.\n"
      "'marivolt scan' says them on standard error and in its JSON's \"warnings\";\n"
      "'marivolt batch' in its warnings column, the codes joined by ';'. In this order,\n"
      "each at most once:\n\n";
  for (const ScanWarningKind& k : scan_warning_kinds()) {
    out += "  " + std::string(k.code) + "\n";
    out += wrappedtext(std::string(4, ' '), k.meaning, 80);
  }
  out += "\n'marivolt fields --warnings --format json' gives the same list as JSON.\n";
  return out;
}

}  // namespace marivolt
