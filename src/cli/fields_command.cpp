#include "cli/fields_command.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <string>

#include "cli/output_file.hpp"
#include "cli/unknown_option.hpp"
#include "rows/version.hpp"
#include "render/field_table.hpp"
#include "render/output_table.hpp"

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
allowed is the list of a choice's values, {"min": ..., "max": ...} for a number with a range,
else null; group is distance (exactly one is given), star, temperature or chemistry.
With --warnings: a list of objects {"code", "meaning"}, the warning codes in their order.
With --outputs: a list of objects {"name", "unit", "meaning", "section", "where"}, every
name the outputs write (distance twins and batch's default percentiles expanded): section is
row, star, step, step_all (--columns all), zams or errors; where lists "scan csv", "scan
json", "batch" and "python".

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
  app.add_option("--format", format, "table (default) or json")
      ->type_name("F")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            if (text == "table" || text == "json") return {};
            return text + " is not one of table, json";
          },
          ""));
  bool warnings = false;
  app.add_flag("--warnings", warnings,
               "the codes of the scan's validity warnings, not the fields");
  bool outputs = false;
  app.add_flag("--outputs", outputs,
               "the output quantities (columns and keys), not the fields");
  app.set_version_flag("-V,--version", versiontext(), "the version and the licence");
  if (const std::optional<int> status = parsecommandline(app, argc, argv, "fields"))
    return *status;
  if (outputs && warnings) {
    saytostderr(
        "marivolt fields: --outputs and --warnings: give only one of them\n"
        "marivolt fields: see 'marivolt fields --help' for the options\n");
    return 2;
  }
  const std::string text =
      outputs ? (format == "json" ? outputsjsontext() : outputstext())
      : warnings ? (format == "json" ? warningkindsjson().dump(2) + "\n" : warningkindstext())
               : (format == "json" ? fieldsjsontext() : fieldstext());
  std::string error;
  if (writeall(STDOUT_FILENO, text, &error) == StreamWrite::failed) {
    saytostderr("marivolt fields: standard output: cannot write: " + error + "\n");
    return 3;
  }
  return 0;
}

}  // namespace marivolt
