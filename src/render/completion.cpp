#include "render/completion.hpp"

#include <string>
#include <vector>

#include "marivolt/fields.hpp"

namespace marivolt {

namespace {

struct Completed {
  std::string names;   // "-o --output"
  std::string values;  // words for its value; "@file" for a file name; empty for a flag
};

// What both commands share, then each one's own outputs and running options.
std::vector<Completed> scanoptions() {
  std::vector<Completed> options = {{"-h --help", ""}, {"-V --version", ""}};
  for (const Field& f : fields()) {
    std::string values;
    for (const FieldValue& v : f.choices) values += (values.empty() ? "" : " ") + fieldvaluetext(v);
    options.push_back({optionname(f), values.empty() ? "@value" : values});
  }
  options.push_back({"-f --format", "table csv json"});
  options.push_back({"--columns", "default all"});
  options.push_back({"-o --output", "@file"});
  options.push_back({"--report", "@file"});
  options.push_back({"--plot", "@file"});
  options.push_back({"--uncertainty", "@file"});
  options.push_back({"--draws", "@file"});
  options.push_back({"--plot-draws", "@file"});
  options.push_back({"--no-sync", ""});
  return options;
}

std::vector<Completed> batchoptions() {
  return {{"-h --help", ""},        {"-V --version", ""},
          {"-o --output", "@file"}, {"-f --format", "csv json"},
          {"--columns", "default all"},
          {"--plot", "@file"},      {"-j --jobs", "@value"},
          {"--resume", ""},         {"--quiet", ""},          {"--no-sync", ""},
          {"--samples", "@value"},  {"--seed", "@value"},
          {"--quantiles", "@value"}, {"--delimiter", "@value"},
          {"--input-format", "auto csv vizier ecsv votable fits"},
          {"--table", "@value"},    {"--map", "@value"}};
}

std::vector<Completed> fieldsoptions() {
  return {{"-h --help", ""}, {"-V --version", ""}, {"--format", "table json"}, {"--warnings", ""},
          {"--rules", ""}, {"--outputs", ""}};
}

std::vector<Completed> serveoptions() {
  return {
      {"-h --help", ""},           {"-V --version", ""},       {"--host", "127.0.0.1 ::1 0.0.0.0"},
      {"--port", "@value"},        {"--jobs", "@value"},       {"--max-upload", "@value"},
      {"--max-samples", "@value"}, {"--allow-host", "@value"}, {"--open", ""}};
}

// One command's function: the word before the cursor decides what completes.
std::string commandfunction(const std::string& command, const std::vector<Completed>& options,
                            bool positionalfile) {
  std::string all, cases;
  for (const Completed& o : options) {
    all += (all.empty() ? "" : " ") + o.names;
    if (o.values.empty()) continue;
    std::string pattern = o.names;
    for (char& c : pattern)
      if (c == ' ') c = '|';
    if (o.values == "@file")
      cases += "        " + pattern + ") _marivolt_files; return ;;\n";
    else if (o.values == "@value")
      cases += "        " + pattern + ") return ;;\n";
    else
      cases += "        " + pattern + ") COMPREPLY=($(compgen -W '" + o.values +
               "' -- \"$cur\")); return ;;\n";
  }
  return "_marivolt_" + command +
         "() {\n"
         "    case $prev in\n" +
         cases +
         "    esac\n"
         "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W '" +
         all +
         "' -- \"$cur\"))\n"
         "    else\n" +
         (positionalfile ? "        _marivolt_files\n" : "        COMPREPLY=()\n") +
         "    fi\n"
         "}\n\n";
}

}  // namespace

std::string bashcompletion() {
  // Plain bash (compgen, compopt), so it needs nothing of the bash-completion package.
  return "# bash completion for marivolt (generated from its options and field table)\n\n"
         "_marivolt_files() {\n"
         "    compopt -o filenames 2>/dev/null\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "}\n\n" +
         commandfunction("scan", scanoptions(), false) +
         commandfunction("batch", batchoptions(), true) +
         commandfunction("fields", fieldsoptions(), false) +
         commandfunction("serve", serveoptions(), false) +
         "_marivolt() {\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "    if ((COMP_CWORD == 1)); then\n"
         "        COMPREPLY=($(compgen -W 'scan batch fields serve --help --version -V' -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    case ${COMP_WORDS[1]} in\n"
         "        scan) _marivolt_scan ;;\n"
         "        batch) _marivolt_batch ;;\n"
         "        fields) _marivolt_fields ;;\n"
         "        serve) _marivolt_serve ;;\n"
         "    esac\n"
         "} &&\n"
         "    complete -F _marivolt marivolt\n";
}

}  // namespace marivolt
