#include "cli/fields_command.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.hpp"
#include "cli/output_file.hpp"
#include "cli/unknown_option.hpp"
#include "render/field_table.hpp"
#include "render/output_table.hpp"
#include "rows/version.hpp"

namespace marivolt {

namespace {

constexpr const char* kDescription =
    "The star's input fields: each one's name, kind, unit, default, allowed values, catalogue\n"
    "aliases, help and group. Each is an option of 'marivolt scan' (--NAME, with - for _), a\n"
    "column of a catalogue for 'marivolt batch' and a keyword of the Python module (cls for\n"
    "class).\n";

constexpr const char* kFooter =
    R"(JSON: a list of objects {"name", "kind", "unit", "default", "allowed", "aliases", "help",
"group"}: kind is number, text or choice; unit and default are null where there is none;
allowed is the list of a choice's values; for a number {"min", "max", "min_inclusive",
"max_inclusive"}, the bounds every front end refuses beyond (min and max null for an open
end, its flag false); null for a text. group is distance, star, temperature, chemistry or
errors.
With --rules: an object of the rules between fields by name, each {"kind", "fields",
"text"}: kind is required, exactly_one, goes_with, preset_or_all, needs_error or paired
(with "pairs": each error and the fields it is the error of).
With --warnings: a list of objects {"code", "meaning"}, the warning codes in their order.
With --outputs: a list of objects {"name", "unit", "meaning", "heading", "section", "where"},
every name the outputs write (distance twins and batch's default percentiles expanded):
heading is the column's in the tables for people (scan's table, the web page), or null;
section is row, star, step, step_all (--columns all), zams or errors; where lists "scan
csv", "scan json", "batch" and "python".

Exit status: 0 written, 2 usage error, 3 standard output could not be written.)";

void saytostderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int runfieldscommand(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{kDescription, "marivolt fields"};
  app.footer(kFooter);
  std::string format = "table";
  addhelpflag(app, "fields");
  addoption(app, "fields", "--format", format)->check(choicevalidator("fields", "--format"));
  bool warnings = false, rules = false, outputs = false;
  addflag(app, "fields", "--warnings", warnings);
  addflag(app, "fields", "--outputs", outputs);
  addflag(app, "fields", "--rules", rules);
  addversionflag(app, "fields", versiontext());
  if (const std::optional<int> status = parsecommandline(app, argc, argv, "fields")) return *status;
  // One list at a time: the first two given of them are named.
  std::vector<const char*> lists;
  if (rules) lists.push_back("--rules");
  if (warnings) lists.push_back("--warnings");
  if (outputs) lists.push_back("--outputs");
  if (lists.size() > 1) {
    saytostderr(std::string("marivolt fields: ") + lists[0] + " and " + lists[1] +
                ": give one of them\n");
    return 2;
  }
  const bool json = format == "json";
  const std::string text = warnings
                               ? (json ? warningkindsjson().dump(2) + "\n" : warningkindstext())
                           : rules   ? (json ? fieldrulesjson().dump(2) + "\n" : fieldrulestext())
                           : outputs ? (json ? outputsjsontext() : outputstext())
                                     : (json ? fieldsjsontext() : fieldstext());
  std::string error;
  if (writeall(STDOUT_FILENO, text, &error) == StreamWrite::failed) {
    saytostderr("marivolt fields: standard output: cannot write: " + error + "\n");
    return 3;
  }
  return 0;
}

}  // namespace marivolt
