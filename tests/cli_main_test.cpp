// What `marivolt` does with its first argument: none is the interactive program as always,
// scan and batch are commands, --help and --version answer, anything else is a usage error.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/cli_run.hpp"
#include "support/run_program.hpp"

namespace marivolt {
namespace {

using testing::CommandRun;
using testing::runmarivolt;

TEST(CliMain, NoArgumentsIsTheInteractiveProgram) {
  // The same bytes as the dialogue's own end-to-end run of the same answers.
  const std::string input = "4\n3\n3\n";
  const CommandRun run = runmarivolt({}, input);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("MARIVOLT")) << run.out.substr(0, 100);
  EXPECT_TRUE(run.out.ends_with("Entered 3\nExit MARIVOLT.\n"));
  EXPECT_EQ(run.out, testing::runinprocess(input));
  EXPECT_EQ(run.err, "");
}

TEST(CliMain, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // standard output starts with it
    const char* err;  // standard error starts with it
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: marivolt ", ""},
      {{"-h"}, 0, "Usage: marivolt ", ""},
      {{"--version"}, 0, "marivolt ", ""},
      {{"frobnicate"}, 2, "", "marivolt: frobnicate: not a command"},
      {{"--verbose"}, 2, "", "marivolt: --verbose: not a command"},
      {{"Scan"},
       2,
       "",
       "marivolt: Scan: not a command (scan, batch, fields, serve, --help, --version); did you "
       "mean scan?\n"},
      {{"scna"},
       2,
       "",
       "marivolt: scna: not a command (scan, batch, fields, serve, --help, --version); did you "
       "mean scan?\n"},
      {{"feilds"},
       2,
       "",
       "marivolt: feilds: not a command (scan, batch, fields, serve, --help, --version); did you "
       "mean fields?\n"},
      {{"frobnicate"},
       2,
       "",
       "marivolt: frobnicate: not a command (scan, batch, fields, serve, --help, "
       "--version)\nUsage:"},
      {{"scan"}, 2, "", "marivolt scan: a distance is required"},
      {{"scan", "-h"}, 0, "One star at twenty distances", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CommandRun run = runmarivolt(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    if (*c.out == '\0') {
      EXPECT_EQ(run.out, "");
    }
    if (*c.err == '\0') {
      EXPECT_EQ(run.err, "");
    }
  }
  // The version and the licence, the same from the program and from each command.
  const CommandRun version = runmarivolt({"--version"});
  EXPECT_TRUE(std::regex_search(version.out, std::regex(R"(^marivolt [0-9]+\.[0-9]+\.[0-9]+\n)")))
      << version.out;
  EXPECT_NE(version.out.find("License MIT"), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("The MARIVOLT developers"), std::string::npos) << version.out;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-V"},
                                             {"scan", "--version"},
                                             {"scan", "-V"},
                                             {"batch", "--version"},
                                             {"batch", "-V"}}) {
    const CommandRun run = runmarivolt(args);
    EXPECT_EQ(run.status, 0) << args.back();
    EXPECT_EQ(run.out, version.out) << args[0] << " " << args.back();
    EXPECT_EQ(run.err, "");
  }
  const CommandRun help = runmarivolt({"--help"});
  for (const char* part : {"marivolt scan", "marivolt batch", "--version"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace marivolt
