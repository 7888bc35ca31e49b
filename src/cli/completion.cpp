#include "cli/completion.hpp"

#include <string>
#include <vector>

#include "cli/options.hpp"

namespace marivolt {

namespace {

struct Completed {
  std::string names;   // "-o --output"
  std::string values;  // words for its value; "@file" for a file name; empty for a flag
};

// A command's options as its definitions (and for scan the field table) give them.
std::vector<Completed> optionsof(std::string_view command) {
  std::vector<Completed> options;
  for (const OptionDefinition& d : commandoptions(command)) {
    if (!d.names.starts_with("-")) continue;  // a positional
    std::string values;
    for (std::string_view c : d.choices) values += (values.empty() ? "" : " ") + std::string(c);
    if (values.empty() && !d.value.empty()) values = d.file ? "@file" : "@value";
    options.push_back({spacednames(d), values});
  }
  return options;
}

// Whether the command's positional is a file name.
bool positionalfile(std::string_view command) {
  for (const OptionDefinition& d : commandoptions(command))
    if (!d.names.starts_with("-") && d.file) return true;
  return false;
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
  std::string functions, words, cases;
  for (std::string_view command : commandnames()) {
    const std::string name(command);
    functions += commandfunction(name, optionsof(command), positionalfile(command));
    words += name + " ";
    cases += "        " + name + ") _marivolt_" + name + " ;;\n";
  }
  // Plain bash (compgen, compopt), so it needs nothing of the bash-completion package.
  return "# bash completion for marivolt (generated from its options and field table)\n\n"
         "_marivolt_files() {\n"
         "    compopt -o filenames 2>/dev/null\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "}\n\n" +
         functions +
         "_marivolt() {\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "    if ((COMP_CWORD == 1)); then\n"
         "        COMPREPLY=($(compgen -W '" +
         words +
         "--help --version -V' -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    case ${COMP_WORDS[1]} in\n" +
         cases +
         "    esac\n"
         "} &&\n"
         "    complete -F _marivolt marivolt\n";
}

}  // namespace marivolt
