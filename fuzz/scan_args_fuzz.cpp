// Feeds the fuzzer's bytes to `marivolt scan` as its arguments, in-process: one argument per
// line. The command runs whole (parsing, the combination checks, the builders, the scan and
// its writers), inside a temporary folder of the fuzzer's own; an argument with a '/' is
// dropped, so every file it names stays in that folder, which is emptied after each run.
// Run it with -close_fd_mask=3 (fuzz/run does): what the command prints is not looked at.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/scan_command.hpp"

namespace {

std::filesystem::path folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string dir = (std::filesystem::temp_directory_path() / "marivolt-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
    std::perror("scan_args_fuzz: temporary folder");
    std::abort();
  }
  folder = dir;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args = {"scan"};  // the program's name, as the command sees it
  while (!input.empty() && args.size() < 64) {
    const std::size_t end = input.find('\n');
    std::string arg(input.substr(0, end));
    if (arg.find('/') == std::string::npos && arg.find('\0') == std::string::npos)
      args.push_back(std::move(arg));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = marivolt::runscancommand(static_cast<int>(args.size()), argv.data());
  if (status < 0 || status > 3) std::abort();
  std::error_code e;
  for (const auto& entry : std::filesystem::directory_iterator(folder, e))
    std::filesystem::remove_all(entry.path(), e);
  return 0;
}
