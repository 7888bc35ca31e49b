// Output files that are complete or absent: the target changes only when commit() succeeds,
// a failure or an abandoned file leaves neither a partial target nor a temporary file, and
// devices, links and permissions are treated as a user of the shell expects.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace marivolt
