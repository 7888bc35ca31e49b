// Injected faults (tests/fault_shim/): the Nth write, fsync, rename, open or allocation of a
// scan with a report and a picture and of a small catalogue run fails, for every N (every
// 10th allocation here; every one with MARIVOLT_FAULT_EXHAUSTIVE=1, the `exhaustive` label).
// Each run must end with one clear message and a true status, leave no half file and no
// temporary file in place of an output, and a run after it (--resume for the catalogue) must
// give the bytes of a run without faults. A power loss at each write (the bytes written after
// the last fsync lost) is followed by the same resume. The same shim's trace shows the order
// of the flushes: each file before its rename, its folder after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.hpp"

namespace marivolt {
namespace {

namespace fs = std::filesystem;
using testing::readfile;
using testing::ScratchFolder;

#ifdef MARIVOLT_FAULT_SHIM

using Files = std::map<std::string, std::string>;  // name: contents

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string err;
  Files files;
};

Files filesin(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = readfile(entry.path());
  return files;
}

// The executable with `args` in `folder`, standard input /dev/null, the shim preloaded with
// these settings of its environment.
Outcome runwith(const fs::path& folder, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& settings) {
  ScratchFolder streams;
  const fs::path err = streams.path() / "err";
  std::vector<std::string> words = {MARIVOLT_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || e < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(e, 2);
    ::setenv("LD_PRELOAD", MARIVOLT_FAULT_SHIM, 1);
    for (const auto& [name, value] : settings) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Outcome o;
  int raw = 0;
  while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  o.err = readfile(err);
  o.files = filesin(folder);
  return o;
}

// How many calls of each kind a run without faults makes.
std::map<std::string, long> countcalls(const std::vector<std::string>& args, const Files& setup) {
  ScratchFolder folder, counts;
  for (const auto& [name, text] : setup) std::ofstream(folder.path() / name) << text;
  const fs::path file = counts.path() / "counts";
  runwith(folder.path(), args, {{"MARIVOLT_FAULT_COUNTS", file.string()}});
  std::map<std::string, long> calls;
  std::istringstream in(readfile(file));
  std::string kind;
  long n = 0;
  while (in >> kind >> n) calls[kind] = n;
  return calls;
}

bool exhaustive() {
  const char* all = std::getenv("MARIVOLT_FAULT_EXHAUSTIVE");
  return all != nullptr && std::string(all) == "1";
}

// The faults to try: every call of the file kinds, every 10th allocation (every one when
// exhaustive), and a power loss at every write.
std::vector<std::string> faultsof(const std::map<std::string, long>& calls) {
  std::vector<std::string> faults;
  for (const auto& [kind, n] : calls) {
    const long step = kind == "alloc" && !exhaustive() ? 10 : 1;
    for (long i = 1; i <= n; i += step) faults.push_back(kind + ":" + std::to_string(i));
    if (kind == "write")
      for (long i = 1; i <= n; ++i) faults.push_back("powerloss:" + std::to_string(i));
  }
  return faults;
}

// One line on standard error, saying what could not be done.
void expectonemessage(const Outcome& o, const std::string& command) {
  // Memory that ran out is said by the program, not the command.
  const bool memory = o.err == "marivolt: out of memory\n";
  EXPECT_TRUE(memory || o.err.rfind("marivolt" + command + ": ", 0) == 0) << o.err;
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  EXPECT_TRUE(o.err.find("cannot ") != std::string::npos ||
              o.err.find("out of memory") != std::string::npos)
      << o.err;
}

struct Plan {
  std::vector<std::string> run, again;  // the run, and the one after a fault
  Files setup;                          // the folder's files before the run
  int status = 0;                       // of a run without faults
  std::string command;                  // " scan", " batch"
};

// Every fault of `plan`'s run, and what it leaves.
void tryeveryfault(const Plan& plan) {
  Files clean;
  {
    ScratchFolder folder;
    for (const auto& [name, text] : plan.setup) std::ofstream(folder.path() / name) << text;
    const Outcome o = runwith(folder.path(), plan.run, {});
    ASSERT_EQ(o.status, plan.status) << o.err;
    clean = o.files;
  }
  const std::vector<std::string> faults = faultsof(countcalls(plan.run, plan.setup));
  ASSERT_GT(faults.size(), 20u);
  for (const std::string& fault : faults) {
    SCOPED_TRACE(fault);
    ScratchFolder folder;
    for (const auto& [name, text] : plan.setup) std::ofstream(folder.path() / name) << text;
    const Outcome o = runwith(folder.path(), plan.run, {{"MARIVOLT_FAULT", fault}});
    const bool powerloss = fault.rfind("powerloss:", 0) == 0;
    if (powerloss) {
      EXPECT_EQ(o.status, 137);
    } else if (o.status == plan.status) {
      // A fault the program got past: the run's bytes all the same.
      EXPECT_EQ(o.files, clean);
    } else {
      EXPECT_TRUE(o.status == 2 || o.status == 3) << o.status << ": " << o.err;
      expectonemessage(o, plan.command);
    }
    // Whatever is left is whole: an output holds its old bytes or the run's, a partial file
    // whole rows of the run; nothing else (no temporary file) is there.
    for (const auto& [name, text] : o.files) {
      const std::string partial = ".partial";
      if (name.size() > partial.size() && name.ends_with(partial)) {
        const std::string& whole = clean.at(name.substr(0, name.size() - partial.size()));
        EXPECT_EQ(whole.rfind(text, 0), 0u) << name << " is not the start of the run's file";
        EXPECT_TRUE(text.empty() || text.back() == '\n') << name << " ends inside a row";
        continue;
      }
      // The settings of a partial file kept for --resume go with it.
      const std::string settings = ".partial.settings";
      if (name.size() > settings.size() && name.ends_with(settings)) {
        EXPECT_EQ(o.files.count(name.substr(0, name.size() - 9)), 1u) << name << " without its partial file";
        EXPECT_EQ(text.rfind("# marivolt batch", 0), 0u) << name << " is not whole";
        continue;
      }
      ASSERT_TRUE(clean.count(name) != 0 || plan.setup.count(name) != 0) << name << " left";
      const bool old = plan.setup.count(name) != 0 && plan.setup.at(name) == text;
      EXPECT_TRUE(old || clean.at(name) == text) << name << " is not whole";
    }
    // And the next run (without faults) gives the run's bytes.
    const Outcome after = runwith(folder.path(), plan.again, {});
    EXPECT_EQ(after.status, plan.status) << after.err;
    EXPECT_EQ(after.files, clean);
  }
}

const std::vector<std::string> kScan = {"scan",     "--ly",    "8.7",   "--vmag",
                                        "-1.42",    "--type",  "A1",    "-o",
                                        "s.csv",    "--report", "r.txt", "--plot",
                                        "p.svg"};

TEST(FaultInjection, AScanWithAReportAndAPictureFailsCleanlyAtEveryCall) {
  Plan plan;
  plan.run = plan.again = kScan;
  plan.setup = {{"r.txt", "an old report\n"}};  // replaced, or left as it was
  plan.command = " scan";
  tryeveryfault(plan);
}

const char kCatalogue[] =
    "name,ly,vmag,type\nSirius,8.7,-1.42,A1\nVega,25,0.03,A0\nBad,x,1,G2\nAltair,16.7,0.77,A7\n";

TEST(FaultInjection, ACatalogueRunFailsCleanlyAtEveryCallAndResumesWhole) {
  Plan plan;
  plan.run = {"batch", "cat.csv", "-o", "o.csv", "--plot", "p.svg", "-j", "1", "--quiet"};
  plan.again = plan.run;
  plan.again.push_back("--resume");
  plan.setup = {{"cat.csv", kCatalogue}};
  plan.status = 1;  // the row "Bad" fails
  plan.command = " batch";
  tryeveryfault(plan);
}

// The trace of a run: its fsync and rename lines, with the folder's path taken out.
std::vector<std::string> traceof(const std::vector<std::string>& args) {
  ScratchFolder folder, traces;
  std::ofstream(folder.path() / "cat.csv") << kCatalogue;
  const fs::path file = traces.path() / "trace";
  runwith(folder.path(), args, {{"MARIVOLT_FAULT_TRACE", file.string()}});
  std::vector<std::string> lines;
  std::istringstream in(readfile(file));
  const std::string where = fs::canonical(folder.path()).string();
  for (std::string line; std::getline(in, line);) {
    for (std::size_t at; (at = line.find(where)) != std::string::npos;)
      line.replace(at, where.size(), "D");
    // The temporary files' random suffixes.
    for (std::size_t at = 0; (at = line.find("D/.", at)) != std::string::npos; at += 3) {
      const std::size_t end = line.find(' ', at);
      const std::size_t cut = (end == std::string::npos ? line.size() : end) - 6;
      line.replace(cut, 6, "XXXXXX");
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(FaultInjection, EveryFileIsFlushedBeforeItsRenameAndItsFolderAfterUnlessNoSync) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(traceof({"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "-o", "s.csv",
                     "--plot", "p.svg"}),
            (Lines{"fsync D/.p.svg.XXXXXX", "fsync D/.s.csv.XXXXXX",
                   "rename D/.p.svg.XXXXXX D/p.svg", "fsync D", "rename D/.s.csv.XXXXXX D/s.csv",
                   "fsync D"}));
  EXPECT_EQ(traceof({"batch", "cat.csv", "-o", "o.csv", "--plot", "p.svg", "--quiet"}),
            (Lines{"fsync D/o.csv.partial.settings", "fsync D/o.csv.partial",
                   "rename D/o.csv.partial D/o.csv", "fsync D", "fsync D/.p.svg.XXXXXX",
                   "rename D/.p.svg.XXXXXX D/p.svg", "fsync D"}));
  EXPECT_EQ(traceof({"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1", "-o", "s.csv",
                     "--plot", "p.svg", "--no-sync"}),
            (Lines{"rename D/.p.svg.XXXXXX D/p.svg", "rename D/.s.csv.XXXXXX D/s.csv"}));
  EXPECT_EQ(traceof({"batch", "cat.csv", "-o", "o.csv", "--plot", "p.svg", "--quiet",
                     "--no-sync"}),
            (Lines{"rename D/o.csv.partial D/o.csv", "rename D/.p.svg.XXXXXX D/p.svg"}));
}

#else

TEST(FaultInjection, NeedsTheShim) {
  GTEST_SKIP() << "the fault shim is not built with the sanitizers";
}

#endif

}  // namespace
}  // namespace marivolt
