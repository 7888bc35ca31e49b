#include "cli/scan_command.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/error_files.hpp"
#include "cli/file_formats.hpp"
#include "cli/help_layout.hpp"
#include "cli/options.hpp"
#include "cli/output_file.hpp"
#include "cli/unknown_option.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"
#include "marivolt/uncertainty.hpp"
#include "render/draws_plot.hpp"
#include "render/output_table.hpp"
#include "render/picture.hpp"
#include "render/scan_output.hpp"
#include "render/scan_plot.hpp"
#include "render/scan_text.hpp"
#include "render/text_wrap.hpp"
#include "render/uncertainty_output.hpp"
#include "rows/batch_row.hpp"
#include "rows/version.hpp"

namespace marivolt {

namespace {

constexpr const char* kDescription =
    "One star at twenty distances around its nominal distance: the depth scan. For each step\n"
    "the luminosity, mass, radius, central temperature and density, the ratio of nuclear to\n"
    "observed luminosity with its verdict, the age and the classification; then the ZAMS\n"
    "distance, where that ratio is 1.\n";

constexpr const char* kFooterStart =
    R"(Numbers: each value is one decimal number (8.7, -1.42, 2.3e+01, +5); text, nan, inf,
trailing characters and values out of range are refused.
Class V is "dwarf or regular". A type may carry its class (G2V, "K0 IV", B9.5III); given
with --class as well, the two must agree. Class I includes the supergiants' Ia, Iab, Ib,
Ia+ and 0; a range such as IV-V or III/IV takes its first class, with a note on standard
error. Types and classes are read in any case. A giant class for a type with no giant
temperature takes the dwarf's temperature; a note on standard error says so.
Chemistry presets: schwarzschild X 0.75 Y 0.23 Z 0.02; brask (helium-rich) X 0.63 Y 0.35
Z 0.02; experimental (mu-varied) X 0.61 Y 0.37 Z 0.02; clayton (the sun) X 0.5976
Y 0.3825 Z 0.0199.

)";

constexpr const char* kFooterEnd =
    R"(  uncertainty  with error options: {samples, dropped, luminosity_limit, undefined, seed,
             p_past_zams, fraction_white_dwarf, fraction_red_dwarf, fraction_red_giant,
             quantities: {distance_ly: {q02_5, q16, q50, q84, q97_5, mean, std}, ...}}
  status     ok; luminosity_limit (brighter than 10^7 Lsun: no stable star, no steps);
             model_undefined (a step's model is not finite)
  warnings   [{code, message}, ...]: the validity warnings, empty when there is nothing
             to say; also one line each on standard error, "marivolt scan: warning: CODE:
             message" ('marivolt fields --warnings' lists the codes)

Exit status:
  0  the scan ran and every step is defined, whatever its verdicts and warnings
  1  the star could not be modelled: luminosity_limit or model_undefined (explained on
     standard error; the outputs are still written)
  2  usage error: nothing is written
  3  an output could not be written (a missing or read-only folder is found before
     the scan)

Example (Sirius):
  marivolt scan --ly 8.7 --vmag -1.42 --type A1 --class V --chemistry schwarzschild)";

// The output's columns and keys, from the output table.
std::string footer() {
  std::string text = kFooterStart;
  text +=
      "Output columns (the CSV header and the JSON \"steps\" keys; the table rounds them and "
      "leaves\nout the density and the lifetime; the CSV has the star's name first, in a column "
      "\"name\"):\n";
  text += outputlines(OutputSection::step, output_place::scan_csv, 25, 90);
  text += "--columns all adds every quantity the report prints for a step, after red_giant:\n";
  text += wrappedtext("  ", outputlist(OutputSection::step_all, output_place::scan_csv, false), 90);
  text +=
      "An undefined value is an empty CSV cell or JSON null; numbers read back as the same "
      "double.\n'marivolt fields --outputs' lists every column with its unit and meaning.\n\n";
  const std::string json =
      "{\"star\": {" + outputlist(OutputSection::star, output_place::scan_json, false, true) +
      "}, \"steps\": [...], \"zams\": {" +
      outputlist(OutputSection::zams, output_place::scan_json, false, true) +
      "}, \"status\": ..., \"warnings\": [...]}; a star given in another unit has its "
      "distance_pc (or distance_au, ...) after distance_ly in \"star\", in each step and in "
      "\"zams\"";
  text += wrappedtext("JSON: ", json, 90, 2);
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != OutputSection::zams || (q.places & output_place::scan_json) == 0) continue;
    std::string lead = "  zams." + std::string(q.json_key.empty() ? q.name : q.json_key);
    lead.resize(std::max<std::size_t>(lead.size() + 2, 13), ' ');
    text += wrappedtext(std::move(lead), q.meaning, 90);
  }
  return text + kFooterEnd;
}

constexpr const char* kHint = "marivolt scan: see 'marivolt scan --help' for the options\n";

// A usage error: said on standard error, exit status 2.
struct UsageError {
  std::string message;
};

// The text of every option, kept for messages and converted after parsing: one per field
// of the table (fields()), then the outputs.
struct ScanOptions {
  std::vector<std::optional<std::string>> field =
      std::vector<std::optional<std::string>>(fields().size());
  std::optional<std::string> format;  // without it, --output's extension, else the table
  std::optional<std::string> output, report, plot;
  std::optional<std::string> columns;  // default or all
  ErrorFiles errorfiles;
  bool nosync = false;  // --no-sync: the files are not flushed to the disk

  const std::optional<std::string>& of(std::string_view name) const {
    return field[*field_index(name)];
  }
};

CLI::Validator numbervalidator(const Field& field) {
  return CLI::Validator(
      [&field](std::string& text) -> std::string {
        const std::string problem = field_refusal(field, text);
        if (problem.empty()) return {};
        return text + " " + std::string(problem);
      },
      "");
}

void defineoptions(CLI::App& app, ScanOptions& o) {
  // The star's options, from the field table: CLI11 shows the groups in the order of their
  // first option, the table's order.
  for (std::size_t i = 0; i < fields().size(); ++i) {
    const Field& f = fields()[i];
    CLI::Option* option = addoption(app, "scan", option_name(f), o.field[i]);
    if (f.number != nullptr) option->check(numbervalidator(f));
  }
  addoption(app, "scan", "--format", o.format)->check(choicevalidator("scan", "--format"));
  addoption(app, "scan", "--columns", o.columns)->check(choicevalidator("scan", "--columns"));
  addoption(app, "scan", "--output", o.output);
  addoption(app, "scan", "--report", o.report);
  addoption(app, "scan", "--plot", o.plot);
  defineerrorfiles(app, o.errorfiles);
  addflag(app, "scan", "--no-sync", o.nosync);
}

// The options' texts, checked by the validators already, as the engine's request.
StarRequest requestof(const ScanOptions& o) {
  StarRequest r;
  for (std::size_t i = 0; i < fields().size(); ++i)
    if (o.field[i]) set_field(r, fields()[i], *o.field[i]);
  return r;
}

// The engine's refusal in the options' terms: the field's option as the label and a number
// as it was typed ("2.0" rather than the engine's "2").
std::string refusal(FieldError error, const ScanOptions& o) {
  const std::optional<std::size_t> i = field_index(error.field);
  if (!i) return error.message(error.field);  // "distance": none or several given
  const Field& f = fields()[*i];
  if (f.number != nullptr && o.field[*i]) error.value = *o.field[*i];
  return error.message(option_name(f));
}

// Every message, with the control bytes of the arguments it quotes escaped.
void saytostderr(const std::string& raw) {
  const std::string text = escapedcontrols(raw);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Standard output takes one of the outputs; no two outputs may be one file.
std::string samefileerror(const ScanOptions& o) {
  struct Target {
    const char* option;
    std::string path;
  };
  std::vector<Target> targets{{"--output", o.output.value_or("-")}};
  if (o.report) targets.push_back({"--report", *o.report});
  if (o.plot) targets.push_back({"--plot", *o.plot});
  if (o.errorfiles.uncertainty) targets.push_back({"--uncertainty", *o.errorfiles.uncertainty});
  if (o.errorfiles.draws) targets.push_back({"--draws", *o.errorfiles.draws});
  if (o.errorfiles.plotdraws) targets.push_back({"--plot-draws", *o.errorfiles.plotdraws});
  for (std::size_t i = 1; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const Target &a = targets[j], &b = targets[i];
      if (a.path == "-" && b.path == "-") {
        if (j == 0)
          return std::string(b.option) +
                 " -: standard output carries the results; give --output FILE for them";
        return std::string(b.option) + " -: standard output already carries " + a.option;
      }
      if (a.path == "-" || b.path == "-") continue;
      if (samefile(a.path, b.path))
        return std::string(b.option) + " " + b.path + ": is the same file as " + a.option;
    }
  }
  return {};
}

// The explanation of a scan that could not model the star, for standard error.
std::string diagnosis(const ScanResult& result) {
  if (result.end == ScanEnd::luminosity_limit && !result.steps.empty())
    return "marivolt scan: " + luminositylimitreason(result.steps.back()) + "\n";
  if (!result.undefined()) return {};
  int count = 0;
  const Step* first = nullptr;
  for (const Step& step : result.steps) {
    if (step.status != StepStatus::model_undefined) continue;
    if (first == nullptr) first = &step;
    ++count;
  }
  if (first == nullptr) return "marivolt scan: model undefined\n";
  return "marivolt scan: model undefined: the model is not finite at " + std::to_string(count) +
         " of the " + std::to_string(result.steps.size()) + " steps, first at step " +
         std::to_string(first->index) + " (" + shortest(first->distance_ly) +
         " ly); their values are left empty\n";
}

// CLI11's message, reworded where it counts values rather than saying what to do.
std::string parsemessage(const CLI::ParseError& error) {
  std::string text = error.what();
  const std::size_t colon = text.find(": ");
  if (colon != std::string::npos &&
      text.find("At Most 1 required but received") != std::string::npos)
    return text.substr(0, colon) + ": given more than once; give it once";
  if (colon != std::string::npos && text.ends_with(" missing") &&
      text.find(" required ") != std::string::npos)
    return text.substr(0, colon) + ": needs a value";
  return text;
}

// The table's rules between fields, and the outputs that need an error, in the options'
// terms; checked before the star is built so that the message names the options concerned.
void checkrules(const ScanOptions& o) {
  const StarRequest request = requestof(o);
  if (const std::optional<FieldRuleBreach> breach = check_field_rules(request))
    throw UsageError{field_rule_option_text(
        *breach, [](const Field& f) { return option_name(f); },
        [&o](const Field& f) { return o.field[*field_index(f.name)].value_or(""); })};
  const std::string errors = erroroutputproblem(request, o.errorfiles);
  if (!errors.empty()) throw UsageError{errors};
}

int run(const ScanOptions& o) {
  checkrules(o);
  const std::string same = samefileerror(o);
  if (!same.empty()) throw UsageError{same};
  if (o.plot && !pictureformatof(*o.plot)) throw UsageError{pictureformaterror("--plot", *o.plot)};
  if (o.errorfiles.plotdraws && !pictureformatof(*o.errorfiles.plotdraws))
    throw UsageError{pictureformaterror("--plot-draws", *o.errorfiles.plotdraws)};
  if (o.columns == "all" &&
      o.format.value_or(dataformatof(o.output.value_or("-")).value_or("table")) == "table")
    throw UsageError{"--columns all: the table has its own columns; give --format csv or json"};
  const Result<BuiltStar> built = build_star(requestof(o));
  if (!built) throw UsageError{refusal(built.error(), o)};
  for (const std::string& note : built->notes) saytostderr("marivolt scan: note: " + note + "\n");

  const auto errorplan = build_errors(requestof(o));
  if (!errorplan) throw UsageError{refusal(errorplan.error(), o)};

  // Every file to be written is checked before the scan: a missing or read-only folder is
  // said now, not after the work (the error-bar files only where there are error bars).
  std::vector<std::pair<const char*, std::optional<std::string>>> outputs = {
      {"--output", o.output}, {"--report", o.report}, {"--plot", o.plot}};
  if (*errorplan) {
    outputs.emplace_back("--uncertainty", o.errorfiles.uncertainty);
    outputs.emplace_back("--draws", o.errorfiles.draws);
    outputs.emplace_back("--plot-draws", o.errorfiles.plotdraws);
  }
  for (const auto& [option, path] : outputs) {
    if (!path || *path == "-") continue;
    if (const std::string problem = outputproblem(*path); !problem.empty()) {
      saytostderr(std::string("marivolt scan: ") + option + " " + *path +
                  ": cannot write: " + problem + "\n");
      return 3;
    }
  }

  const ScanResult result = scan(built->star);
  const Zams zams = find_zams(result);
  const std::string format =
      o.format.value_or(dataformatof(o.output.value_or("-")).value_or("table"));
  std::optional<Uncertainty> errorbars;
  std::vector<Draw> draws;
  if (*errorplan) {
    const DrawPlan plan(built->star, zams, **errorplan);
    draws = drawinparallel(plan);
    errorbars = summarize(**errorplan, draws);
  }
  std::string text = scanoutput(result, zams, scanformatnamed(format).value_or(ScanFormat::table),
                                errorbars ? &*errorbars : nullptr, o.columns == "all");

  const std::string why = diagnosis(result);
  const int status = why.empty() ? 0 : 1;
  if (!why.empty()) saytostderr(why);
  // Results to read with care, not failures: the exit status stays as it is.
  for (const ScanWarning& w : scan_warnings(result))
    saytostderr("marivolt scan: warning: " + w.code + ": " + w.message + "\n");

  // The files are written in full before any is renamed into place, so a failed write leaves
  // none of them behind; "-" is standard output, written last.
  struct Pending {
    const char* option;
    std::string path;
    std::string text;
  };
  std::vector<Pending> wanted, tostdout;
  if (o.report) {
    Pending report{"--report", *o.report, scanoutput(result, zams, ScanFormat::report)};
    (*o.report == "-" ? tostdout : wanted).push_back(std::move(report));
  }
  if (o.plot) {
    Pending plot{"--plot", *o.plot, {}};
    std::string error;
    if (!renderpicture(scanplotsvg(result, zams, errorbars ? &*errorbars : nullptr),
                       *pictureformatof(*o.plot), plot.text, error)) {
      saytostderr("marivolt scan: --plot " + *o.plot + ": " + error + "\n");
      return 3;
    }
    (*o.plot == "-" ? tostdout : wanted).push_back(std::move(plot));
  }
  if (o.errorfiles.plotdraws && errorbars) {
    Pending plot{"--plot-draws", *o.errorfiles.plotdraws, {}};
    std::string error;
    if (!renderpicture(drawsplotsvg(draws, built->star.name),
                       *pictureformatof(*o.errorfiles.plotdraws), plot.text, error)) {
      saytostderr("marivolt scan: --plot-draws " + *o.errorfiles.plotdraws + ": " + error + "\n");
      return 3;
    }
    (*o.errorfiles.plotdraws == "-" ? tostdout : wanted).push_back(std::move(plot));
  }
  if (o.errorfiles.uncertainty && errorbars) {
    Pending file{"--uncertainty", *o.errorfiles.uncertainty, uncertaintycsv(*errorbars)};
    (*o.errorfiles.uncertainty == "-" ? tostdout : wanted).push_back(std::move(file));
  }
  if (o.errorfiles.draws && errorbars) {
    Pending file{"--draws", *o.errorfiles.draws, drawscsv(errorbars->unit, draws)};
    (*o.errorfiles.draws == "-" ? tostdout : wanted).push_back(std::move(file));
  }
  if (o.output && *o.output != "-")
    wanted.push_back({"--output", *o.output, std::move(text)});
  else
    tostdout.push_back({"--output", "-", std::move(text)});
  auto cannotwrite = [](const Pending& p, const std::string& error) {
    saytostderr(std::string("marivolt scan: ") + p.option + " " + p.path +
                ": cannot write: " + error + "\n");
    return 3;
  };
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const Pending& p : wanted) {
    files.push_back(std::make_unique<OutputFile>(p.path, !o.nosync));
    if (!files.back()->prepare(p.text)) return cannotwrite(p, files.back()->error());
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!files[i]->commit()) return cannotwrite(wanted[i], files[i]->error());
  for (const Pending& p : tostdout) {
    std::string error;
    const StreamWrite written = writeall(STDOUT_FILENO, p.text, &error);
    // A reader that stopped reading (`| head -1`) is not a failure of the scan.
    if (written == StreamWrite::closed) break;
    if (written == StreamWrite::failed) {
      saytostderr("marivolt scan: standard output: cannot write: " + error + "\n");
      return 3;
    }
  }
  return status;
}

}  // namespace

int runscancommand(int argc, char** argv) {
  // A closed pipe shows up as EPIPE from write() and ends the output quietly.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{kDescription, "marivolt scan"};
  app.footer(footer());
  app.formatter(helpformatter(22));
  addhelpflag(app, "scan");
  addversionflag(app, "scan", versiontext());
  ScanOptions options;
  defineoptions(app, options);
  if (const std::optional<int> status = parsecommandline(app, argc, argv, "scan", parsemessage))
    return *status;
  try {
    return run(options);
  } catch (const UsageError& error) {
    saytostderr("marivolt scan: " + error.message + "\n" + kHint);
    return 2;
  }
}

}  // namespace marivolt
