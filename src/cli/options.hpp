// Every option of the commands, each defined once: its names, the name of its value, its help
// line, its group and the words it takes. --help, the manual's SYNOPSIS and OPTIONS and the
// bash completion are made from these definitions and, for the star's options of scan, from
// the field table (marivolt/fields.hpp). A command binds a definition to its variable with
// addoption() and adds what checks the value.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marivolt {

struct OptionDefinition {
  std::string_view command;     // scan, batch, fields or serve
  std::string_view names;       // as CLI11 takes them: "-o,--output"; a positional: "FILE"
  std::string_view value = {};  // the value's name in usage lines: "FILE"; empty for a flag
  std::string_view help = {};   // one line
  std::string_view group = {};  // the heading it is listed under; empty: "Options"
  std::span<const std::string_view> choices = {};  // the words it takes, for completion
  bool file = false;                               // its value is a file name
  bool repeatable = false;                         // may be given more than once
  // The manual's paragraph (roff requests and escapes); empty: the help line. With
  // `manual_with_next`, the option is listed with the next one, under its paragraph.
  std::string_view manual = {};
  bool manual_with_next = false;
};

// The commands, in the order the program lists them.
std::span<const std::string_view> commandnames();
// Every definition of `command` in the order of its --help, the star's fields (made from the
// field table) among them for scan. The views live as long as the program.
std::span<const OptionDefinition> commandoptions(std::string_view command);
// The definition of `command` named `name` ("--output", "-o" or a positional's "FILE").
// Throws std::logic_error for a name that is not defined: a program error.
const OptionDefinition& optiondefinition(std::string_view command, std::string_view name);
// "-o --output" from "-o,--output".
std::string spacednames(const OptionDefinition& option);
// The long name ("--output"), or the positional's name.
std::string_view longname(const OptionDefinition& option);

// The definition bound to `variable`, with its names, value name, help and group.
template <typename T>
CLI::Option* addoption(CLI::App& app, std::string_view command, std::string_view name,
                       T& variable) {
  const OptionDefinition& d = optiondefinition(command, name);
  CLI::Option* option = app.add_option(std::string(d.names), variable, std::string(d.help));
  option->type_name(std::string(d.value));
  if (!d.group.empty()) option->group(std::string(d.group));
  return option;
}
// The definition's choices as CLI11's IsMember takes them.
std::vector<std::string> choicesof(std::string_view command, std::string_view name);
// A check that takes one of the definition's choices, refusing others as "X is not one of
// table, csv, json".
CLI::Validator choicevalidator(std::string_view command, std::string_view name);
CLI::Option* addflag(CLI::App& app, std::string_view command, std::string_view name,
                     bool& variable);
// The help flag and the version flag (its text `version`) as defined for `command`.
void addhelpflag(CLI::App& app, std::string_view command);
void addversionflag(CLI::App& app, std::string_view command, const std::string& version);

}  // namespace marivolt
