#include "cli/catalogue_help.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "io/joined.hpp"
#include "marivolt/fields.hpp"
#include "render/text_wrap.hpp"

namespace marivolt {

namespace {

using FieldList = std::vector<const Field*>;

bool has(const FieldList& list, const Field* field) {
  return std::find(list.begin(), list.end(), field) != list.end();
}

// The rule of `kind` that lists `field` first (goes_with: the field that needs the other).
const FieldRule* rulefor(const Field& field, FieldRuleKind kind) {
  for (const FieldRule& rule : field_rules()) {
    if (rule.kind != kind) continue;
    const FieldList members = detail::rule_fields(rule);
    if (kind == FieldRuleKind::goes_with ? !members.empty() && members[0] == &field
                                         : has(members, &field))
      return &rule;
  }
  return nullptr;
}

// The field that `field` goes with (gmag: bp_rp; class: type), or nullptr.
const Field* partnerof(const Field& field) {
  const FieldRule* rule = rulefor(field, FieldRuleKind::goes_with);
  return rule == nullptr ? nullptr : detail::rule_fields(*rule)[1];
}

std::string named(const Field& f) {
  return std::string(f.name);
}

// A field's values in words: a choice's ("I, II, ... (default V)"), its aliases.
std::string choicewords(const Field& f) {
  std::vector<std::string> words;
  for (const FieldValue& v : f.choices) words.push_back(field_value_text(v));
  std::string out = joined(words, ", ");
  if (f.default_value) out += " (default " + field_value_text(*f.default_value) + ")";
  return out;
}

std::string aliaswords(const Field& f) {
  std::vector<std::string> words(f.aliases.begin(), f.aliases.end());
  return words.empty() ? "" : "also " + joined(words, ", ");
}

// The unit all the fields share, or empty.
std::string_view sharedunit(const FieldList& list) {
  std::string_view unit = list.front()->unit;
  for (const Field* f : list)
    if (f->unit != unit) return {};
  return unit;
}

// What a line tells of each of its fields beyond its name: its unit (where the name does
// not say it and the line has no one unit), a choice's values with its default and the
// aliases.
std::vector<std::string> fielddetails(const FieldList& list, bool oneunit) {
  std::vector<std::string> details;
  for (const Field* f : list) {
    std::vector<std::string> parts;
    if (!oneunit && !f->unit.empty() && f->unit != f->name && f->kind == FieldKind::number)
      parts.push_back("in " + std::string(f->unit));
    if (!f->choices.empty()) parts.push_back(choicewords(*f));
    if (!f->aliases.empty()) parts.push_back(aliaswords(*f));
    if (!parts.empty()) details.push_back(std::string(f->name) + " " + joined(parts, ", "));
  }
  return details;
}

// The fields of an exactly_one rule, each with what goes with it: "gmag, bp_rp" for a pair
// that needs each other, "type [class]" for a field another one needs.
CatalogueColumns exactlyoneline(const FieldRule& rule, FieldList& placed) {
  std::vector<std::string> ways;
  FieldList list;
  bool pairs = false;
  for (const Field* f : detail::rule_fields(rule)) {
    std::string way(f->name);
    list.push_back(f);
    if (const Field* partner = partnerof(*f)) {
      way += ", " + std::string(partner->name);
      list.push_back(partner);
      pairs = true;
    }
    for (const Field& g : fields())
      if (partnerof(g) == f && partnerof(*f) != &g) {
        way += " [" + std::string(g.name) + "]";
        list.push_back(&g);
        pairs = true;
      }
    ways.push_back(way);
  }
  placed.insert(placed.end(), list.begin(), list.end());
  const std::string_view unit = sharedunit(list);
  std::string text = "the " + std::string(rule.name) + ", " +
                     (pairs ? "one way per row" : "exactly one per row") +
                     (unit.empty() ? "" : ", in " + std::string(unit));
  for (const std::string& d : fielddetails(list, !unit.empty())) text += "; " + d;
  return {joined(ways, pairs ? " | " : ", "), text};
}

// A preset or all of the other fields: "chemistry | x, y, cno".
CatalogueColumns presetline(const FieldRule& rule, FieldList& placed) {
  const FieldList list = detail::rule_fields(rule);
  placed.insert(placed.end(), list.begin(), list.end());
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < list.size(); ++i) rest.emplace_back(list[i]->name);
  std::string text = "optional: " + std::string(list[0]->name) + " " + choicewords(*list[0]) +
                     ", or all of " + joined(rest, ", ") + ", not both";
  const FieldList others(list.begin() + 1, list.end());
  for (const std::string& d : fielddetails(others, false)) text += "; " + d;
  return {std::string(list[0]->name) + " | " + joined(rest, ", "), text};
}

// A field no rule ties to another: optional, its help, unit and aliases.
CatalogueColumns loneline(const Field& f, FieldList& placed) {
  placed.push_back(&f);
  const bool required = rulefor(f, FieldRuleKind::required) != nullptr;
  std::string text = required ? "required" : "optional";
  const std::string help = field_text(f.help, f.group, named);
  if (f.default_value && f.default_stands_alone && help.find("default") == std::string::npos)
    text += ", default " + field_value_text(*f.default_value);
  if (!f.unit.empty() && f.kind == FieldKind::number) text += ", in " + std::string(f.unit);
  text += ": " + help;
  if (!f.aliases.empty()) text += "; " + aliaswords(f);
  return {std::string(f.name), text};
}

// The measurement errors that are columns, in one line.
CatalogueColumns errorline(FieldList& placed) {
  std::vector<std::string> names, several;
  for (const Field& f : fields()) {
    if (f.error_of.empty() || !f.catalogue) continue;
    placed.push_back(&f);
    names.emplace_back(f.name);
    if (f.error_of.size() > 1) {
      std::vector<std::string> of(f.error_of.begin(), f.error_of.end());
      several.push_back(std::string(f.name) + " of " + joined(of, " or "));
    }
  }
  std::string text = "optional one-sigma errors of the fields they name, in their units" +
                     (several.empty() ? "" : " (" + joined(several, ", ") + ")") +
                     ": a row with any is drawn --samples times (seed --seed, keyed by the "
                     "row's index from 0)";
  std::vector<std::string> aliases;
  for (const Field* f : placed)
    if (!f->error_of.empty() && !f->aliases.empty())
      aliases.push_back(std::string(f->name) + " " + aliaswords(*f));
  for (const std::string& a : aliases) text += "; " + a;
  return {joined(names, ", "), text};
}

}  // namespace

std::vector<CatalogueColumns> cataloguecolumns() {
  std::vector<CatalogueColumns> lines;
  FieldList placed;
  for (FieldGroup group : field_groups()) {
    if (group == FieldGroup::errors) {
      lines.push_back(errorline(placed));
      continue;
    }
    for (const Field& f : fields()) {
      if (f.group != group || !f.catalogue || has(placed, &f)) continue;
      if (const FieldRule* one = rulefor(f, FieldRuleKind::exactly_one))
        lines.push_back(exactlyoneline(*one, placed));
      else if (const FieldRule* preset = rulefor(f, FieldRuleKind::preset_or_all))
        lines.push_back(presetline(*preset, placed));
      else
        lines.push_back(loneline(f, placed));
    }
  }
  return lines;
}

std::string cataloguecolumnlines(std::size_t indent, std::size_t width) {
  std::string out;
  for (const CatalogueColumns& line : cataloguecolumns()) {
    std::string lead = "  ";
    if (line.names.size() + 3 > indent) {
      out += wrappedtext("  ", line.names, width);
    } else {
      lead += line.names;
    }
    lead.resize(indent, ' ');
    out += wrappedtext(std::move(lead), line.text, width);
  }
  return out;
}

std::string twindistancenames() {
  std::vector<std::string> names;
  for (DistanceUnit unit : twin_units()) names.emplace_back(distance_field(unit).name);
  return joined(names, ", ");
}

}  // namespace marivolt
