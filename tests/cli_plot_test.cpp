// `--plot FILE.svg` through the built executable: the picture is written beside the other
// outputs, complete or not at all, and says what the scan says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/scan_plot.hpp"
#include "support/cli_run.hpp"
#include "support/svg_render.hpp"

namespace marivolt {
namespace {

namespace fs = std::filesystem;
using testing::CommandRun;
using testing::readfile;
using testing::runmarivolt;
using testing::ScratchFolder;
using Args = std::vector<std::string>;

const Args kSirius = {"scan",   "--name", "Sirius",  "--ly", "8.7",         "--vmag",       "-1.42",
                      "--type", "A1",     "--class", "V",    "--chemistry", "schwarzschild"};

Args with(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void expectscanpicture(const std::string& svg, const std::vector<std::string>& texts) {
  const test::SvgRender s = test::rendersvg(svg, {"#B06A00"});
  EXPECT_TRUE(s.xml) << s.xmlerror;
  EXPECT_EQ(s.rsvgstatus, 0) << s.rsvgerror;
  EXPECT_EQ(s.width, kScanPlotWidth);
  EXPECT_EQ(s.height, kScanPlotHeight);
  EXPECT_GT(s.nonwhite, kScanPlotWidth * kScanPlotHeight / 50);
  for (const std::string& t : texts)
    EXPECT_TRUE(s.hastext(t)) << t << " missing from\n" << s.alltext();
}

TEST(CliScanPlot, SiriusPictureBesideTheUnchangedResults) {
  ScratchFolder folder;
  const CommandRun plain = runmarivolt(kSirius, "", folder.path());
  const CommandRun run = runmarivolt(with(kSirius, {"--plot", "sirius.svg"}), "", folder.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, plain.out);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"sirius.svg"}));
  const std::string svg = readfile(folder.path() / "sirius.svg");
  expectscanpicture(svg, {"Sirius \u2014 A1 V", "ZAMS at 7.79 ly", "nominal 8.7 ly",
                          "distance (light-years)", "Lnuc / Lobserved", "NegAge"});

  // The picture on standard output when the results go to a file.
  const CommandRun piped =
      runmarivolt(with(kSirius, {"--plot", "-", "--output", "t.txt"}), "", folder.path());
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, svg);
  EXPECT_EQ(readfile(folder.path() / "t.txt"), plain.out);
}

TEST(CliScanPlot, HelpNamesTheOption) {
  const CommandRun run = runmarivolt({"scan", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--plot FILE"), std::string::npos) << run.out;
}

TEST(CliScanPlot, StarsWithoutAModelStillGetTheirPicture) {
  ScratchFolder folder;
  const CommandRun run = runmarivolt({"scan", "--ly", "100000", "--vmag", "-10", "--type", "O5",
                                      "--class", "I", "--plot", "bright.svg"},
                                     "", folder.path());
  EXPECT_EQ(run.status, 1);
  expectscanpicture(readfile(folder.path() / "bright.svg"),
                    {"No model: the luminosity limit stopped the scan"});
}

TEST(CliScanPlot, RefusedAndFailedPlotsLeaveNothingBehind) {
  struct Case {
    const char* what;
    Args extra;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"the same file as the results",
       {"--output", "a.svg", "--plot", "a.svg"},
       2,
       "marivolt scan: --plot a.svg: is the same file as --output\n"},
      {"the same file as the report",
       {"--report", "r.txt", "--plot", "./r.txt", "--output", "o"},
       2,
       "marivolt scan: --plot ./r.txt: is the same file as --report\n"},
      {"standard output taken by the results",
       {"--plot", "-"},
       2,
       "marivolt scan: --plot -: standard output carries the results; give --output FILE for them\n"},
      {"standard output taken by the report",
       {"--output", "o", "--report", "-", "--plot", "-"},
       2,
       "marivolt scan: --plot -: standard output already carries --report\n"},
      {"a missing folder",
       {"--output", "o", "--plot", "missing/p.svg"},
       3,
       "marivolt scan: --plot missing/p.svg: cannot write: No such file or directory\n"},
      {"a directory in the way",
       {"--output", "o", "--plot", "taken"},
       3,
       "marivolt scan: --plot taken: cannot write: Is a directory\n"},
      {"a full disk",
       {"--output", "o", "--plot", "/dev/full"},
       3,
       "marivolt scan: --plot /dev/full: cannot write: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    fs::create_directory(folder.path() / "taken");
    const CommandRun run = runmarivolt(with(kSirius, c.extra), "", folder.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    EXPECT_EQ(run.out, "");
    // Neither the picture nor the other outputs.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"taken"}));
  }
}

}  // namespace
}  // namespace marivolt
