#include "support/batch_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace marivolt::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "marivolt-batch-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code e;
  fs::remove_all(path_, e);
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writefile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path) {
  std::error_code e;
  return fs::exists(path, e);
}

namespace {

pid_t spawn(const TempDir& dir, const std::vector<std::string>& args, const std::string& in,
            bool batch = true) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.path().c_str()) != 0) _exit(127);
  const int i = open(in.c_str(), O_RDONLY);
  const int o = open("batch.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open("batch.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (i < 0 || o < 0 || e < 0) _exit(127);
  dup2(i, 0);
  dup2(o, 1);
  dup2(e, 2);
  std::vector<std::string> all = {MARIVOLT_EXE};
  if (batch) all.emplace_back("batch");
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(MARIVOLT_EXE, argv.data());
  _exit(127);
}

}  // namespace

int waitbatch(pid_t pid) {
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid) return -1;
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

BatchRun runbatch(const TempDir& dir, const std::vector<std::string>& args,
                  const std::string& input) {
  writefile(dir.file("batch.in"), input);
  BatchRun run;
  run.status = waitbatch(spawn(dir, args, dir.file("batch.in")));
  run.out = readfile(dir.file("batch.out"));
  run.err = readfile(dir.file("batch.err"));
  return run;
}

BatchRun runbatchfrom(const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& inputpath) {
  BatchRun run;
  run.status = waitbatch(spawn(dir, args, inputpath));
  run.out = readfile(dir.file("batch.out"));
  run.err = readfile(dir.file("batch.err"));
  return run;
}

BatchRun runmarivolt(const TempDir& dir, const std::vector<std::string>& args) {
  BatchRun run;
  run.status = waitbatch(spawn(dir, args, "/dev/null", false));
  run.out = readfile(dir.file("batch.out"));
  run.err = readfile(dir.file("batch.err"));
  return run;
}

pid_t startbatch(const TempDir& dir, const std::vector<std::string>& args) {
  return spawn(dir, args, "/dev/null");
}

std::string settingsof(const TempDir& dir, const std::vector<std::string>& args) {
  std::string output;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--output" || args[i] == "-o") output = args[i + 1];
  const std::string input = dir.file(args.at(0)), kept = input + ".kept";
  const std::string partial = dir.file(output + ".partial"), settings = partial + ".settings";
  if (output.empty() || exists(partial)) throw std::logic_error("settingsof: no --output, or its partial exists");
  const std::string text = readfile(input);
  fs::rename(input, kept);
  if (mkfifo(input.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  const pid_t pid = startbatch(dir, args);
  // The whole text, the pipe held open after it: a reader may look at the rows under the
  // header before it is done with the header. The run stops short of the end either way.
  const int fd = ::open(input.c_str(), O_WRONLY);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  // Enough bytes for the reader to tell the file's form by its first ones.
  std::string bytes = text;
  while (bytes.size() < 4096) bytes += text;
  std::size_t wrote = 0;
  while (fd >= 0 && wrote < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + wrote, bytes.size() - wrote);
    if (n <= 0) break;
    wrote += static_cast<std::size_t>(n);
  }
  sigaction(SIGPIPE, &old, nullptr);
  for (int i = 0; fd >= 0 && i < 6000 && !exists(settings); ++i) ::usleep(10000);
  kill(pid, SIGTERM);
  waitbatch(pid);
  if (fd >= 0) ::close(fd);
  std::string found = exists(settings) ? readfile(settings) : std::string();
  fs::remove(partial);
  fs::remove(settings);
  fs::remove(input);
  fs::rename(kept, input);
  if (found.empty()) throw std::runtime_error("settingsof: the run wrote no settings");
  return found;
}

}  // namespace marivolt::testing
