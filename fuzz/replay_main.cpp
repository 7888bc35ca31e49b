// Runs a fuzz target's entry point without libFuzzer: once on each file named, or on each file
// of each folder named, in name order. CTest replays the seed corpora and the regression
// inputs this way in every build, the sanitizer builds too, so an input that once found a
// fault keeps being tried.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path named = fs::absolute(argv[i]);
    if (fs::is_directory(named)) {
      for (const fs::directory_entry& e : fs::directory_iterator(named))
        if (e.is_regular_file()) files.push_back(e.path());
    } else if (fs::is_regular_file(named)) {
      files.push_back(named);
    } else {
      std::fprintf(stderr, "replay: %s: no such file or folder\n", argv[i]);
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  // What the target prints is not looked at; a sanitizer's report goes to standard error.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  const fs::path start = fs::current_path();
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  const fs::path workdir = fs::current_path();
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replay: %s\n", file.filename().c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // A target that works in a temporary folder of its own leaves it here; it goes with the run.
  if (workdir != start && workdir.filename().string().rfind("marivolt-fuzz-", 0) == 0) {
    std::error_code e;
    fs::current_path(start, e);
    fs::remove_all(workdir, e);
  }
  std::fprintf(stderr, "replay: %zu inputs, nothing found\n", files.size());
  return 0;
}
