// The option definitions against what is made of them: every option a command's --help shows
// is defined, and every defined option is in the manual's OPTIONS under its command, in the
// manual's SYNOPSIS and in the bash completion.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/completion.hpp"
#include "cli/options.hpp"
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
  const std::string synopsistext = page.substr(synopsis, page.find("\n.SH ", synopsis + 1) - synopsis);
  const std::string completion = bashcompletion();
  for (std::string_view command : commandnames()) {
    const std::string name(command);
    const std::size_t at = page.find("\n.SS " + name + "\n", options);
    ASSERT_NE(at, std::string::npos) << name;
    const std::string section = page.substr(at, page.find("\n.S", at + 1) - at);
    const std::string help = testing::runmarivolt({name, "--help"}).out;
    const std::size_t function = completion.find("_marivolt_" + name + "() {");
    ASSERT_NE(function, std::string::npos) << name;
    const std::string script = completion.substr(function, completion.find("\n}\n", function) - function);
    int count = 0;
    for (const OptionDefinition& d : commandoptions(command)) {
      if (!d.names.starts_with("-")) continue;
      ++count;
      const std::string option(longname(d));
      EXPECT_NE(help.find(option), std::string::npos) << name << " --help: " << option;
      EXPECT_NE(script.find(" " + option), std::string::npos) << name << " completion: " << option;
      if (option == "--help" || option == "--version") continue;
      EXPECT_NE(section.find(roff(option)), std::string::npos) << name << " OPTIONS: " << option;
      EXPECT_NE(synopsistext.find(roff(option)), std::string::npos) << name << " SYNOPSIS: " << option;
    }
    EXPECT_GE(count, 4) << name;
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
