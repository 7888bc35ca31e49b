// The bash completion: it offers every option the commands' --help lists (so it cannot fall
// behind the field table), and bash completes with it as a user at a prompt would expect.
#include "cli/completion.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/cli_run.hpp"

namespace marivolt {
namespace {

using testing::runmarivolt;
using testing::ScratchFolder;

TEST(Completion, OffersEveryOptionOfTheHelp) {
  const std::string script = bashcompletion();
  for (const std::string command : {"scan", "batch", "fields", "serve"}) {
    std::string help = runmarivolt({command, "--help"}).out;
    // fields and serve name scan's options in their prose: only their Options: block counts.
    if (command == "fields" || command == "serve") {
      const std::size_t from = help.find("Options:\n");
      ASSERT_NE(from, std::string::npos) << command;
      help = help.substr(from, help.find("\n\n", from) - from);
    }
    const std::regex option(R"((^|[\s,])(--?[a-zA-Z][a-z-]*)[ ,])");
    std::set<std::string> found;
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it)
      found.insert((*it)[2]);
    EXPECT_GE(found.size(), 4u) << command;
    // The words offered for "-" in this command's function.
    const std::size_t function = script.find("_marivolt_" + command + "() {");
    const std::size_t list = script.find("compgen -W '", script.find("$cur == -*", function)) + 12;
    const std::string words = " " + script.substr(list, script.find('\'', list) - list) + " ";
    for (const std::string& name : found)
      EXPECT_NE(words.find(" " + name + " "), std::string::npos) << command << " " << name;
  }
}

TEST(Completion, BashCompletesCommandsOptionsValuesAndFiles) {
  ScratchFolder folder;
  {
    std::FILE* f = std::fopen((folder.path() / "completion").c_str(), "w");
    const std::string script = bashcompletion();
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
    std::fclose(std::fopen((folder.path() / "stars.csv").c_str(), "w"));
  }
  struct Case {
    std::vector<std::string> words;  // the last is the word being completed
    const char* offered;
  };
  const Case cases[] = {
      {{"marivolt", "sc"}, "scan"},
      {{"marivolt", "scan", "--cl"}, "--class"},
      {{"marivolt", "scan", "--class", ""}, "I II III IV V ZAMS VI VII"},
      {{"marivolt", "scan", "--chemistry", "s"}, "schwarzschild"},
      {{"marivolt", "scan", "--parallax-m"}, "--parallax-mas --parallax-mas-error"},
      {{"marivolt", "scan", "-f", "j"}, "json"},
      {{"marivolt", "scan", "--plot", "st"}, "stars.csv"},
      {{"marivolt", "scan", "--vmag", ""}, ""},  // a number: nothing to offer
      {{"marivolt", "batch", "st"}, "stars.csv"},
      {{"marivolt", "batch", "--format", ""}, "csv json"},
      {{"marivolt", "batch", "--j"}, "--jobs"},
      {{"marivolt", "se"}, "serve"},
      {{"marivolt", "serve", "--max-sa"}, "--max-samples"}, {{"marivolt", "serve", "--max-s"}, "--max-scan-body --max-samples"},
      {{"marivolt", "serve", "--port", ""}, ""},
      {{"marivolt", "fields", "--format", ""}, "table json"},
      {{"marivolt", "fields", "--w"}, "--warnings"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += " '" + w + "'";
    const std::string command = "cd '" + folder.path().string() +
                                "' && bash -c 'source ./completion; COMP_WORDS=(\"$@\"); "
                                "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _marivolt; "
                                "echo \"${COMPREPLY[*]}\"' bash" +
                                words;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, std::string(c.offered) + "\n") << words;
  }
}

}  // namespace
}  // namespace marivolt
