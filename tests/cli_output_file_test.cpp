// Output files that are complete or absent: the target changes only when commit() succeeds,
// a failure or an abandoned file leaves neither a partial target nor a temporary file, and
// devices, links and permissions are treated as a user of the shell expects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/output_file.hpp"
#include "support/cli_run.hpp"

namespace marivolt {
namespace {

namespace fs = std::filesystem;
using testing::readfile;
using testing::ScratchFolder;

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(OutputFile, TheTargetAppearsOnlyAtCommitAndNothingElseIsLeft) {
  ScratchFolder folder;
  const fs::path target = folder.path() / "scan.csv";
  OutputFile file(target.string());
  ASSERT_TRUE(file.prepare("a,b\n1,2\n")) << file.error();
  EXPECT_FALSE(fs::exists(target));  // only the temporary file so far
  EXPECT_EQ(folder.names().size(), 1u);
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(readfile(target), "a,b\n1,2\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.csv"});
}

TEST(OutputFile, AnAbandonedFileLeavesTheOldTargetAsItWas) {
  ScratchFolder folder;
  const fs::path target = folder.path() / "scan.csv";
  write(target, "old\n");
  {
    OutputFile file(target.string());
    ASSERT_TRUE(file.prepare("new\n"));
  }  // destroyed without commit, as when a later output fails
  EXPECT_EQ(readfile(target), "old\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.csv"});
}

TEST(OutputFile, FailuresNameTheReasonAndLeaveNoFile) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "taken");
  struct Case {
    fs::path path;
    const char* error;
  };
  const Case cases[] = {
      {folder.path() / "missing" / "scan.csv", "No such file or directory"},
      {folder.path() / "taken", "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    OutputFile file(c.path.string());
    const bool prepared = file.prepare(std::string(100000, 'x'));
    EXPECT_FALSE(prepared && file.commit()) << c.path;
    EXPECT_EQ(file.error(), c.error) << c.path;
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"taken"});
  EXPECT_TRUE(fs::is_directory(folder.path() / "taken"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));  // written in place, never replaced
}

TEST(OutputFile, ALinkKeepsPointingAtTheFileItNamesAndPermissionsStay) {
  ScratchFolder folder;
  const fs::path real = folder.path() / "real.txt", link = folder.path() / "link.txt";
  write(real, "old\n");
  ::chmod(real.c_str(), 0640);
  fs::create_symlink("real.txt", link);
  OutputFile file(link.string());
  ASSERT_TRUE(file.prepare("new\n") && file.commit()) << file.error();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readfile(real), "new\n");
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(OutputFile, ADeviceIsWrittenInPlace) {
  OutputFile file("/dev/null");
  EXPECT_TRUE(file.prepare("text\n") && file.commit()) << file.error();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The executable with standard output on `out` (a device such as /dev/full), standard input
// from `input`, in `folder`, as the user `uid` (when running as root and it differs): the exit
// status and standard error.
struct Ended {
  int status = -1;
  std::string err;
};
Ended runas(uid_t uid, const fs::path& folder, std::vector<std::string> args,
            const char* out = "/dev/null", const std::string& input = "") {
  ScratchFolder streams;
  const fs::path in = streams.path() / "in", err = streams.path() / "err";
  write(in, input);
  ::chmod(streams.path().c_str(), 0777);
  args.insert(args.begin(), MARIVOLT_EXE);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int i = ::open(in.c_str(), O_RDONLY), o = ::open(out, O_WRONLY),
              e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (i < 0 || o < 0 || e < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (::geteuid() != uid && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readfile(err)};
}

mode_t modeof(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const std::vector<std::string> kStar = {"--ly", "8.7", "--vmag", "-1.42", "--type", "A1"};
const std::string kCatalogue = "name,ly,vmag,type\nSirius,8.7,-1.42,A1\n";

std::vector<std::string> scanwith(std::vector<std::string> more) {
  std::vector<std::string> args = {"scan"};
  args.insert(args.end(), kStar.begin(), kStar.end());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Each output a command replaces, with the option that names it.
struct Replaced {
  const char* option;
  const char* file;
  std::vector<std::string> args;
};
const Replaced kReplaced[] = {
    {"--output", "s.csv", scanwith({"--output", "s.csv"})},
    {"--report", "r.txt", scanwith({"--report", "r.txt"})},
    {"--plot", "p.svg", scanwith({"--plot", "p.svg"})},
    {"--uncertainty", "u.csv", scanwith({"--vmag-error", "0.1", "--samples", "20", "--uncertainty", "u.csv"})},
    {"--draws", "d.csv", scanwith({"--vmag-error", "0.1", "--samples", "20", "--draws", "d.csv"})},
    {"--output", "b.csv", {"batch", "cat.csv", "--output", "b.csv", "--quiet"}},
    {"--plot", "b.svg", {"batch", "cat.csv", "--output", "b.csv", "--plot", "b.svg", "--quiet"}},
};

TEST(ReplacedOutputs, KeepTheModeOfTheFileTheyReplace) {
  for (const Replaced& r : kReplaced) {
    for (const mode_t mode : {0600u, 0640u, 0664u}) {
      SCOPED_TRACE(std::string(r.args[0]) + " " + r.option + " over mode " + std::to_string(mode));
      ScratchFolder folder;
      write(folder.path() / "cat.csv", kCatalogue);
      write(folder.path() / r.file, "old\n");
      ASSERT_EQ(::chmod((folder.path() / r.file).c_str(), mode), 0);
      const Ended run = runas(::geteuid(), folder.path(), r.args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(readfile(folder.path() / r.file), "old\n");
      EXPECT_EQ(modeof(folder.path() / r.file), mode);
    }
  }
}

// A file its owner may not write is refused as a shell's `>` refuses it, before any work, and
// stays as it was; root writes it, as root's shell does. Run as root, the refusal is checked
// as the user nobody.
TEST(ReplacedOutputs, AFileItsOwnerMayNotWriteIsRefusedUnlessRoot) {
  const uid_t nobody = 65534;
  const uid_t user = ::geteuid() == 0 ? nobody : ::geteuid();
  for (const Replaced& r : kReplaced) {
    SCOPED_TRACE(std::string(r.args[0]) + " " + r.option);
    ScratchFolder folder;
    write(folder.path() / "cat.csv", kCatalogue);
    write(folder.path() / r.file, "old\n");
    ASSERT_EQ(::chmod((folder.path() / r.file).c_str(), 0444), 0);
    // The file is the user's own; the folder takes new files (a rename would succeed).
    ASSERT_EQ(::chown((folder.path() / r.file).c_str(), user, static_cast<gid_t>(-1)), 0);
    ::chmod(folder.path().c_str(), 0777);
    const std::vector<std::string> before = folder.names();
    const Ended refused = runas(user, folder.path(), r.args);
    EXPECT_EQ(refused.status, 3) << refused.err;
    EXPECT_EQ(refused.err, "marivolt " + r.args[0] + ": " + r.option + " " + r.file +
                               ": cannot write: Permission denied\n");
    EXPECT_EQ(readfile(folder.path() / r.file), "old\n");
    EXPECT_EQ(modeof(folder.path() / r.file), 0444u);
    EXPECT_EQ(folder.names(), before);  // no partial file, no temporary file
    if (::geteuid() == 0) {
      const Ended root = runas(0, folder.path(), r.args);
      EXPECT_EQ(root.status, 0) << root.err;
      EXPECT_NE(readfile(folder.path() / r.file), "old\n");
      EXPECT_EQ(modeof(folder.path() / r.file), 0444u);
    }
  }
}

// Help, version and the dialogue into a full disk: the write error said, status 3, as for
// any other output (a closed pipe is not an error: `| head -1` is a reader that had enough).
TEST(StandardOutput, AFailedWriteIsSaidWithStatus3) {
  struct stat device {};
  if (::stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode)) GTEST_SKIP() << "no /dev/full";
  struct Case {
    std::vector<std::string> args;
    const char* who;
    std::string input;
  };
  const Case cases[] = {
      {{"scan", "--help"}, "marivolt scan", ""},
      {{"batch", "--help"}, "marivolt batch", ""},
      {{"fields", "--help"}, "marivolt fields", ""},
      {{"serve", "--help"}, "marivolt serve", ""},
      {{"scan", "--version"}, "marivolt scan", ""},
      {{"batch", "-V"}, "marivolt batch", ""},
      {{"fields"}, "marivolt fields", ""},
      {{"--help"}, "marivolt", ""},
      {{"--version"}, "marivolt", ""},
      {{}, "marivolt", ""},     // the dialogue, its input at an end
      {{}, "marivolt", "8\n"},  // the dialogue, quit from the menu
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("the dialogue") : c.args.front());
    const Ended run = runas(::geteuid(), folder.path(), c.args, "/dev/full", c.input);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, std::string(c.who) + ": standard output: cannot write: No space left on device\n");
    const Ended fine = runas(::geteuid(), folder.path(), c.args, "/dev/null", c.input);
    EXPECT_NE(fine.status, 3) << fine.err;
  }
}

}  // namespace
}  // namespace marivolt
