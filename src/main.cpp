// MARIVOLT: models one star at twenty distances around its nominal one. Without arguments it
// is the interactive program, reading its answers from standard input and writing the
// derivation to marivolt.txt; `marivolt scan` and `marivolt batch` run from options instead,
// and `marivolt fields` lists the star's input fields.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

#include "cli/batch_command.hpp"
#include "cli/fields_command.hpp"
#include "cli/output_file.hpp"
#include "cli/scan_command.hpp"
#include "cli/serve_command.hpp"
#include "console/console.hpp"
#include "dialogue/entry_state.hpp"
#include "dialogue/main_menu.hpp"
#include "io/nearest_name.hpp"
#include "rows/version.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Under LeakSanitizer: fontconfig, which librsvg loads to draw PNG and PDF pictures, keeps its
// configuration and font cache until the process ends (only FcFini would free them). That is
// not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

namespace {

constexpr const char* kUsage =
    "Usage: marivolt                  the interactive program: answers from standard input,\n"
    "                                 the derivation in marivolt.txt\n"
    "       marivolt scan [options]   one star, one depth scan, as a table, CSV or JSON\n"
    "       marivolt batch [options]  many stars from a catalogue\n"
    "       marivolt fields [--format json]\n"
    "                                 the star's input fields: options, columns, keywords\n"
    "       marivolt serve [options]  the model as a page in the browser, on this machine\n"
    "       marivolt --help | --version (-V)\n"
    "\n"
    "'marivolt scan --help', 'marivolt batch --help', 'marivolt fields --help' and\n"
    "'marivolt serve --help' list their options.\n";

// Standard output for the dialogue, which keeps the first write error (the stream's state
// alone does not say which): at the end it is said, and the exit status is 3, as for every
// output that could not be written.
class StandardOutput : public std::streambuf {
 public:
  StandardOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
  ~StandardOutput() override { sync(); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    const std::string_view text(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
    if (text.empty()) return error_ == 0 ? 0 : -1;
    const int code = marivolt::writeloop(STDOUT_FILENO, text);
    if (code != 0 && error_ == 0) error_ = code;
    return error_ == 0 ? 0 : -1;
  }

 private:
  char buffer_[8192];
  int error_ = 0;
};

int interactive() {
  std::ios::sync_with_stdio(false);
  StandardOutput buffer;
  std::ostream out(&buffer);
  marivolt::EntryState state;
  marivolt::Console console(std::cin, out);
  const int status = marivolt::runmarivolt(console, state);
  out.flush();
  if (buffer.error() == 0) return status;
  std::fprintf(stderr, "marivolt: standard output: cannot write: %s\n",
               std::strerror(buffer.error()));
  return 3;
}

int dispatch(int argc, char** argv) {
  if (argc < 2) return interactive();
  const std::string_view command = argv[1];
  if (command == "scan") return marivolt::runscancommand(argc - 1, argv + 1);
  if (command == "batch") return marivolt::runbatchcommand(argc - 1, argv + 1);
  if (command == "fields") return marivolt::runfieldscommand(argc - 1, argv + 1);
  if (command == "serve") return marivolt::runservecommand(argc - 1, argv + 1);
  if (command == "--help" || command == "-h")
    return marivolt::writestandardoutput(kUsage, "marivolt");
  if (command == "--version" || command == "-V")
    return marivolt::writestandardoutput(marivolt::versiontext(), "marivolt");
  // With the nearest command, as an unknown option gets the nearest option.
  const std::string commands[] = {"scan", "batch", "fields", "serve"};
  const std::optional<std::string> near = marivolt::nearestname(command, commands);
  const std::string hint = near ? "; did you mean " + *near + "?" : "";
  std::fprintf(stderr,
               "marivolt: %s: not a command (scan, batch, fields, serve, --help, --version)%s\n%s",
               argv[1], hint.c_str(), kUsage);
  return 2;
}

}  // namespace

// Memory that runs out ends the program with a message and status 3, as an output that cannot
// be written does; the files being prepared are removed on the way out (a batch's FILE.partial
// stays, to be continued with --resume).
int main(int argc, char** argv) {
  try {
    return dispatch(argc, argv);
  } catch (const std::bad_alloc&) {
    static constexpr char kMessage[] = "marivolt: out of memory\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    return 3;
  }
}
