// Writes marivolt's manual page: the template (argv[1], the prose) with its SYNOPSIS and
// OPTIONS made from the option definitions and the field table (an entry per option, in the
// order of --help), the catalogue's columns from the field table, its output columns from
// the output table and its version from the build. The build installs what it writes.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/catalogue_help.hpp"
#include "cli/options.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/outputs.hpp"
#include "marivolt/version.hpp"

namespace marivolt {
namespace {

// Text as roff shows it literally: a hyphen as \-, a backslash doubled.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-')
      out += "\\-";
    else if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

// "-f\fR|\fP--format" for "-f,--format".
std::string roffnames(const OptionDefinition& d) {
  std::string names = roff(d.names);
  std::string out;
  for (char c : names) out += c == ',' ? std::string("\\fR|\\fP") : std::string(1, c);
  return out;
}

// The value as the synopsis shows it: the choices, or the value's name.
std::string roffvalue(const OptionDefinition& d) {
  if (d.choices.empty() || d.value.empty()) return roff(d.value);
  std::string out;
  for (std::string_view c : d.choices) out += (out.empty() ? "" : "\\fR|\\fP") + roff(c);
  return out;
}

const FieldRule* ruleof(const Field& field, FieldRuleKind kind) {
  for (const FieldRule& r : field_rules()) {
    if (r.kind != kind) continue;
    if (r.group && *r.group == field.group) return &r;
    for (std::string_view f : r.fields)
      if (f == field.name) return &r;
  }
  return nullptr;
}

// The field that `field` goes with and that goes with it (bp_rp for gmag), or nullptr.
const Field* pairedwith(const Field& field) {
  for (const FieldRule& r : field_rules()) {
    if (r.kind != FieldRuleKind::goes_with || r.fields.size() != 2 || r.fields[0] != field.name)
      continue;
    for (const FieldRule& back : field_rules())
      if (back.kind == FieldRuleKind::goes_with && back.fields.size() == 2 &&
          back.fields[0] == r.fields[1] && back.fields[1] == field.name)
        return find_field(r.fields[1]);
  }
  return nullptr;
}

std::string optionline(const OptionDefinition& d) {
  if (d.repeatable) return ".RB [ " + roffnames(d) + "\n.IR " + roffvalue(d) + " ]...\n";
  if (d.value.empty()) return ".OP " + roffnames(d) + "\n";
  return ".OP " + roffnames(d) + " " + roffvalue(d) + "\n";
}

std::string synopsis() {
  std::string out;
  for (std::string_view command : commandnames()) {
    out += ".SY \"marivolt " + std::string(command) + "\"\n";
    const FieldRule* open = nullptr;  // the exactly_one rule whose braces are open
    for (const OptionDefinition& d : commandoptions(command)) {
      if (d.names == "-h,--help" || d.names == "-V,--version") continue;
      if (!d.names.starts_with("-")) {
        out += ".IR " + roff(d.names) + (d.file ? " | \\-" : "") + "\n";
        continue;
      }
      const Field* field = command == "scan" ? find_field(longname(d).substr(2)) : nullptr;
      if (field == nullptr) {
        // The option's name with - for _ is not always the field's: look it up by option.
        for (const Field& f : fields())
          if (command == "scan" && option_name(f) == longname(d)) field = &f;
      }
      // The second of a pair that goes together (gmag with bp_rp) is part of its first's way.
      const Field* partner = field ? pairedwith(*field) : nullptr;
      if (open != nullptr && partner != nullptr &&
          ruleof(*partner, FieldRuleKind::exactly_one) == open) {
        out += ".B " + roffnames(d) + "\n.I " + roffvalue(d) + "\n";
        continue;
      }
      const FieldRule* one = field ? ruleof(*field, FieldRuleKind::exactly_one) : nullptr;
      if (open != nullptr && one != open) {
        out += ".RB }\n";
        open = nullptr;
      }
      if (one != nullptr) {
        out += std::string(open == nullptr ? ".RB { " : ".RB \"| \" ") + roffnames(d) + "\n.I " +
               roffvalue(d) + "\n";
        open = one;
        continue;
      }
      if (field != nullptr && ruleof(*field, FieldRuleKind::required) != nullptr) {
        out += ".BI " + roffnames(d) + " \" " + roffvalue(d) + "\"\n";
        continue;
      }
      out += optionline(d);
    }
    if (open != nullptr) out += ".RB }\n";
    out += ".YS\n.\n";
  }
  return out;
}

std::string stepcolumns() {
  std::string out = ".TP 26\n";
  bool first = true;
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != OutputSection::step || (q.places & output_place::scan_csv) == 0) continue;
    if (!first) out += ".TQ\n";
    first = false;
    out += ".B " + std::string(q.name) + "\n";
    std::string meaning(q.meaning);
    if (!q.unit.empty()) meaning += ", " + std::string(q.unit);
    out += roff(meaning) + ".\n";
    if (q.twins) {
      out += ".TQ\n.BR ";
      std::string symbols;
      for (DistanceUnit u : twin_units()) {
        out += std::string(symbols.empty() ? "" : " \", \" ") + output_twin_name(q, u);
        symbols += (symbols.empty() ? "" : ", ") + std::string(distance_unit_symbol(u));
      }
      out +=
          "\nFor a star given in another unit than light-years, the same distance in that "
          "unit (" +
          symbols + "), converted as the distance given was: at step 10 the value given.\n";
    }
  }
  return out;
}

// A meaning of the output table as the manual's paragraph: as it is (it may begin with a
// value, "ok" or "true"), with a full stop.
std::string sentence(std::string_view text) {
  return roff(text) + ".\n";
}

// ".BR a , b , c" as lines: each name bold, followed by `separator` (the last by `end`).
std::string boldlist(const std::vector<std::string>& names, std::string_view separator,
                     std::string_view end) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out +=
        ".BR " + roff(names[i]) + " " + std::string(i + 1 < names.size() ? separator : end) + "\n";
  return out;
}

// The names a section writes at `place` (JSON keys where they differ), and those of the
// distance twins of a quantity.
std::vector<std::string> outputnames(OutputSection section, unsigned place, bool jsonkeys) {
  std::vector<std::string> names;
  for (const OutputQuantity& q : output_quantities())
    if (q.section == section && (q.places & place) != 0)
      names.emplace_back(jsonkeys && !q.json_key.empty() ? q.json_key : q.name);
  return names;
}
std::vector<std::string> twinnames(const OutputQuantity& q) {
  std::vector<std::string> names;
  for (DistanceUnit u : twin_units()) names.push_back(output_twin_name(q, u));
  return names;
}

// scan's JSON "star": its keys, and the twins of its distance.
std::string jsonstar() {
  std::string out =
      "The inputs as understood\n(each one's meaning:\n.BR \"marivolt fields "
      "\\-\\-outputs\" ):\n";
  out += boldlist(outputnames(OutputSection::star, output_place::scan_json, true), ",", ";");
  for (const OutputQuantity& q : output_quantities())
    if (q.section == OutputSection::star && (q.places & output_place::scan_json) != 0 && q.twins)
      out += "for a star given in another unit, after\n.BR " + std::string(q.name) +
             " ,\nits twin in that unit:\n" + boldlist(twinnames(q), ",", ".");
  return out;
}

// scan's JSON "zams": a key each, with its meaning, and the twins of the distance.
std::string jsonzams() {
  std::string out = "An object:\n.RS\n";
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != OutputSection::zams || (q.places & output_place::scan_json) == 0) continue;
    out += ".TP\n.B " + roff(q.json_key.empty() ? q.name : q.json_key) + "\n" + sentence(q.meaning);
    if (q.twins) {
      std::vector<std::string> keys;
      for (const std::string& twin : twinnames(q)) keys.push_back(twin.substr(5));  // "zams_"
      out += "For a star given in another unit, its twin in that unit follows it:\n" +
             boldlist(keys, ",", ".");
    }
  }
  return out + ".RE\n";
}

// batch's columns after the input's: the row's own, the star's, the nominal step's, the
// ZAMS distance's and the twins of the distances.
std::string batchcolumns() {
  std::string out;
  for (const OutputQuantity& q : output_quantities())
    if (q.section == OutputSection::row && (q.places & output_place::batch) != 0)
      out += ".TP\n.B " + roff(q.name) + "\n" + sentence(q.meaning);
  std::string star;
  for (const std::string& name : outputnames(OutputSection::star, output_place::batch, false))
    star += (star.empty() ? "" : ", ") + roff(name);
  out += ".TP\n.B \"" + star + "\"\n" +
         "The star as understood, as in the JSON\n.BR star ;\n.BI star_ NAME\nwhere the input "
         "has a column\n.IR NAME ,\nas\n.B star_type\nbeside the input's\n.BR type .\n";
  const std::vector<std::string> steps =
      outputnames(OutputSection::step, output_place::batch, false);
  out +=
      ".TP\n.BR " + roff(steps.front()) + " \" ... \" " + roff(steps.back()) +
      "\nThe step columns (see\n.BR \"Step columns\" )\nfor step 10, the nominal distance; with\n"
      ".BR \"\\-\\-columns all\" ,\nevery quantity after them.\n";
  std::vector<std::string> twins;
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != OutputSection::zams || (q.places & output_place::batch) == 0) continue;
    out += ".TP\n.B " + roff(q.name) + "\n" + sentence(q.meaning);
  }
  std::vector<std::string> units;
  for (DistanceUnit u : twin_units()) units.emplace_back(distance_field(u).name);
  out += ".TP\n.BI distance_ UNIT\n.TQ\n.BI zams_distance_ UNIT\nA catalogue with a\n";
  for (std::size_t i = 0; i < units.size(); ++i)
    out += (i + 1 == units.size() ? ".B " : ".BR ") + units[i] +
           (i + 2 < units.size()    ? " ,\n"
            : i + 2 == units.size() ? "\nor\n"
                                    : "\n");
  out +=
      "column has that unit's twins after\n.B distance_ly\nand\n.BR zams_distance_ly ,\n"
      "filled in the rows that gave their distance in that unit and empty in the others.\n";
  return out;
}

// The quantities the error bars summarise, for a star given in light-years (the twins of
// another unit follow in the text): ".BR distance_ly ," ... ".B zams_distance_ly".
std::string summarized() {
  std::vector<std::string> names;
  for (std::string_view q : summarized_quantities(DistanceUnit::ly)) names.emplace_back(q);
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out +=
        (i + 1 < names.size() ? ".BR " + roff(names[i]) + " ,\n" : ".B " + roff(names[i]) + "\n");
  return out;
}

// The further step columns with their units: ".BR pp_lsun " (Lsun)," ...
std::string allstepcolumns() {
  std::string out;
  const std::vector<std::string_view> names = all_step_columns();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const OutputQuantity* q = find_output(names[i], OutputSection::step_all);
    const std::string unit = q != nullptr && !q->unit.empty() ? " (" + roff(q->unit) + ")" : "";
    out +=
        ".BR " + std::string(names[i]) + " \"" + unit + (i + 1 < names.size() ? ",\"\n" : ".\"\n");
  }
  return out;
}

// Whether every command defines `option` alike (the help and version flags): the manual
// lists it once, under General.
bool general(const OptionDefinition& option) {
  for (std::string_view command : commandnames()) {
    bool same = false;
    for (const OptionDefinition& d : commandoptions(command))
      same =
          same || (d.names == option.names && d.help == option.help && d.manual == option.manual);
    if (!same) return false;
  }
  return true;
}

// An entry's tag: the names, bold, and the value's name in italics.
std::string optiontag(const OptionDefinition& d) {
  const std::string names = roff(d.names);
  if (!d.names.starts_with("-"))
    return ".IR " + names + (d.repeatable ? " \" ...\"" : "") + (d.file ? " \" | \\-\"" : "");
  const std::string value = roff(d.value);
  if (const std::size_t comma = names.find(','); comma != std::string::npos)
    return ".BR " + names.substr(0, comma) + " \", \" " + names.substr(comma + 1) +
           (d.value.empty() ? "" : " \" \\fI" + value + "\\fP\"");
  if (d.value.empty()) return ".B " + names;
  return ".BI " + names + " \" " + value + "\"";
}

// The paragraph of an option: its manual text, or else its help line as a sentence.
std::string optionparagraph(const OptionDefinition& d) {
  if (!d.manual.empty()) return std::string(d.manual) + "\n";
  std::string help = roff(d.help);
  if (!help.empty()) help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
  return help + ".\n";
}

// The entries of `options` in their order: a tag each (.TP, or .TQ for one listed with the
// option before it) and the paragraph of the last of a run.
std::string optionentries(const std::vector<OptionDefinition>& options) {
  std::string out;
  bool joined = false;  // the option before shares this one's paragraph
  for (const OptionDefinition& d : options) {
    out += (joined ? ".TQ\n" : ".TP\n") + optiontag(d) + "\n";
    joined = d.manual_with_next;
    if (!joined) out += optionparagraph(d);
  }
  return out;
}

// OPTIONS: the General subsection (the options every command has), or a command's own.
std::string optionsection(std::string_view command) {
  std::vector<OptionDefinition> options;
  const std::string_view from = command == "general" ? commandnames()[0] : command;
  for (const OptionDefinition& d : commandoptions(from))
    if (general(d) == (command == "general")) options.push_back(d);
  return ".SS " + std::string(command == "general" ? "General" : command) + "\n" +
         optionentries(options);
}

// The catalogue's columns as batch --help lists them, an entry each.
std::string cataloguecolumnentries() {
  std::string out;
  for (const CatalogueColumns& c : cataloguecolumns()) {
    std::string text = roff(c.text);
    if (!text.empty())
      text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    out += ".TP\n.B \"" + roff(c.names) + "\"\n" + text + ".\n";
  }
  return out;
}

std::string filled(std::string text) {
  std::vector<std::pair<std::string, std::string>> marks = {
      {"@SYNOPSIS@\n", synopsis()},
      {"@OPTIONS general@\n", optionsection("general")},
      {"@CATALOGUE_COLUMNS@\n", cataloguecolumnentries()},
      {"@STEP_COLUMNS@\n", stepcolumns()},
      {"@ALL_STEP_COLUMNS@\n", allstepcolumns()},
      {"@JSON_STAR@\n", jsonstar()},
      {"@JSON_ZAMS@\n", jsonzams()},
      {"@SUMMARIZED@\n", summarized()},
      {"@BATCH_COLUMNS@\n", batchcolumns()},
      {"@VERSION@", MARIVOLT_VERSION_STRING},
  };
  // Every command's options, where the template has the command's subsection.
  for (std::string_view command : commandnames())
    marks.emplace_back("@OPTIONS " + std::string(command) + "@\n", optionsection(command));
  for (const auto& [mark, value] : marks) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) {
      std::fprintf(stderr, "man_page: the template has no %s\n", mark.c_str());
      std::exit(1);
    }
    text.replace(at, mark.size(), value);
  }
  return text;
}

}  // namespace
}  // namespace marivolt

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: man_page TEMPLATE > marivolt.1\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "man_page: %s: cannot read\n", argv[1]);
    return 1;
  }
  const std::string page = marivolt::filled(text.str());
  return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
