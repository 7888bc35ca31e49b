#include "cli/options.hpp"

#include <deque>
#include <map>
#include <stdexcept>

#include "marivolt/fields.hpp"
#include "rows/catalogue_input.hpp"

namespace marivolt {

namespace {

using W = std::string_view;

constexpr W kCommands[] = {"scan", "batch", "fields", "serve"};

constexpr W kScanFormats[] = {"table", "csv", "json"};
constexpr W kBatchFormats[] = {"csv", "json"};
constexpr W kFieldsFormats[] = {"table", "json"};
constexpr W kColumnSets[] = {"default", "all"};
constexpr W kDelimiters[] = {",", ";", "tab"};
constexpr W kHosts[] = {"127.0.0.1", "::1", "0.0.0.0"};

constexpr const char* kHelp = "Print this help message and exit";
constexpr const char* kVersion = "the version and the licence";

// Every command's own options in the order of its --help; scan's star fields are not here
// (the field table has them) and come after its version flag.
constexpr OptionDefinition kOptions[] = {
    {.command = "scan", .names = "-h,--help", .help = kHelp},
    {.command = "scan", .names = "-V,--version", .help = kVersion},
    {.command = "scan",
     .names = "-f,--format",
     .value = "F",
     .help = "table, csv or json (default: .csv, .json by --output's name, else table)",
     .group = "Output",
     .choices = kScanFormats},
    {.command = "scan",
     .names = "--columns",
     .value = "SET",
     .help = "default, or all: every quantity the report prints for a step (CSV, JSON)",
     .group = "Output",
     .choices = kColumnSets},
    {.command = "scan",
     .names = "-o,--output",
     .value = "FILE",
     .help = "write the results to FILE (default, or -: standard output)",
     .group = "Output",
     .file = true},
    {.command = "scan",
     .names = "--report",
     .value = "FILE",
     .help = "also write the report, in the marivolt.txt layout (- for stdout)",
     .group = "Output",
     .file = true},
    {.command = "scan",
     .names = "--plot",
     .value = "FILE",
     .help = "also draw the scan: FILE.svg, .png or .pdf (- for SVG on stdout)",
     .group = "Output",
     .file = true},
    {.command = "scan",
     .names = "--uncertainty",
     .value = "FILE",
     .help = "also write the error bars as CSV, a row per quantity",
     .group = "Output",
     .file = true},
    {.command = "scan",
     .names = "--draws",
     .value = "FILE",
     .help = "also write every draw as CSV",
     .group = "Output",
     .file = true},
    {.command = "scan",
     .names = "--plot-draws",
     .value = "FILE",
     .help = "also draw histograms of the draws: FILE.svg, .png or .pdf",
     .group = "Output",
     .file = true},
    {.command = "scan",
     .names = "--no-sync",
     .help = "do not flush the files to the disk (faster; a crash may lose them)",
     .group = "Output"},

    {.command = "batch", .names = "-h,--help", .help = kHelp},
    {.command = "batch",
     .names = "FILE",
     .help = "the catalogues (CSV, VizieR, ECSV, VOTable, FITS), in order; - for stdin",
     .group = "Input",
     .file = true,
     .repeatable = true},
    {.command = "batch",
     .names = "--delimiter",
     .value = "D",
     .help = "the cells' separator: ',', ';' or tab (default: the header's)",
     .group = "Input",
     .choices = kDelimiters},
    {.command = "batch",
     .names = "--input-format",
     .value = "F",
     .help = "auto (default), csv, vizier, ecsv, votable or fits",
     .group = "Input"},
    {.command = "batch",
     .names = "--table",
     .value = "N",
     .help = "the file's N-th table (VizieR, VOTable, FITS; default 1)",
     .group = "Input"},
    {.command = "batch",
     .names = "--map",
     .value = "COLUMN=FIELD",
     .help = "COLUMN gives FIELD, whatever its name (repeatable)",
     .group = "Input",
     .repeatable = true},
    {.command = "batch", .names = "-V,--version", .help = kVersion},
    {.command = "batch",
     .names = "-o,--output",
     .value = "FILE",
     .help = "where the rows go (default -, standard output)",
     .group = "Output",
     .file = true},
    {.command = "batch",
     .names = "-f,--format",
     .value = "F",
     .help = "csv or json, JSON Lines (default: json for a .json or .jsonl --output)",
     .group = "Output",
     .choices = kBatchFormats},
    {.command = "batch",
     .names = "--columns",
     .value = "SET",
     .help = "default, or all: every quantity the report prints for the step",
     .group = "Output",
     .choices = kColumnSets},
    {.command = "batch",
     .names = "--plot",
     .value = "FILE",
     .help = "also draw the rows as an H-R diagram: FILE.svg, .png or .pdf",
     .group = "Output",
     .file = true},
    {.command = "batch",
     .names = "-j,--jobs",
     .value = "N",
     .help = "rows scanned at once, 1 to 1024 (default: every core)",
     .group = "Run"},
    {.command = "batch",
     .names = "--resume",
     .help = "continue an interrupted --output FILE run",
     .group = "Run"},
    {.command = "batch",
     .names = "--quiet",
     .help = "no progress display, notes or summary line",
     .group = "Run"},
    {.command = "batch",
     .names = "--shard",
     .value = "I/N",
     .help = "only the I-th of N contiguous parts of the rows (one task of a job array)",
     .group = "Run"},
    {.command = "batch",
     .names = "--no-sync",
     .help = "do not flush the finished files to the disk (faster; a crash may lose them)",
     .group = "Run"},
    {.command = "batch",
     .names = "--samples",
     .value = "N",
     .help = "draws per row, 10 to 1000000 (default 1000)",
     .group = "Errors (for rows with error columns)"},
    {.command = "batch",
     .names = "--seed",
     .value = "S",
     .help = "seed of the draws, a whole number 0 to 2^53 (default 1)",
     .group = "Errors (for rows with error columns)"},
    {.command = "batch",
     .names = "--quantiles",
     .value = "P,P,...",
     .help = "percentiles written per quantity (default 16,50,84)",
     .group = "Errors (for rows with error columns)"},

    {.command = "fields", .names = "-h,--help", .help = kHelp},
    {.command = "fields",
     .names = "--format",
     .value = "F",
     .help = "table (default) or json",
     .choices = kFieldsFormats},
    {.command = "fields",
     .names = "--warnings",
     .help = "the codes of the scan's validity warnings, not the fields"},
    {.command = "fields",
     .names = "--outputs",
     .help = "the output quantities (columns and keys), not the fields"},
    {.command = "fields",
     .names = "--rules",
     .help = "the rules between fields (one distance, ...), not the fields"},
    {.command = "fields", .names = "-V,--version", .help = kVersion},

    {.command = "serve", .names = "-h,--help", .help = kHelp},
    {.command = "serve",
     .names = "--host",
     .value = "ADDR",
     .help = "IP address to listen on (default 127.0.0.1)",
     .choices = kHosts},
    {.command = "serve",
     .names = "--port",
     .value = "N",
     .help = "port, 0 to 65535 (default 8080; 0: any free one)"},
    {.command = "serve",
     .names = "--jobs",
     .value = "N",
     .help = "threads, 1 to 1024 (default: every core)"},
    {.command = "serve",
     .names = "--max-upload",
     .value = "MIB",
     .help = "largest catalogue upload, MiB, 1 to 4096 (default 64)"},
    {.command = "serve",
     .names = "--max-scan-body",
     .value = "BYTES",
     .help = "largest other request body, bytes, 1024 to 16777216 (default 65536)"},
    {.command = "serve",
     .names = "--max-inflight",
     .value = "BYTES",
     .help = "catalogue bytes held at once, at least --max-upload (default 268435456)"},
    {.command = "serve",
     .names = "--max-results",
     .value = "BYTES",
     .help = "compressed bytes of results kept, at least 1048576 (default 268435456)"},
    {.command = "serve",
     .names = "--max-samples",
     .value = "N",
     .help = "draws per scan request, 10 to 1000000 (default 100000)"},
    {.command = "serve",
     .names = "--allow-host",
     .value = "NAME",
     .help = "another Host name to answer to (repeatable)",
     .repeatable = true},
    {.command = "serve", .names = "--open", .help = "open the page in the browser (xdg-open)"},
    {.command = "serve", .names = "-V,--version", .help = kVersion},
};

// A group's heading as the options name it: "Distance (exactly one of --ly, --pc, ...)".
std::string grouptitle(FieldGroup group) {
  std::string title(field_group_title(group));
  const std::string rule =
      field_text(field_group_rule(group), group, [](const Field& f) { return option_name(f); });
  if (!rule.empty()) title += " (" + rule + ")";
  return title;
}

// The texts the field table's options are made of, kept for the program's life.
std::string_view kept(std::string text) {
  static std::deque<std::string> texts;
  texts.push_back(std::move(text));
  return texts.back();
}

// scan's star options, from the field table in the order of its groups.
std::vector<OptionDefinition> fieldoptions() {
  std::vector<OptionDefinition> options;
  for (FieldGroup group : field_groups()) {
    const std::string_view title = kept(grouptitle(group));
    for (const Field& f : fields()) {
      if (f.group != group) continue;
      OptionDefinition d{.command = "scan", .names = kept(option_name(f))};
      d.value = f.metavar;
      d.help = kept(field_text(f.help, f.group, [](const Field& g) { return option_name(g); }));
      d.group = title;
      if (!f.choices.empty()) {
        static std::deque<std::vector<std::string_view>> words;
        std::vector<std::string_view> list;
        for (const FieldValue& v : f.choices) list.push_back(kept(field_value_text(v)));
        words.push_back(std::move(list));
        d.choices = words.back();
      }
      options.push_back(d);
    }
  }
  return options;
}

// The catalogue formats --input-format takes, as the readers name them.
std::span<const std::string_view> inputformatwords() {
  static const std::vector<std::string_view> words = [] {
    std::vector<std::string_view> w;
    for (InputFormat f : {InputFormat::automatic, InputFormat::csv, InputFormat::vizier,
                          InputFormat::ecsv, InputFormat::votable, InputFormat::fits})
      w.push_back(inputformatname(f));
    return w;
  }();
  return words;
}

const std::map<std::string_view, std::vector<OptionDefinition>>& bycommand() {
  static const std::map<std::string_view, std::vector<OptionDefinition>> map = [] {
    std::map<std::string_view, std::vector<OptionDefinition>> m;
    for (OptionDefinition d : kOptions) {
      if (d.names == "--input-format") d.choices = inputformatwords();
      m[d.command].push_back(d);
      if (d.command == "scan" && d.names == "-V,--version")
        for (const OptionDefinition& f : fieldoptions()) m["scan"].push_back(f);
    }
    return m;
  }();
  return map;
}

}  // namespace

std::span<const std::string_view> commandnames() {
  return kCommands;
}

std::span<const OptionDefinition> commandoptions(std::string_view command) {
  const auto it = bycommand().find(command);
  if (it == bycommand().end()) return {};
  return it->second;
}

const OptionDefinition& optiondefinition(std::string_view command, std::string_view name) {
  for (const OptionDefinition& d : commandoptions(command)) {
    std::string_view names = d.names;
    while (!names.empty()) {
      const std::size_t comma = names.find(',');
      if (names.substr(0, comma) == name) return d;
      if (comma == std::string_view::npos) break;
      names.remove_prefix(comma + 1);
    }
  }
  throw std::logic_error("marivolt " + std::string(command) + ": no option " + std::string(name) +
                         " is defined");
}

std::string spacednames(const OptionDefinition& option) {
  std::string names(option.names);
  for (char& c : names)
    if (c == ',') c = ' ';
  return names;
}

std::string_view longname(const OptionDefinition& option) {
  const std::size_t comma = option.names.rfind(',');
  return comma == std::string_view::npos ? option.names : option.names.substr(comma + 1);
}

std::vector<std::string> choicesof(std::string_view command, std::string_view name) {
  const OptionDefinition& d = optiondefinition(command, name);
  return std::vector<std::string>(d.choices.begin(), d.choices.end());
}

CLI::Validator choicevalidator(std::string_view command, std::string_view name) {
  const OptionDefinition& d = optiondefinition(command, name);
  return CLI::Validator(
      [&d](std::string& text) -> std::string {
        std::string all;
        for (std::string_view c : d.choices) {
          if (text == c) return {};
          all += (all.empty() ? "" : ", ") + std::string(c);
        }
        return text + " is not one of " + all;
      },
      "");
}

CLI::Option* addflag(CLI::App& app, std::string_view command, std::string_view name,
                     bool& variable) {
  const OptionDefinition& d = optiondefinition(command, name);
  CLI::Option* option = app.add_flag(std::string(d.names), variable, std::string(d.help));
  if (!d.group.empty()) option->group(std::string(d.group));
  return option;
}

void addhelpflag(CLI::App& app, std::string_view command) {
  const OptionDefinition& d = optiondefinition(command, "--help");
  app.set_help_flag(std::string(d.names), std::string(d.help));
}

void addversionflag(CLI::App& app, std::string_view command, const std::string& version) {
  const OptionDefinition& d = optiondefinition(command, "--version");
  app.set_version_flag(std::string(d.names), version, std::string(d.help));
}

}  // namespace marivolt
