// Writes marivolt's manual page: the template (argv[1]) with its SYNOPSIS made from the option
// definitions and the field table, its step columns from the output table and its version
// from the build. The build installs what it writes.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

std::string allstepcolumns() {
  std::string out;
  const std::vector<std::string_view> names = all_step_columns();
  for (std::size_t i = 0; i < names.size(); ++i)
    out += ".BR " + std::string(names[i]) + (i + 1 < names.size() ? " ,\n" : " .\n");
  return out;
}

// An OPTIONS entry made from the definition: its names and value, and its help line.
std::string optionentry(const OptionDefinition& d) {
  std::string names = roff(d.names);
  std::string header;
  if (const std::size_t comma = names.find(','); comma != std::string::npos)
    header = ".BR " + names.substr(0, comma) + " \", \" " + names.substr(comma + 1) +
             (d.value.empty() ? "" : " \" \\fI" + roff(d.value) + "\\fP\"");
  else if (d.value.empty())
    header = ".B " + names;
  else
    header = ".BI " + names + " \" " + roff(d.value) + "\"";
  std::string help = roff(d.help);
  if (!help.empty()) help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
  return ".TP\n" + header + "\n" + help + ".\n";
}

// The OPTIONS section's subsection of each command, with an entry made from its definition
// for every option the template's prose does not describe (a new option is in the manual as
// soon as it is defined); a command without a subsection gets one.
std::string completedoptions(std::string text) {
  const std::size_t from = text.find("\n.SH OPTIONS\n");
  if (from == std::string::npos) return text;
  for (std::string_view command : commandnames()) {
    const std::size_t end = text.find("\n.SH ", from + 1);
    const std::string heading = "\n.SS " + std::string(command) + "\n";
    std::size_t at = text.find(heading, from);
    std::string added;
    if (at == std::string::npos || at > end) {
      added = ".SS " + std::string(command) + "\n";
      at = end;
    } else {
      at = text.find("\n.S", at + 1);  // the end of the subsection
    }
    const std::string prose = text.substr(from, at - from);
    const std::size_t own = prose.rfind(heading);
    const std::string described = own == std::string::npos ? "" : prose.substr(own);
    for (const OptionDefinition& d : commandoptions(command)) {
      if (!d.names.starts_with("-") || d.names == "-h,--help" || d.names == "-V,--version")
        continue;
      const std::string name = roff(longname(d));
      bool found = false;
      for (std::size_t p = described.find(name); p != std::string::npos;
           p = described.find(name, p + 1)) {
        const char next = p + name.size() < described.size() ? described[p + name.size()] : ' ';
        if (!(std::isalnum(static_cast<unsigned char>(next)) || next == '\\')) found = true;
      }
      if (!found) added += optionentry(d);
    }
    text.insert(at + 1, added);
  }
  return text;
}

std::string filled(std::string text) {
  const std::pair<const char*, std::string> marks[] = {
      {"@SYNOPSIS@\n", synopsis()},
      {"@STEP_COLUMNS@\n", stepcolumns()},
      {"@ALL_STEP_COLUMNS@\n", allstepcolumns()},
      {"@VERSION@", MARIVOLT_VERSION_STRING},
  };
  for (const auto& [mark, value] : marks) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) {
      std::fprintf(stderr, "man_page: the template has no %s\n", mark);
      std::exit(1);
    }
    text.replace(at, std::string_view(mark).size(), value);
  }
  return completedoptions(std::move(text));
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
