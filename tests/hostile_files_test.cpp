// Hostile files around a run: an output that is the input, planted links and FIFOs at the
// partial file's name, endless and over-wide input. Each case checks the exit status, the
// message, and that the folder holds afterwards exactly what it held before, but for the
// files the case names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/batch_run.hpp"

namespace marivolt {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kCatalogue = "name,ly,vmag,type\nSirius,8.7,-1.42,A1\n";

// What each entry of the folder is: "file:CONTENT", "link:TARGET", "fifo" or "dir". The
// runner's own files are left out.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name == "batch.in" || name == "batch.out" || name == "batch.err") continue;
    if (e.is_symlink())
      entries[name] = "link:" + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      entries[name] = "file:" + testing::readfile(e.path().string());
    else if (e.is_fifo())
      entries[name] = "fifo";
    else
      entries[name] = "dir";
  }
  return entries;
}

std::string wideheader(int columns) {
  std::string text = "ly,vmag,type";
  for (int i = 3; i < columns; ++i) text += ",c" + std::to_string(i);
  return text + "\n";
}

std::string widerow(int columns) {
  std::string text = "8.7,-1.42,A1";
  for (int i = 3; i < columns; ++i) text += ",";
  return text + "\n";
}

TEST(HostileFiles, EachIsRefusedOrHandledAndNothingElseChanges) {
  using Prepare = void (*)(const TempDir&);
  struct Case {
    const char* what;
    Prepare prepare;
    std::vector<std::string> args;  // after the program's name
    const char* input;              // standard input opened on this file, or /dev/null
    int status;
    const char* message;  // in standard error ("" for none expected)
    // What the named entries are afterwards (the start of their snapshot; "" for gone).
    std::map<std::string, std::string> changed;
  };
  const Prepare none = [](const TempDir&) {};
  const Case cases[] = {
      {"the output is the input", none, {"batch", "cat.csv", "--output", "cat.csv"}, nullptr, 2,
       "--output cat.csv: is the input catalogue (cat.csv); nothing was changed", {}},
      {"the output is the input on standard input", none, {"batch", "-", "--output", "cat.csv"},
       "cat.csv", 2, "--output cat.csv: is the input catalogue (standard input)", {}},
      {"the output is a link to the input",
       [](const TempDir& d) { fs::create_symlink("cat.csv", d.file("out.csv")); },
       {"batch", "cat.csv", "--output", "out.csv"}, nullptr, 2, "is the input catalogue", {}},
      {"the output is a hard link to the input",
       [](const TempDir& d) { fs::create_hard_link(d.file("cat.csv"), d.file("out.csv")); },
       {"batch", "-", "--output", "out.csv"}, "cat.csv", 2, "is the input catalogue", {}},
      {"the partial file is a hard link to the input",
       [](const TempDir& d) { fs::create_hard_link(d.file("cat.csv"), d.file("out.csv.partial")); },
       {"batch", "cat.csv", "--output", "out.csv", "--resume"}, nullptr, 2,
       "its out.csv.partial is the input catalogue", {}},
      {"the picture is the input on standard input", none,
       {"batch", "-", "--output", "o.csv", "--plot", "cat.csv"}, "cat.csv", 2,
       "--plot cat.csv: is the input catalogue", {}},
      {"a planted link to an empty file as the partial file",
       [](const TempDir& d) {
         testing::writefile(d.file("empty"), "");
         fs::create_symlink("empty", d.file("out.csv.partial"));
       },
       {"batch", "cat.csv", "--output", "out.csv", "--resume"}, nullptr, 2,
       "out.csv.partial is a symbolic link, not the file an interrupted run leaves; nothing was "
       "changed",
       {}},
      {"a planted link to nowhere as the partial file",
       [](const TempDir& d) { fs::create_symlink("nowhere", d.file("out.csv.partial")); },
       {"batch", "cat.csv", "--output", "out.csv", "--resume"}, nullptr, 2,
       "is a symbolic link", {}},
      {"a link to nowhere as the partial file, without --resume",
       [](const TempDir& d) { fs::create_symlink("nowhere", d.file("out.csv.partial")); },
       {"batch", "cat.csv", "--output", "out.csv"}, nullptr, 2,
       "out.csv.partial exists: an interrupted run", {}},
      {"a FIFO as the partial file",
       [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("out.csv.partial").c_str(), 0600), 0); },
       {"batch", "cat.csv", "--output", "out.csv", "--resume"}, nullptr, 2,
       "out.csv.partial is not a regular file; nothing was changed", {}},
      {"a folder as the output", [](const TempDir& d) { fs::create_directory(d.file("sub")); },
       {"batch", "cat.csv", "--output", "sub"}, nullptr, 3, "--output sub: cannot write: Is a directory", {}},
      {"an endless line", none, {"batch", "/dev/zero", "--output", "o.csv"}, nullptr, 2,
       "/dev/zero is not a catalogue: line 1: the row is longer than 4 MiB", {}},
      {"an endless line after a good row",
       [](const TempDir& d) {
         testing::writefile(d.file("long.csv"), kCatalogue + std::string(5 << 20, 'x'));
       },
       {"batch", "long.csv", "--output", "o.csv", "--quiet"}, nullptr, 2,
       "line 3: the row is longer than 4 MiB; o.csv.partial holds the rows before it",
       {{"o.csv.partial", "file:name,ly,vmag,type,line,status,"},
        {"o.csv.partial.settings", "file:# marivolt batch: the settings"}}},
      {"two byte-order marks",
       [](const TempDir& d) {
         testing::writefile(d.file("bom.csv"), "\xEF\xBB\xBF\xEF\xBB\xBF" + kCatalogue);
       },
       {"batch", "bom.csv", "--output", "o.csv"}, nullptr, 2,
       "bom.csv is not a catalogue: header row: the file begins with two byte-order marks", {}},
      {"a header of 10001 columns",
       [](const TempDir& d) {
         testing::writefile(d.file("wide.csv"), wideheader(10001) + widerow(10001));
       },
       {"batch", "wide.csv", "--output", "o.csv"}, nullptr, 2,
       "wide.csv is not a catalogue: the header has 10001 columns, more than the 10000", {}},
      {"a header of 10000 columns",
       [](const TempDir& d) {
         testing::writefile(d.file("wide.csv"), wideheader(10000) + widerow(10000));
       },
       {"batch", "wide.csv", "--output", "o.csv", "--quiet"}, nullptr, 0, "",
       {{"o.csv", "file:ly,vmag,type,c3,"}}},
      // A link at --output stays a link; the file it names gets the output.
      {"batch into a link",
       [](const TempDir& d) {
         testing::writefile(d.file("real.csv"), "old\n");
         fs::create_symlink("real.csv", d.file("link.csv"));
       },
       {"batch", "cat.csv", "--output", "link.csv", "--quiet"}, nullptr, 0, "",
       {{"real.csv", "file:name,ly,vmag,type,line,status,"}}},
      {"scan into a link",
       [](const TempDir& d) {
         testing::writefile(d.file("real.txt"), "old\n");
         fs::create_symlink("real.txt", d.file("link.txt"));
       },
       {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "--format", "csv", "--output",
        "link.txt"},
       nullptr, 0, "", {{"real.txt", "file:name,step,distance_ly,"}}},
      // A link to nowhere is written through, as a shell's `>` does: the file it names is made.
      {"batch into a link to nowhere",
       [](const TempDir& d) { fs::create_symlink("nowhere.csv", d.file("gone.csv")); },
       {"batch", "cat.csv", "--output", "gone.csv", "--quiet"}, nullptr, 0, "",
       {{"nowhere.csv", "file:name,ly,vmag,type,line,status,"}}},
      {"scan into a link to nowhere",
       [](const TempDir& d) { fs::create_symlink("nowhere.txt", d.file("gone.txt")); },
       {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "--format", "csv", "--output",
        "gone.txt"},
       nullptr, 0, "", {{"nowhere.txt", "file:name,step,distance_ly,"}}},
      {"scan's picture into a link to a link to nowhere",
       [](const TempDir& d) {
         fs::create_symlink("hop.svg", d.file("gone.svg"));
         fs::create_symlink("nowhere.svg", d.file("hop.svg"));
       },
       {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "--plot", "gone.svg"}, nullptr,
       0, "", {{"nowhere.svg", "file:<?xml"}}},
      {"batch into a loop of links",
       [](const TempDir& d) {
         fs::create_symlink("b.csv", d.file("a.csv"));
         fs::create_symlink("a.csv", d.file("b.csv"));
       },
       {"batch", "cat.csv", "--output", "a.csv", "--quiet"}, nullptr, 3,
       "marivolt batch: --output a.csv: cannot write: Too many levels of symbolic links\n", {}},
      {"scan's report into a loop of links",
       [](const TempDir& d) { fs::create_symlink("self.txt", d.file("self.txt")); },
       {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "--report", "self.txt"},
       nullptr, 3,
       "marivolt scan: --report self.txt: cannot write: Too many levels of symbolic links\n", {}},
      {"batch's picture into a loop of links",
       [](const TempDir& d) { fs::create_symlink("self.svg", d.file("self.svg")); },
       {"batch", "cat.csv", "--output", "o.csv", "--plot", "self.svg"}, nullptr, 3,
       "marivolt batch: --plot self.svg: cannot write: Too many levels of symbolic links\n", {}},
      // A seed is a whole number from 0 to 2^53 written exactly; one a double would round
      // is refused, not run with its neighbour.
      {"scan's seed 2^53 + 1 with a point", none,
       {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "--vmag-error", "0.1",
        "--seed", "9007199254740993.0", "--output", "o.csv"},
       nullptr, 2,
       "marivolt scan: --seed: 9007199254740993.0 is not a whole number from 0 to "
       "9007199254740992\n",
       {}},
      {"scan's seed 2^53 + 1 with an exponent", none,
       {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "--vmag-error", "0.1",
        "--seed", "9.007199254740993e15", "--output", "o.csv"},
       nullptr, 2, "--seed: 9.007199254740993e15 is not a whole number from 0 to", {}},
      {"batch's seed with a half",
       [](const TempDir& d) {
         testing::writefile(d.file("err.csv"), "name,ly,vmag,vmag_error,type\nS,8.7,-1.42,0.1,A1\n");
       },
       {"batch", "err.csv", "--seed", "4503599627370497.5", "--output", "o.csv"}, nullptr, 2,
       "marivolt batch: --seed: 4503599627370497.5 is not a whole number from 0 to "
       "9007199254740992\n",
       {}},
      // Control bytes of an argument are shown escaped, never sent to the terminal.
      {"scan's value with an escape sequence", none,
       {"scan", "--ly", "8\x1b[31m", "--vmag", "-1.42", "--type", "A1", "--output", "o.csv"},
       nullptr, 2, "marivolt scan: --ly: 8\\x1b[31m is not a number", {}},
      {"scan's option with a bell", none,
       {"scan", "--l\ay", "8.7", "--vmag", "-1.42", "--type", "A1"}, nullptr, 2,
       "marivolt scan: --l\\x07y: unknown option; did you mean --ly?\n", {}},
      {"scan's output in a missing folder with a carriage return", none,
       {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "--output", "gone\r/o.csv"},
       nullptr, 3, "marivolt scan: --output gone\\x0d/o.csv: cannot write: No such file", {}},
      {"batch's input with an escape sequence", none, {"batch", "cat\x1b.csv"}, nullptr, 2,
       "marivolt batch: cannot read cat\\x1b.csv: No such file or directory\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::writefile(dir.file("cat.csv"), kCatalogue);
    c.prepare(dir);
    const std::map<std::string, std::string> before = snapshot(dir);
    testing::BatchRun run;
    if (c.input != nullptr) {
      ASSERT_EQ(c.args.front(), "batch");
      run = testing::runbatchfrom(dir, {c.args.begin() + 1, c.args.end()}, dir.file(c.input));
    } else {
      run = testing::runmarivolt(dir, c.args);
    }
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.message != '\0')
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    else
      EXPECT_EQ(run.err, "");
    std::map<std::string, std::string> after = snapshot(dir);
    for (const auto& [name, start] : c.changed) {
      if (start.empty()) {
        EXPECT_EQ(after.count(name), 0u) << name;
      } else {
        EXPECT_EQ(after[name].rfind(start, 0), 0u) << name << ": " << after[name].substr(0, 80);
      }
      after.erase(name);
    }
    std::map<std::string, std::string> expected = before;
    for (const auto& [name, start] : c.changed) expected.erase(name);
    EXPECT_TRUE(after == expected) << "other files changed";
  }
}

}  // namespace
}  // namespace marivolt
