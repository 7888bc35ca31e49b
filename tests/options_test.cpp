// The option definitions against what is made of them: every option a command's --help shows
// is defined, and every defined option is in the manual's OPTIONS under its command, in the
// manual's SYNOPSIS and in the bash completion.
#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/completion.hpp"
#include "support/cli_run.hpp"

namespace marivolt {
namespace {

std::string manual() {
  std::ifstream in(MARIVOLT_MANUAL);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(Options, EveryDefinedOptionIsInTheManualAndTheHelp) {
  const std::string page = manual();
  ASSERT_FALSE(page.empty()) << MARIVOLT_MANUAL;
  const std::size_t options = page.find("\n.SH OPTIONS\n");
  const std::size_t synopsis = page.find("\n.SH SYNOPSIS\n");
  ASSERT_NE(options, std::string::npos);
  ASSERT_NE(synopsis, std::string::npos);
  const std::string synopsistext =
      page.substr(synopsis, page.find("\n.SH ", synopsis + 1) - synopsis);
  const std::string completion = bashcompletion();
  for (std::string_view command : commandnames()) {
    const std::string name(command);
    const std::size_t at = page.find("\n.SS " + name + "\n", options);
    ASSERT_NE(at, std::string::npos) << name;
    const std::string section = page.substr(at, page.find("\n.S", at + 1) - at);
    const std::string help = testing::runmarivolt({name, "--help"}).out;
    const std::size_t function = completion.find("_marivolt_" + name + "() {");
    ASSERT_NE(function, std::string::npos) << name;
    const std::string script =
        completion.substr(function, completion.find("\n}\n", function) - function);
    int count = 0;
    for (const OptionDefinition& d : commandoptions(command)) {
      if (!d.names.starts_with("-")) continue;
      ++count;
      const std::string option(longname(d));
      EXPECT_NE(help.find(option), std::string::npos) << name << " --help: " << option;
      EXPECT_NE(script.find(" " + option), std::string::npos) << name << " completion: " << option;
      if (option == "--help" || option == "--version") continue;
      EXPECT_NE(section.find(roff(option)), std::string::npos) << name << " OPTIONS: " << option;
      EXPECT_NE(synopsistext.find(roff(option)), std::string::npos)
          << name << " SYNOPSIS: " << option;
    }
    EXPECT_GE(count, 4) << name;
  }
}

std::string readtext(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The options a subsection of the manual's OPTIONS lists, by their tags (.TP and .TQ lines
// that name an option: "--output" for .BR \-o ", " \-\-output, "FILE" for .IR FILE), in order.
std::vector<std::string> taggedoptions(const std::string& section) {
  std::vector<std::string> names;
  const std::regex tag(R"(\n\.T[PQ]\n\.[BI][IR]? (\\-|FILE)[^\n]*)");
  const std::regex option(R"(\\-\\-[a-z0-9\\-]+)");
  for (std::sregex_iterator it(section.begin(), section.end(), tag), end; it != end; ++it) {
    const std::string line = (*it)[0];
    std::smatch long_name;
    std::string name = "FILE";
    if (std::regex_search(line, long_name, option)) {
      name.clear();
      for (std::size_t i = 0; i < long_name.str().size(); ++i)
        if (long_name.str()[i] != '\\') name += long_name.str()[i];
    }
    names.push_back(name);
  }
  return names;
}

// OPTIONS is made from the definitions alone: the template has no option entry of its own,
// only a mark per command, and each subsection lists its command's options once each, in
// the order of its --help; the options every command has (help, version) once, under General.
TEST(Options, TheManualsOptionsAreTheDefinitionsInTheirOrder) {
  const std::string source = readtext(MARIVOLT_SOURCE_DIR "/doc/marivolt.1.in");
  const std::size_t from = source.find("\n.SH OPTIONS\n");
  ASSERT_NE(from, std::string::npos);
  const std::string prose = source.substr(from, source.find("\n.SH ", from + 1) - from);
  EXPECT_EQ(prose.find("\n.TP\n"), std::string::npos) << "an entry written by hand";
  EXPECT_EQ(prose.find("\n.TQ\n"), std::string::npos) << "an entry written by hand";
  const std::string page = manual();
  const std::size_t options = page.find("\n.SH OPTIONS\n");
  ASSERT_NE(options, std::string::npos);
  const std::size_t general = page.find("\n.SS General\n", options);
  ASSERT_NE(general, std::string::npos);
  EXPECT_EQ(taggedoptions(page.substr(general, page.find("\n.SS ", general + 1) - general)),
            (std::vector<std::string>{"--help", "--version"}));
  for (std::string_view command : commandnames()) {
    SCOPED_TRACE(std::string(command));
    EXPECT_NE(prose.find("\n@OPTIONS " + std::string(command) + "@\n"), std::string::npos);
    const std::size_t at = page.find("\n.SS " + std::string(command) + "\n", options);
    ASSERT_NE(at, std::string::npos);
    const std::string section = page.substr(at, page.find("\n.S", at + 1) - at);
    std::vector<std::string> defined;
    for (const OptionDefinition& d : commandoptions(command))
      if (d.names != "-h,--help" && d.names != "-V,--version") defined.emplace_back(longname(d));
    EXPECT_EQ(taggedoptions(section), defined);
  }
}

// A choice's check refuses what is not among the definition's words, naming them.
TEST(Options, ChoiceCheckNamesTheDefinedWords) {
  CLI::Validator check = choicevalidator("scan", "--format");
  std::string good = "csv", bad = "xml";
  EXPECT_EQ(check(good), "");
  EXPECT_EQ(check(bad), "xml is not one of table, csv, json");
  EXPECT_THROW(optiondefinition("scan", "--no-such-option"), std::logic_error);
}

}  // namespace
}  // namespace marivolt
