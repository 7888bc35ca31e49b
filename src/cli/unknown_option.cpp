#include "cli/unknown_option.hpp"

#include <unistd.h>

#include "cli/output_file.hpp"
#include "io/nearest_name.hpp"
#include "io/strict_number.hpp"
#include "rows/version.hpp"

namespace marivolt {

std::string leftoverproblem(const CLI::App& app, const std::vector<std::string>& leftover) {
  if (leftover.empty()) return {};
  for (const std::string& argument : leftover) {
    // A negative number is a stray value, not an option.
    if (argument.size() < 2 || argument.front() != '-' || parsestrictnumber(argument)) continue;
    const std::string option = argument.substr(0, argument.find('='));
    std::vector<std::string> known;
    for (const CLI::Option* o : app.get_options())
      for (const std::string& name : o->get_lnames()) known.push_back(name);
    std::string message = option + ": unknown option";
    const std::size_t letters = option.find_first_not_of('-');
    const std::string bare = letters == std::string::npos ? "" : option.substr(letters);
    if (const std::optional<std::string> near = nearestname(bare, known))
      message += "; did you mean --" + *near + "?";
    return message;
  }
  return CLI::ExtrasError(leftover).what();
}

std::optional<int> parsecommandline(CLI::App& app, int argc, char** argv,
                                    const std::string& command,
                                    std::string (*words)(const CLI::ParseError&)) {
  std::string problem;
  app.allow_extras();
  try {
    app.parse(argc, argv);
    problem = leftoverproblem(app, app.remaining());
    if (problem.empty()) return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    return writestandardoutput(app.help(), "marivolt " + command);
  } catch (const CLI::CallForVersion&) {
    return writestandardoutput(versiontext(), "marivolt " + command);
  } catch (const CLI::ParseError& error) {
    problem = words != nullptr ? words(error) : error.what();
  }
  const std::string prefix = "marivolt " + command + ": ";
  const std::string text = escapedcontrols(prefix + problem) + "\n" + prefix + "see 'marivolt " +
                           command + " --help' for the options\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  return 2;
}

}  // namespace marivolt
