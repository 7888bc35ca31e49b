// `scan --help` and `batch --help` read alike: the same groups and columns, the short options
// people reach for, no parser decorations, the exit statuses one a line.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.hpp"

namespace marivolt {
namespace {

using testing::CommandRun;
using testing::runmarivolt;

TEST(HelpLayout, ScanAndBatchAlike) {
  for (const char* command : {"scan", "batch"}) {
    SCOPED_TRACE(command);
    const CommandRun run = runmarivolt({command, "--help"});
    ASSERT_EQ(run.status, 0);
    const std::string& help = run.out;
    auto has = [&](const std::string& text) { return help.find(text) != std::string::npos; };
    EXPECT_TRUE(has(std::string("\n\nUsage: marivolt ") + command + " [OPTIONS]")) << help;
    for (const char* part :
         {"\n\nOptions:\n  -h,--help           ", "\n  -V,--version        the version",
          "\n\nOutput:\n", "\n  -o,--output FILE    ", "\n  -f,--format F       ",
          "\n  --plot FILE         ", "\n\nExit status:\n  0  ", "\n  3  "})
      EXPECT_TRUE(has(part)) << part;
    // CLI11's own type and range decorations do not show.
    for (const char* decoration : {":{", "INT in", "TEXT", "REQUIRED"})
      EXPECT_FALSE(has(decoration)) << decoration;
    std::size_t longest = 0;
    for (std::size_t at = 0, next; (next = help.find('\n', at)) != std::string::npos; at = next + 1)
      longest = std::max(longest, next - at);
    EXPECT_LE(longest, 100u);
  }
  const CommandRun batch = runmarivolt({"batch", "--help"});
  EXPECT_NE(batch.out.find("\n  -j,--jobs N         "), std::string::npos) << batch.out;
}

}  // namespace
}  // namespace marivolt
