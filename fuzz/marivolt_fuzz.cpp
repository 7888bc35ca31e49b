// Feeds the fuzzer's bytes to one whole program run as its console input, in-process. The
// report file is written inside a temporary folder of the fuzzer's own, never in the folder it
// was started from.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>

#include "console/console.hpp"
#include "dialogue/entry_state.hpp"
#include "dialogue/main_menu.hpp"

namespace {

// Console output is not looked at; discarding it keeps long help-screen walks cheap.
class DiscardBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string dir = (std::filesystem::temp_directory_path() / "marivolt-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
    std::perror("marivolt_fuzz: temporary folder");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  DiscardBuffer discard;
  std::ostream out(&discard);
  marivolt::Console console(in, out);
  marivolt::EntryState state;
  const int status = marivolt::runmarivolt(console, state);
  if (status != 0 && status != 1) std::abort();
  return 0;
}
