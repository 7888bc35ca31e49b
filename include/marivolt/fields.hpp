// The star's input fields, each declared once: its name, kind, unit, default, allowed values
// and bounds, catalogue aliases, help, group and pairing, and the rules between fields. The
// command line's options and --help, the catalogue's columns, the Python keywords, the web
// form and the refusals are all made from this table, and the builders enforce it, so a new
// field is one entry here plus the lines of build_star() that give it its meaning.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// The numbers a number field takes: an interval whose ends are each closed, open or absent
// (nullopt: no bound on that side), optionally of whole numbers only. Every number is also
// finite. The builders refuse a value outside it on the field, with `problem` after the
// value, or words made from the bounds when `problem` is empty (field_bounds_problem()).
struct FieldBounds {
  std::optional<double> min = {};
  std::optional<double> max = {};
  bool min_inclusive = true;
  bool max_inclusive = true;
  bool whole = false;
  std::string_view problem = {};
};

struct Field {
  std::string_view name;  // the engine's name: FieldError::field, the catalogue column
  FieldKind kind = FieldKind::number;
  FieldGroup group = FieldGroup::star;
  std::string_view unit = {};                      // "ly", "mag", "K"; empty when none
  std::optional<FieldValue> default_value = {};    // none: required, or no default
  std::span<const FieldValue> choices = {};        // the allowed values of a choice
  FieldBounds bounds = {};                         // a number's allowed interval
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
  // A measurement error: the fields whose value it is the error of (one of them given), in
  // their unit. "ly" for ly_error; "teff", "type" for teff_error (a type gives a temperature).
  std::span<const std::string_view> error_of = {};
  // Where the value goes in a request: a number, or a text.
  std::optional<double> StarRequest::*number = nullptr;
  std::optional<std::string> StarRequest::*text = nullptr;
  // A distance field: its unit, the conversion to light-years and back (the builders' own,
  // refusing as they refuse), and the names of the twin output columns that give distances
  // in this unit ("distance_pc", "zams_distance_pc"; empty for light-years themselves).
  std::optional<DistanceUnit> distance_unit = {};
  Result<double> (*lightyears)(double) = nullptr;
  double (*from_lightyears)(double) = nullptr;
  std::string_view twin = {};
  std::string_view zams_twin = {};
  // For people: the unit's symbol in the outputs' meanings ("pc", "arcsec", "AU"), the
  // table's column heading ("parallax mas") and a value in it ("parallax {} mas", "{} pc").
  std::string_view symbol = {};
  std::string_view heading = {};
  std::string_view given_as = {};
  // The unit's name in astropy.units, for a Quantity given to Python ("lyr", "K").
  std::string_view astropy_unit = {};
  // Other spellings of the unit in catalogue files ("lyr", "parsec", "marcsec"), and the kind
  // of quantity it measures ("length", "angle"): a column's unit may move it to another field
  // of its group whose unit is of the same kind (a parallax in mas to parallax_mas).
  std::span<const std::string_view> unit_spellings = {};
  std::string_view dimension = {};
};

// The rules between fields, as data: each front end checks a request against them
// (check_field_rules()) and words a breach from the rule's texts.
enum class FieldRuleKind {
  required,       // fields[0] must be given
  exactly_one,    // exactly one of the fields
  goes_with,      // fields[0] only together with fields[1]
  preset_or_all,  // fields[0] (a preset, with its default) or all of the others, not both
  needs_error,    // each of the fields only with a measurement error (a field with error_of)
  paired,         // each measurement error only with a field it is the error of (error_of)
};
// The words of one way of breaking a rule. `problem` follows the value in the engine's
// FieldError (names as "{x}", see field_rule_text()); `option` is the command line's whole
// sentence, with options for the names.
struct FieldRuleWords {
  std::string_view problem = {};
  std::string_view option = {};
};
struct FieldRule {
  std::string_view name;  // "distance", "temperature", ...
  FieldRuleKind kind;
  std::span<const std::string_view> fields = {};
  // Instead of `fields`: every field of a group (the distances, whatever their units).
  std::optional<FieldGroup> group = {};
  std::string_view text;  // the rule in words: "exactly one of {fields}"
  // The FieldError's field when the breach is the rule's rather than one field's
  // ("distance"); empty: the field concerned (the first missing, or the first given).
  std::string_view label = {};
  FieldRuleWords missing = {};  // none given (exactly_one, required), some of "all" missing
  FieldRuleWords several = {};  // more than one (exactly_one), both (preset_or_all), without
                                // the other (goes_with), without an error (needs_error)
};

// A request that breaks a rule: which, how, and the fields concerned.
struct FieldRuleBreach {
  const FieldRule* rule = nullptr;
  bool missing = false;  // the rule's `missing` words, else `several`
  // The rule's fields given (in its order), the first of them the one the breach is on;
  // for `paired`, the error, then the field of the same exactly_one rule given instead.
  std::vector<const Field*> given = {};
  // The rule's fields missing; for `paired`, the fields the error is of.
  std::vector<const Field*> absent = {};
};

// The rules, in the order they are checked.
std::span<const FieldRule> field_rules();
// Whether a rule is about the measurement errors (needs_error, paired): build_star() leaves
// them to build_errors().
bool error_rule(const FieldRule& rule);
// Which rules to check: all, those of the star (build_star()) or those of the errors.
enum class FieldRules { all, star, errors };
// The first rule of `which` the request breaks, in the rules' order, or nullopt.
std::optional<FieldRuleBreach> check_field_rules(const StarRequest& request,
                                                 FieldRules which = FieldRules::all);
// A rule text (a rule's `text` or words) with "{fields}" as the rule's fields joined by
// ", ", "{given}" as the fields given joined by " and ", "{absent}" as those missing joined
// by " ", "{value}" as `value`, and "{name}" as label(field).
template <typename Label>
std::string field_rule_text(std::string_view text, const FieldRuleBreach& breach,
                            std::string_view value, Label label);
// The breach as the engine words it: a FieldError on the rule's label or the field.
FieldError field_rule_error(const FieldRuleBreach& breach, const StarRequest& request);
// The command line's sentence for the breach, with label(field) for the names and
// typed(field) for a value as it was typed.
template <typename Label, typename Typed>
std::string field_rule_option_text(const FieldRuleBreach& breach, Label label, Typed typed);
// The words of an error field's breach: "needs the distance ly, but the distance is given as
// pc"; with option labels, "goes with --pc, but the distance is given with --ly".
template <typename Label>
std::string field_error_pair_text(const FieldRuleBreach& breach, bool option, Label label);

// The refusal of a number outside a field's bounds, or nullopt when it is inside.
std::optional<std::string> field_bounds_problem(const Field& field, double value);
// The words of that refusal, made from the bounds: "is not a positive number", "is not a
// whole number from 10 to 1000000", "is outside 0 to 1", "is not a number >= 0".
std::string field_bounds_words(const Field& field);
// Whether `value` is inside a field's bounds.
bool in_field_bounds(const FieldBounds& bounds, double value);
// A number field's value from the request, refused on the field when outside its bounds.
Result<double> bounded_field(const StarRequest& request, const Field& field);

// The distance fields by unit, and the unit of a distance field.
const Field& distance_field(DistanceUnit unit);
// Every distance field, in the table's order.
std::vector<const Field*> distance_fields();
// The unit of the table that `spelling` names (a unit itself or one of its spellings), or
// nullopt. The kind of quantity of a field's unit: its own, or its value's for an error.
std::optional<std::string_view> field_unit_named(std::string_view spelling);
std::string_view field_dimension(const Field& field);
// The units of the distance fields with twin columns (all but light-years), in that order.
std::vector<DistanceUnit> twin_units();

// Every field, in the order of the options in `marivolt scan --help`.
std::span<const Field> fields();
// The index of a field in fields(), or nullopt.
std::optional<std::size_t> field_index(std::string_view name);
const Field* find_field(std::string_view name);

// "distance", "star", "temperature", "chemistry", "errors".
std::string_view field_group_name(FieldGroup group);
// The group's heading ("Distance") and its rule ("exactly one of {fields}"; empty when it has
// none). In the rule, "{fields}" stands for the group's fields and "{x}" for the field x.
std::string_view field_group_title(FieldGroup group);
std::string_view field_group_rule(FieldGroup group);
// The groups in the order the options are shown.
std::span<const FieldGroup> field_groups();

// The names each front end gives a field.
std::string option_name(const Field& field);   // "--parallax-mas": "--" and "_" as "-"
std::string keyword_name(const Field& field);  // Python: the name; "cls" for "class"
// The catalogue column a lower-case header cell names: a field's name or one of its
// aliases; nullopt for a column that passes through.
std::optional<std::size_t> field_of_column(std::string_view lowercasename);

// A help text or group rule with each "{name}" replaced by label(field) and "{fields}" by
// the labels of `group`'s fields, joined by ", ".
template <typename Label>
std::string field_text(std::string_view text, FieldGroup group, Label label);

// A bound as text: a whole number in digits ("1000000", "9007199254740992"), any other in
// its shortest form.
std::string field_number_text(double value);
// A value as text: a number in its shortest form ("3", "1.5"), a word as it is.
std::string field_value_text(const FieldValue& value);

// Puts a field's text into a request: a number field (or a choice of numbers) takes one whole
// decimal number and returns false for anything else, leaving the request as it was; a text
// field takes the text as it is.
bool set_field(StarRequest& request, const Field& field, std::string_view text);
// Why set_field() would refuse `text` for `field`, in the words every front end puts after the
// value (a scan option, a catalogue cell, a Python keyword): "is out of the range of
// numbers", "is not a number (...)", "contains a NUL byte", and a whole number typed beyond
// the field's maximum that a double would round into it. Empty when the text is taken.
std::string field_refusal(const Field& field, std::string_view text);
// Whether the request has the field.
bool has_field(const StarRequest& request, const Field& field);

template <typename Label>
std::string field_text(std::string_view text, FieldGroup group, Label label) {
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
    } else if (const Field* f = find_field(key)) {
      out += label(*f);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

namespace detail {
// The fields of a list of names, joined by `separator`, each as label(field).
template <typename Label>
std::string joined_labels(const std::vector<const Field*>& list, std::string_view separator,
                          Label label) {
  std::string out;
  for (const Field* f : list) {
    if (!out.empty()) out += separator;
    out += label(*f);
  }
  return out;
}
// The exactly_one rule that has `field` among its fields, or nullptr.
const FieldRule* exactly_one_rule(const Field& field);
std::vector<const Field*> rule_fields(const FieldRule& rule);
}  // namespace detail

template <typename Label>
std::string field_rule_text(std::string_view text, const FieldRuleBreach& breach,
                            std::string_view value, Label label) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view key = text.substr(open + 1, close - open - 1);
    if (key == "fields" && breach.rule != nullptr) {
      out += detail::joined_labels(detail::rule_fields(*breach.rule), ", ", label);
    } else if (key == "given") {
      out += detail::joined_labels(breach.given, " and ", label);
    } else if (key == "absent") {
      out += detail::joined_labels(breach.absent, " ", label);
    } else if (key == "value") {
      out += value;
    } else if (const Field* f = find_field(key)) {
      out += label(*f);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

template <typename Label, typename Typed>
std::string field_rule_option_text(const FieldRuleBreach& breach, Label label, Typed typed) {
  const std::string value = breach.given.empty() ? std::string() : typed(*breach.given[0]);
  if (breach.rule->kind == FieldRuleKind::paired)
    return label(*breach.given[0]) + " " + value + ": " +
           field_error_pair_text(breach, true, label);
  const FieldRuleWords& words = breach.missing ? breach.rule->missing : breach.rule->several;
  return field_rule_text(words.option, breach, value, label);
}

template <typename Label>
std::string field_error_pair_text(const FieldRuleBreach& breach, bool option, Label label) {
  // One field it is the error of, one of an exactly_one rule (a distance): the rule's name,
  // and the field of the rule given instead.
  const FieldRule* rule =
      breach.absent.size() == 1 ? detail::exactly_one_rule(*breach.absent[0]) : nullptr;
  if (rule == nullptr)
    return (option ? "goes with " : "needs ") + detail::joined_labels(breach.absent, " or ", label);
  const Field* instead = breach.given.size() > 1 ? breach.given[1] : nullptr;
  std::string out = option
                        ? "goes with " + label(*breach.absent[0])
                        : "needs the " + std::string(rule->name) + " " + label(*breach.absent[0]);
  if (instead != nullptr)
    out += ", but the " + std::string(rule->name) + " is given " + (option ? "with " : "as ") +
           label(*instead);
  return out;
}

}  // namespace marivolt
