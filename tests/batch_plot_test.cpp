// `marivolt batch --plot FILE.svg`: the H-R diagram drawn from the finished output rows, the
// same picture whichever way the rows went (a file, standard output, CSV, JSON Lines, a run
// killed and resumed), written complete or not at all.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "render/hr_plot.hpp"
#include "support/batch_catalogues.hpp"
#include "support/batch_run.hpp"
#include "support/svg_render.hpp"

namespace marivolt {
namespace {

namespace fs = std::filesystem;
using testing::BatchRun;
using testing::readfile;
using testing::runbatch;
using testing::TempDir;
using testing::writefile;

const std::string kBlue = "#0072B2", kOrange = "#B06A00";

// A few stars of each outcome, one with a name that is markup.
const char* kSmallCatalogue =
    "name,ly,au,vmag,type,class\n"
    "Sirius,8.7,,-1.42,A1,V\n"
    "\"<&\"\"'>\",16,,0.77,A7,V\n"
    "Procyon,11.4,,0.34,F5,IV\n"
    "Broken,far,,1,G2,V\n"
    "Sun,,1,-26.74,G2,V\n"
    "Too bright,100000,,-10,O5,I\n";

test::SvgRender expectdiagram(const std::string& svg) {
  test::SvgRender s = test::rendersvg(svg, {kBlue, kOrange});
  EXPECT_TRUE(s.xml) << s.xmlerror;
  EXPECT_EQ(s.viewbox, "0 0 " + std::to_string(kHrPlotWidth) + " " + std::to_string(kHrPlotHeight));
  EXPECT_EQ(s.rsvgstatus, 0) << s.rsvgerror;
  EXPECT_EQ(s.width, kHrPlotWidth);
  EXPECT_EQ(s.height, kHrPlotHeight);
  EXPECT_GT(s.nonwhite, kHrPlotWidth * kHrPlotHeight / 50);
  return s;
}

long count(const std::string& text, char c) {
  return static_cast<long>(std::count(text.begin(), text.end(), c));
}

TEST(BatchPlot, ShippedCatalogueDiagram) {
  TempDir dir;
  const BatchRun run =
      runbatch(dir, {testing::starscsv(), "--output", "out.csv", "--plot", "hr.svg", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  long ok = 0, posage = 0;
  const testing::Table rows = testing::readcsv(readfile(dir.file("out.csv")));
  for (const auto& row : rows) {
    ok += row.at("status") == "ok";
    posage += row.at("status") == "ok" && row.at("verdict") == "PosAge";
  }
  ASSERT_GT(ok, 40);  // too many to name
  const test::SvgRender s = expectdiagram(readfile(dir.file("hr.svg")));
  for (const std::string& t :
       {std::to_string(rows.size()) + " read", std::to_string(ok) + " plotted",
        "PosAge: " + std::to_string(posage), "NegAge: " + std::to_string(ok - posage),
        std::string("white dwarfs"), std::string("red giants"), std::string("of stars.csv")})
    EXPECT_TRUE(s.hastext(t)) << t << " missing from\n" << s.alltext();
  EXPECT_FALSE(s.hastext("Sirius"));
  EXPECT_GT(s.colours.at(kBlue), 200);
  EXPECT_GT(s.colours.at(kOrange), 200);
}

TEST(BatchPlot, SamePictureWhicheverWayTheRowsGo) {
  TempDir dir;
  writefile(dir.file("stars.csv"), kSmallCatalogue);
  const BatchRun file = runbatch(dir, {"stars.csv", "--output", "out.csv", "--plot", "a.svg"});
  EXPECT_EQ(file.status, 1) << file.err;  // a bad row and a luminosity-limit row
  const std::string svg = readfile(dir.file("a.svg"));
  const test::SvgRender s = expectdiagram(svg);
  for (const char* t : {"Sirius", "<&\"'>", "Procyon", "Sun", "6 read", "4 plotted",
                        "2 not plotted", "1 error", "1 luminosity limit"})
    EXPECT_TRUE(s.hastext(t)) << t << " missing from\n" << s.alltext();
  EXPECT_FALSE(s.hastext("Broken"));

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* plot;  // the file it draws into; empty: standard output
  };
  const Case cases[] = {
      {"JSON Lines read back",
       {"--format", "json", "--output", "out.json", "--plot", "b.svg"},
       "b.svg"},
      {"CSV rows on standard output", {"--plot", "c.svg"}, "c.svg"},
      {"JSON rows on standard output", {"--format", "json", "--plot", "d.svg"}, "d.svg"},
      {"the picture on standard output", {"--output", "out2.csv", "--plot", "-"}, ""},
      {"one job", {"--jobs", "1", "--output", "out3.csv", "--plot", "e.svg"}, "e.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"stars.csv", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BatchRun run = runbatch(dir, args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE((*c.plot ? readfile(dir.file(c.plot)) : run.out) == svg) << "a different picture";
  }
}

long completerows(const std::string& text) {
  return count(text, '\n');
}

TEST(BatchPlot, KilledAndResumedRunDrawsEveryRowAndTheSameSample) {
  // More rows than the diagram draws: the sample after a resume is the same sample.
  constexpr int kRows = 6000;
  TempDir dir;
  writefile(dir.file("stars.csv"), testing::mixedcatalogue(kRows));
  const std::vector<std::string> args = {"stars.csv", "--output", "out", "--plot",
                                         "hr.svg",    "--jobs",   "3",   "--quiet"};
  ASSERT_EQ(runbatch(dir, args).status, 1);
  const std::string whole = readfile(dir.file("hr.svg"));
  const test::SvgRender s = expectdiagram(whole);
  EXPECT_TRUE(s.hastext("Sample shown")) << s.alltext();
  EXPECT_TRUE(s.hastext("5,000 of ")) << s.alltext();
  fs::remove(dir.file("out"));
  fs::remove(dir.file("hr.svg"));

  const pid_t pid = testing::startbatch(dir, args);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (completerows(readfile(dir.file("out.partial"))) < kRows / 3 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(pid, SIGKILL);
  EXPECT_EQ(testing::waitbatch(pid), 128 + SIGKILL);
  EXPECT_FALSE(testing::exists(dir.file("hr.svg")));  // no picture of half a run
  std::vector<std::string> resume = args;
  resume.push_back("--resume");
  EXPECT_EQ(runbatch(dir, resume).status, 1);
  EXPECT_TRUE(readfile(dir.file("hr.svg")) == whole) << "the resumed run draws another picture";
}

TEST(BatchPlot, RefusedAndFailedPlotsLeaveNoPicture) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* message;
    std::vector<std::string> files;  // what the folder holds afterwards
  };
  const Case cases[] = {
      {"standard output taken by the rows",
       {"--plot", "-"},
       2,
       "marivolt batch: --plot -: standard output carries the rows; give --output FILE for them\n",
       {"stars.csv", "taken"}},
      {"the output file",
       {"--output", "out.csv", "--plot", "./out.csv"},
       2,
       "marivolt batch: --plot ./out.csv: is the same file as --output\n",
       {"stars.csv", "taken"}},
      {"the file the rows go to while running",
       {"--output", "out.csv", "--plot", "out.csv.partial"},
       2,
       "marivolt batch: --plot out.csv.partial: is the file --output writes its rows to while it "
       "runs\n",
       {"stars.csv", "taken"}},
      {"the input",
       {"--output", "out.csv", "--plot", "stars.csv"},
       2,
       "marivolt batch: --plot stars.csv: is the input catalogue\n",
       {"stars.csv", "taken"}},
      // Found before the first row: no rows are scanned, no output begun.
      {"a directory in the way",
       {"--output", "out.csv", "--plot", "taken"},
       3,
       "marivolt batch: --plot taken: cannot write: Is a directory\n",
       {"stars.csv", "taken"}},
      {"a missing folder",
       {"--output", "out.csv", "--plot", "missing/hr.svg"},
       3,
       "marivolt batch: --plot missing/hr.svg: cannot write: No such file or directory\n",
       {"stars.csv", "taken"}},
      {"a missing folder, rows to standard output",
       {"--plot", "missing/hr.svg"},
       3,
       "marivolt batch: --plot missing/hr.svg: cannot write: No such file or directory\n",
       {"stars.csv", "taken"}},
      {"a missing folder, an interrupted run to continue",
       {"--output", "part.csv", "--resume", "--plot", "missing/hr.svg"},
       3,
       "marivolt batch: --plot missing/hr.svg: cannot write: No such file or directory\n",
       {"part.csv.partial", "stars.csv", "taken"}},
      {"a folder where the output goes",
       {"--output", "taken", "--plot", "hr.svg"},
       3,
       "marivolt batch: --output taken: cannot write: Is a directory\n",
       {"stars.csv", "taken"}},
      {"a full disk",
       {"--output", "out.csv", "--plot", "/dev/full"},
       3,
       "marivolt batch: --plot /dev/full: cannot write: No space left on device\n",
       {"out.csv", "stars.csv", "taken"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writefile(dir.file("stars.csv"), kSmallCatalogue);
    fs::create_directory(dir.file("taken"));
    const std::string partial = "name,ly,vmag,type,line\nhalf,a,row";
    writefile(dir.file("part.csv.partial"), partial);
    std::vector<std::string> args = {"stars.csv", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BatchRun run = runbatch(dir, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("batch.")) names.push_back(name);  // the runner's own files
    }
    if (std::find(c.files.begin(), c.files.end(), "part.csv.partial") == c.files.end())
      names.erase(std::remove(names.begin(), names.end(), "part.csv.partial"), names.end());
    EXPECT_EQ(readfile(dir.file("part.csv.partial")), partial);  // never touched
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.files);
    EXPECT_EQ(readfile(dir.file("stars.csv")), kSmallCatalogue);
    // The rows are complete whatever became of the picture.
    if (c.status == 3 && fs::exists(dir.file("out.csv"))) {
      EXPECT_EQ(count(readfile(dir.file("out.csv")), '\n'), 7);
    }
  }
  TempDir dir;
  const BatchRun help = runbatch(dir, {"--help"});
  EXPECT_NE(help.out.find("--plot FILE"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace marivolt
