#include "cli/batch_command.hpp"

#include <fcntl.h>
#include <oneapi/tbb/info.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/batch_pipeline.hpp"
#include "cli/batch_plot.hpp"
#include "cli/batch_resume.hpp"
#include "cli/batch_row.hpp"
#include "cli/batch_row_text.hpp"
#include "cli/catalogue.hpp"
#include "cli/file_formats.hpp"
#include "cli/help_layout.hpp"
#include "cli/output_file.hpp"
#include "cli/version.hpp"
#include "render/hr_plot.hpp"
#include "render/picture.hpp"

namespace marivolt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOk = 0, kRowsFailed = 1, kUsage = 2, kOutputFailed = 3, kInterrupted = 130;

// Set by Ctrl-C; read by the reading stage. A lock-free atomic is safe in a signal handler.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void oninterrupt(int) {
  interrupted.store(true);
}

void say(const std::string& text) {
  const std::string line = "marivolt batch: " + text + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

// A file descriptor as the reader's source. While a stop is asked for it gives up waiting for
// input (a terminal or a pipe may hold back the next byte for ever).
class FdSource : public ByteSource {
 public:
  FdSource(int fd, std::string name, const std::atomic<bool>* stop = nullptr)
      : fd_(fd), name_(std::move(name)), stop_(stop) {}
  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      if (stop_ != nullptr) {
        if (stop_->load()) throw ReadInterrupted();
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      }
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read " + name_ + ": " + std::strerror(errno));
    }
  }

 private:
  int fd_;
  std::string name_;
  const std::atomic<bool>* stop_;
};

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

std::string clock(double s) {
  const long t = static_cast<long>(s + 0.5);
  char text[32];
  if (t >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", t / 60, t % 60);
  return text;
}

// Writes each row as soon as it is in order (a file or a pipe then always ends with a whole
// row), keeps the counts and draws the progress line on a terminal.
class FdWriter : public RowWriter {
 public:
  FdWriter(int fd, BatchCounts done, bool progress, std::uint64_t inputsize)
      : fd_(fd), counts_(done), progress_(progress), inputsize_(inputsize) {}

  bool write(std::string_view text, RowStatus status, std::uint64_t consumed) override {
    if (!writeall(text)) return false;
    if (feed_ != nullptr) feed_->addrow(text);
    ++counts_.rows;
    ++(status == RowStatus::ok ? counts_.ok : counts_.failed);
    ++fresh_;
    if (progress_) {
      const auto now = Clock::now();
      if (now - drawn_ >= std::chrono::milliseconds(100)) {
        drawn_ = now;
        draw(now, consumed);
      }
    }
    return true;
  }

  bool writeall(std::string_view text) {
    const int code = writeloop(fd_, text);
    if (code == 0) return true;
    pipeclosed_ = code == EPIPE;
    error_ = code;
    return false;
  }

  void clear() {
    if (progress_ && drawn_ != Clock::time_point{}) {
      [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "\r\033[K", 4);
    }
  }

  void markstart(std::uint64_t consumed) {
    start_ = Clock::now();
    startbytes_ = consumed;
  }
  const BatchCounts& counts() const { return counts_; }
  // The diagram that sees every row written (when the output cannot be read back).
  void plotinto(BatchPlotFeed* feed) { feed_ = feed; }
  bool pipeclosed() const { return pipeclosed_; }
  int error() const { return error_; }

 private:
  void draw(Clock::time_point now, std::uint64_t consumed) {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    std::string line = "\r" + std::to_string(counts_.rows) + " rows";
    if (elapsed > 0) line += ", " + std::to_string(static_cast<long>(fresh_ / elapsed)) + " rows/s";
    line += ", " + std::to_string(counts_.failed) + " failed";
    const std::uint64_t done = consumed - startbytes_;
    if (inputsize_ > consumed && done > 0 && elapsed > 0)
      line +=
          ", " +
          clock(elapsed * static_cast<double>(inputsize_ - consumed) / static_cast<double>(done)) +
          " left";
    line += "\033[K";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  }

  int fd_;
  BatchCounts counts_;
  long fresh_ = 0;                 // rows of this run, not the resumed ones
  BatchPlotFeed* feed_ = nullptr;  // where the rows go for the --plot diagram, if anywhere
  bool progress_;
  std::uint64_t inputsize_, startbytes_ = 0;
  Clock::time_point start_ = Clock::now(), drawn_{};
  bool pipeclosed_ = false;
  int error_ = 0;
};

// Ctrl-C and a closed pipe, as the run wants them; the previous handling is restored at the end.
class SignalScope {
 public:
  SignalScope() {
    interrupted.store(false);
    struct sigaction a {};
    a.sa_handler = oninterrupt;
    sigemptyset(&a.sa_mask);
    a.sa_flags = 0;  // no SA_RESTART: a blocked read returns
    sigaction(SIGINT, &a, &oldint_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldpipe_);
  }
  ~SignalScope() {
    sigaction(SIGINT, &oldint_, nullptr);
    sigaction(SIGPIPE, &oldpipe_, nullptr);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

 private:
  struct sigaction oldint_ {};
  struct sigaction oldpipe_ {};
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ > STDERR_FILENO) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ > STDERR_FILENO) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

const char* kFooter =
    R"(Input: CSV with a header row (RFC 4180: quoted cells, CRLF or LF, optional UTF-8
byte-order mark); column names in any case and order:
  name                      optional, default "star"
  ly, pc, parallax, parallax_mas, au
                            distance: each row fills exactly one (parallax in arcsec)
  vmag                      apparent visual magnitude, required
  teff | type [class]       each row fills teff (K) or type (A1, G2, V); class I, II, III,
                            IV, V, ZAMS, VI, VII (default V)
  structure, range          optional: polytrope index 3, 1.5, 3.5; range 5, 10, 20, 40, 1,
                            0.1 percent
  chemistry | x, y, cno     optional: schwarzschild, brask, experimental, clayton (default)
                            or 1, 2, 4, 5; or all three of x, y, cno
Other columns pass through. Numbers: one decimal number per cell, nothing else. An empty
optional cell takes the default.

Output (CSV, or JSON Lines with --format json), one row per input row, in input order:
  every input column as it came (input_NAME where the name is an output column's),
  line                      input line number the row starts on
  status                    ok, luminosity_limit, model_undefined, error
  error                     for a bad row: which column, which value, what is allowed
  type, class, teff_k (K), x, y, z, mu, cno
                            the star as understood (star_NAME where the input has NAME)
  at the nominal distance (step 10 of the scan):
  distance_ly (ly), luminosity_lsun (Lsun), mass_msun (Msun), radius_rsun (Rsun),
  central_temperature_k (K), central_density_kg_m3 (kg/m^3), nuclear_ratio (Lnuc/Lobs),
  verdict (PosAge, NegAge), age_yr (yr), core_lifetime_yr (yr),
  white_dwarf, red_dwarf, red_giant (true, false)
  posage_steps              how many of the 20 steps are PosAge
  zams_distance_ly (ly), zams_in_range (true, false), zams_kind (crossing, jump, none,
  limit), zams_side (in, nearer, farther)
Numbers are shortest round-trip; an undefined value is an empty cell (JSON null).

--output FILE writes FILE.partial, row by row, renamed to FILE at the end. After an
interruption (Ctrl-C, a kill, a power cut) --resume checks that FILE.partial holds this
input's rows (header, cells and line numbers) and continues after its last complete row;
without FILE.partial it starts from the beginning. A FILE.partial is never overwritten
without --resume.

--plot FILE draws an H-R diagram when the run ends, as SVG, PNG or PDF by the name's
extension (- for SVG on standard output): log Teff against log L/Lsun of every ok row,
coloured by its verdict, over the white-dwarf, red-dwarf and red-giant boxes (a fixed-seed
sample of 5000 above that many rows). It is drawn from the finished output, so a resumed
run draws every row; an interrupted run draws none.

Exit status:
  0    every row ok
  1    some row not ok (its status and error say why)
  2    usage error, or not a catalogue: before any row is written
  3    the output or the plot cannot be written
  130  interrupted by Ctrl-C)";

struct Options {
  std::string input;
  std::string output = "-";
  std::string format = "csv";
  int jobs = 0;
  bool resume = false;
  bool quiet = false;
  std::optional<std::string> plot;
};

// Why --plot cannot have the file it names, or nothing.
std::string plotclash(const Options& o) {
  if (!o.plot) return {};
  const std::string& p = *o.plot;
  if (p == "-")
    return o.output == "-"
               ? "--plot -: standard output carries the rows; give --output FILE for them"
               : std::string();
  if (o.input != "-" && samefile(p, o.input)) return "--plot " + p + ": is the input catalogue";
  if (o.output != "-" && samefile(p, o.output))
    return "--plot " + p + ": is the same file as --output";
  if (o.output != "-" && samefile(p, o.output + ".partial"))
    return "--plot " + p + ": is the file --output writes its rows to while it runs";
  if (!pictureformatof(p)) return pictureformaterror("--plot", p);
  return {};
}

// The diagram into the --plot file (or standard output), complete or not at all.
int writeplot(const Options& o, const HrDiagram& diagram) {
  std::string picture, error;
  if (!renderpicture(diagram.svg(), *pictureformatof(*o.plot), picture, error)) {
    say("--plot " + *o.plot + ": " + error);
    return kOutputFailed;
  }
  if (*o.plot == "-") {
    if (writeall(STDOUT_FILENO, picture, &error) != StreamWrite::failed) return kOk;
  } else {
    OutputFile file(*o.plot);
    if (file.prepare(picture) && file.commit()) return kOk;
    error = file.error();
  }
  say("--plot " + *o.plot + ": cannot write: " + error);
  return kOutputFailed;
}

int run(const Options& o) {
  const BatchFormat format = o.format == "json" ? BatchFormat::json : BatchFormat::csv;
  const bool fromstdin = o.input == "-";
  const std::string inputname = fromstdin ? "standard input" : o.input;
  const bool tostdout = o.output == "-";
  if (o.resume && tostdout) {
    say("--resume: needs --output FILE (the rows already written are read back from "
        "FILE.partial)");
    return kUsage;
  }
  const std::string clash = plotclash(o);
  if (!clash.empty()) {
    say(clash);
    return kUsage;
  }
  const auto started = Clock::now();

  Fd inputfd(fromstdin ? STDIN_FILENO : ::open(o.input.c_str(), O_RDONLY | O_CLOEXEC));
  if (inputfd.get() < 0) {
    say("cannot read " + o.input + ": " + std::strerror(errno));
    return kUsage;
  }
  std::uint64_t inputsize = 0;
  struct stat st {};
  if (::fstat(inputfd.get(), &st) == 0 && S_ISREG(st.st_mode))
    inputsize = static_cast<std::uint64_t>(st.st_size);

  SignalScope signals;
  FdSource source(inputfd.get(), inputname, &interrupted);
  CatalogueReader reader(source);
  BatchLayout layout;
  try {
    CatalogueRecord header;
    if (!reader.next(header)) {
      say(inputname + " is not a catalogue: it is empty (a header row is needed)");
      return kUsage;
    }
    if (!header.error.empty()) {
      say(inputname + " is not a catalogue: header row: " + header.error);
      return kUsage;
    }
    layout = batchlayout(header.cells);
  } catch (const NotACatalogue& e) {
    say(inputname + " is not a catalogue: " + e.what());
    return kUsage;
  } catch (const ReadInterrupted&) {
    return kInterrupted;
  } catch (const std::exception& e) {
    say(e.what());
    return kUsage;
  }

  // A device or a pipe named as the output (/dev/stdout, a FIFO) is written straight to: there
  // is no file to complete under another name.
  struct stat outst {};
  const bool direct = !tostdout && ::stat(o.output.c_str(), &outst) == 0 && !S_ISREG(outst.st_mode);
  if (direct && o.resume) {
    say("--resume: " + o.output + " is not a regular file");
    return kUsage;
  }
  const std::string partial = o.output + ".partial";
  Fd outputfd(tostdout ? STDOUT_FILENO : -1);
  if (direct) {
    outputfd = Fd(::open(o.output.c_str(), O_WRONLY | O_CLOEXEC));
    if (outputfd.get() < 0) {
      say("cannot write " + o.output + ": " + std::strerror(errno));
      return kOutputFailed;
    }
  }
  BatchCounts done;
  bool needheader = format == BatchFormat::csv;
  if (!tostdout && !direct) {
    const bool exists = ::access(partial.c_str(), F_OK) == 0;
    if (exists && !o.resume) {
      say(partial + " exists: an interrupted run; continue it with --resume, or remove it");
      return kUsage;
    }
    if (exists) {
      Fd fd(::open(partial.c_str(), O_RDWR | O_CLOEXEC));
      if (fd.get() < 0) {
        say("cannot open " + partial + ": " + std::strerror(errno));
        return kOutputFailed;
      }
      try {
        FdSource partialsource(fd.get(), partial);
        const ResumePoint point = resumepoint(partialsource, partial, format, layout, reader);
        if (::ftruncate(fd.get(), static_cast<off_t>(point.keep)) != 0 ||
            ::lseek(fd.get(), 0, SEEK_END) < 0) {
          say("cannot write " + partial + ": " + std::strerror(errno));
          return kOutputFailed;
        }
        done = point.counts;
        needheader = needheader && !point.header;
      } catch (const ResumeMismatch& e) {
        say(std::string(e.what()) + "; nothing was changed");
        return kUsage;
      } catch (const ReadInterrupted&) {
        return kInterrupted;
      } catch (const std::exception& e) {
        say(e.what());
        return kUsage;
      }
      outputfd = Fd(fd.release());
    } else {
      const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) {
        say("cannot write " + partial + ": " + std::strerror(errno));
        return kOutputFailed;
      }
      outputfd = Fd(fd);
    }
  }
  const std::string outputname = tostdout ? "standard output" : direct ? o.output : partial;

  const bool progress = !o.quiet && ::isatty(STDERR_FILENO) == 1;
  FdWriter writer(outputfd.get(), done, progress, inputsize);
  // The diagram is drawn from the output as written: read back from the finished file, or,
  // where there is no file to read (standard output, a device), from the rows as they go.
  HrDiagram diagram(fromstdin ? inputname : std::filesystem::path(o.input).filename().string());
  std::optional<BatchPlotFeed> feed;
  const bool readback = o.plot && !tostdout && !direct;
  if (o.plot && !readback) {
    feed.emplace(layout.columns, format, diagram);
    writer.plotinto(&*feed);
  }
  writer.markstart(reader.consumed());
  if (needheader && !writer.writeall(csvheader(layout))) {
    if (writer.pipeclosed()) return kOk;
    say("cannot write " + outputname + ": " + std::strerror(writer.error()));
    return kOutputFailed;
  }
  const PipelineEnd end = runbatchpipeline(reader, layout, format, o.jobs, writer, &interrupted);
  writer.clear();
  const BatchCounts& c = writer.counts();
  const int rowstatus = c.failed > 0 ? kRowsFailed : kOk;
  if (end.writerstopped) {
    if (writer.pipeclosed()) return rowstatus;  // the reader has seen enough
    say("cannot write " + outputname + ": " + std::strerror(writer.error()));
    return kOutputFailed;
  }
  const std::string summary =
      std::to_string(c.rows) + " rows, " + std::to_string(c.ok) + " ok, " +
      std::to_string(c.failed) + " failed, " +
      seconds(std::chrono::duration<double>(Clock::now() - started).count());
  if (end.readerror) {
    try {
      std::rethrow_exception(end.readerror);
    } catch (const std::exception& e) {
      say(std::string(e.what()) +
          (tostdout || direct ? "" : "; " + partial + " holds the rows before it"));
    }
    return kUsage;
  }
  if (end.interrupted) {
    if (!o.quiet) say(summary + ", interrupted");
    if (!tostdout && !direct) say(partial + " holds the rows done; continue with --resume");
    return kInterrupted;
  }
  if (!tostdout && !direct) {
    const int fd = outputfd.release();
    const bool synced = ::fsync(fd) == 0;
    const int syncerror = errno;
    if (::close(fd) != 0 || !synced) {
      say("cannot write " + partial + ": " + std::strerror(synced ? errno : syncerror));
      return kOutputFailed;
    }
    if (::rename(partial.c_str(), o.output.c_str()) != 0) {
      say("cannot rename " + partial + " to " + o.output + ": " + std::strerror(errno));
      return kOutputFailed;
    }
  }
  if (o.plot) {
    std::string error;
    if (readback && !plotoutputfile(o.output, format, diagram, error)) {
      say("--plot " + *o.plot + ": cannot read back " + o.output + ": " + error);
      return kOutputFailed;
    }
    if (writeplot(o, diagram) != kOk) return kOutputFailed;
  }
  if (!o.quiet) say(summary);
  return rowstatus;
}

}  // namespace

int runbatchcommand(int argc, char** argv) {
  Options o;
  o.jobs = static_cast<int>(tbb::info::default_concurrency());
  if (o.jobs < 1) o.jobs = 1;
  CLI::App app(
      "Scans every star of a catalogue on every core: one result row per star, in input order,\n"
      "with the star as understood, its values at the nominal distance and its ZAMS distance.\n",
      "marivolt batch");
  app.formatter(helpformatter(22));
  app.add_option("FILE", o.input, "the catalogue (CSV), - for standard input")
      ->required()
      ->type_name("")
      ->group("Input");
  app.set_version_flag("-V,--version", versiontext(), "the version and the licence");
  const char* output = "Output";
  app.add_option("-o,--output", o.output, "where the rows go (default -, standard output)")
      ->type_name("FILE")
      ->group(output);
  app.add_option("-f,--format", o.format,
                 "csv or json, JSON Lines (default: json for a .json or .jsonl --output)")
      ->type_name("F")
      ->check(CLI::IsMember({"csv", "json"}).description(""))
      ->group(output);
  app.add_option("--plot", o.plot, "also draw the rows as an H-R diagram: FILE.svg, .png or .pdf")
      ->type_name("FILE")
      ->group(output);
  const char* running = "Run";
  app.add_option("-j,--jobs", o.jobs, "rows scanned at once, 1 to 1024 (default: every core)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024).description(""))
      ->group(running);
  app.add_flag("--resume", o.resume, "continue an interrupted --output FILE run")->group(running);
  app.add_flag("--quiet", o.quiet, "no progress display and no summary line")->group(running);
  app.footer(kFooter);
  try {
    app.parse(argc, argv);  // argv[0], "batch", stands for the program name
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion&) {
    return printversion();
  } catch (const CLI::ParseError& e) {
    say(e.what());
    say("see 'marivolt batch --help' for the options");
    return kUsage;
  }
  if (app.count("--format") == 0)
    if (const std::optional<std::string> implied = dataformatof(o.output)) o.format = *implied;
  return run(o);
}

}  // namespace marivolt
