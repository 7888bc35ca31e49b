#include "cli/batch_command.hpp"

#include <fcntl.h>
#include <oneapi/tbb/info.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "cli/batch_pipeline.hpp"
#include "cli/batch_progress.hpp"
#include "cli/batch_resume.hpp"
#include "cli/batch_settings.hpp"
#include "cli/catalogue_help.hpp"
#include "cli/file_formats.hpp"
#include "cli/help_layout.hpp"
#include "cli/options.hpp"
#include "cli/output_file.hpp"
#include "cli/unknown_option.hpp"
#include "marivolt/outputs.hpp"
#include "render/hr_plot.hpp"
#include "render/output_table.hpp"
#include "render/picture.hpp"
#include "render/text_wrap.hpp"
#include "rows/batch_plot.hpp"
#include "rows/batch_row.hpp"
#include "rows/batch_row_text.hpp"
#include "rows/catalogue.hpp"
#include "rows/catalogue_files.hpp"
#include "rows/catalogue_input.hpp"
#include "rows/error_options.hpp"
#include "rows/version.hpp"

namespace marivolt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOk = 0, kRowsFailed = 1, kUsage = 2, kOutputFailed = 3;

// Set by Ctrl-C, SIGTERM or SIGHUP; read by the reading stage. Lock-free atomics are safe in
// a signal handler. `stopsignal` is the first of them to arrive: the exit status is 128 + it.
std::atomic<bool> interrupted{false};
std::atomic<int> stopsignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void oninterrupt(int signal) {
  int none = 0;
  stopsignal.compare_exchange_strong(none, signal);
  interrupted.store(true);
}

int interruptedstatus() {
  const int signal = stopsignal.load();
  return 128 + (signal != 0 ? signal : SIGINT);
}

void say(const std::string& text) {
  const std::string line = escapedcontrols("marivolt batch: " + text) + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

// Writes the rows in order, whole rows at a time (a file or a pipe then always ends with a
// whole row), keeps the counts and draws the progress line on a terminal. Rows that come
// quickly are gathered, up to 64 KiB or a tenth of a second, into one write; a row that comes
// after a pause of a tenth of a second goes out at once, and every note and progress line
// goes after the rows before it.
class FdWriter : public RowWriter {
 public:
  FdWriter(int fd, BatchCounts done, bool progress, std::uint64_t inputsize)
      : fd_(fd), counts_(done), progress_(progress), inputsize_(inputsize) {}

  bool write(std::string_view text, RowStatus status, std::uint64_t consumed,
             bool nearer_than_proxima) override {
    pending_.append(text);
    const auto now = Clock::now();
    if ((pending_.size() >= kGather || now - flushed_ >= kGatherTime) && !flush()) return false;
    if (feed_ != nullptr) feed_->addrow(text);
    ++counts_.rows;
    ++(status == RowStatus::ok ? counts_.ok : counts_.failed);
    if (nearer_than_proxima) ++counts_.nearer_than_proxima;
    ++fresh_;
    if (progress_ && now - drawn_ >= std::chrono::milliseconds(250)) {
      if (!flush()) return false;
      drawn_ = now;
      draw(now, consumed);
    }
    return true;
  }

  void note(std::string_view text) override {
    if (quiet_) return;
    // A note that cannot follow its rows is said anyway: the failed write ends the run next.
    flush();
    clear();
    say("note: " + std::string(text));
  }

  // The rows gathered so far, written; false (with the error kept) if they could not be.
  bool flush() {
    flushed_ = Clock::now();
    if (pending_.empty() || failed_) return !failed_;
    failed_ = !writeall(pending_);
    pending_.clear();
    return !failed_;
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

  // The count of the catalogue's rows, where one is being made.
  void countedby(const RowCounter* counter) { counter_ = counter; }
  // The count of the rows to do, where it is known before (a shard's).
  void total(long rows) { known_ = rows; }
  void markstart(std::uint64_t consumed) {
    start_ = Clock::now();
    startbytes_ = consumed;
  }
  const BatchCounts& counts() const { return counts_; }
  // The diagram that sees every row written (when the output cannot be read back).
  void plotinto(BatchPlotFeed* feed) { feed_ = feed; }
  bool pipeclosed() const { return pipeclosed_; }
  void quiet() { quiet_ = true; }
  int error() const { return error_; }

 private:
  void draw(Clock::time_point now, std::uint64_t consumed) {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    Progress p;
    p.done = counts_.rows;
    p.failed = counts_.failed;
    if (counter_ != nullptr) p.total = counter_->total();
    if (known_) p.total = known_;
    if (elapsed > 0) p.rate = static_cast<double>(fresh_) / elapsed;
    const std::uint64_t done = consumed - startbytes_;
    if (p.total && p.rate > 0) {
      p.left = static_cast<double>(std::max(0L, *p.total - p.done)) / p.rate;
    } else if (inputsize_ > 0) {
      // By the bytes read: the rows still to come are not counted yet.
      p.fraction = std::min(1.0, static_cast<double>(consumed) / static_cast<double>(inputsize_));
      if (inputsize_ > consumed && done > 0 && elapsed > 0)
        p.left = elapsed * static_cast<double>(inputsize_ - consumed) / static_cast<double>(done);
    }
    const std::string line = "\r" + progressline(p) + "\033[K";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  }

  static constexpr std::size_t kGather = 64 * 1024;
  static constexpr auto kGatherTime = std::chrono::milliseconds(100);

  int fd_;
  std::string pending_;  // whole rows not yet written
  Clock::time_point flushed_ = Clock::now();
  bool failed_ = false;
  BatchCounts counts_;
  long fresh_ = 0;                 // rows of this run, not the resumed ones
  BatchPlotFeed* feed_ = nullptr;  // where the rows go for the --plot diagram, if anywhere
  const RowCounter* counter_ = nullptr;
  std::optional<long> known_;
  bool progress_;
  std::uint64_t inputsize_, startbytes_ = 0;
  Clock::time_point start_ = Clock::now(), drawn_{};
  bool pipeclosed_ = false;
  bool quiet_ = false;  // --quiet: no notes either
  int error_ = 0;
};

// Ctrl-C, SIGTERM, SIGHUP and a closed pipe, as the run wants them: the first three stop the
// run on a row boundary, the last is seen as EPIPE. The previous handling is restored at the
// end. A signal that was ignored when the program started (nohup's SIGHUP) stays ignored.
class SignalScope {
 public:
  SignalScope() {
    interrupted.store(false);
    stopsignal.store(0);
    struct sigaction a {};
    a.sa_handler = oninterrupt;
    sigemptyset(&a.sa_mask);
    a.sa_flags = 0;  // no SA_RESTART: a blocked read returns
    for (std::size_t i = 0; i < kStops.size(); ++i) {
      sigaction(kStops[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN) sigaction(kStops[i], &a, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldpipe_);
  }
  ~SignalScope() {
    for (std::size_t i = 0; i < kStops.size(); ++i) sigaction(kStops[i], &old_[i], nullptr);
    sigaction(SIGPIPE, &oldpipe_, nullptr);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

 private:
  static constexpr std::array<int, 3> kStops = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> old_{};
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

const char* kFooterStart =
    R"(Input: CSV with a header row (RFC 4180: quoted cells, CRLF or LF, optional UTF-8
byte-order mark), its cells separated by commas, semicolons or tabs: the one of them that
splits the header into the most column names below (comma on a tie), or --delimiter's; #
comment lines before the header and blanks around cells are dropped. Or VizieR's ASU-TSV
and CSV (units and dashes rows), ECSV, VOTable or a FITS table, each plain or compressed
with gzip, bzip2, xz or zstd: told by the content, or by --input-format. A column in a unit
is the field of that unit (a parallax in mas is parallax_mas); --map COLUMN=FIELD says it.
Column names (or their aliases, as 'marivolt fields' lists them) in any case and order,
blanks ignored:
)";

// After the columns (made from the field table).
const char* kFooterAfterColumns =
    R"(A type may carry its class (G2V, K0 IV); a class may also be Ia, Iab, Ib, Ia+ or 0 (class
I), or a range such as IV-V (its first class; a note on standard error, once per value).
Other columns pass through (one whose name is near a field's gets a note asking whether it
was meant). Numbers: one decimal number per cell, nothing else. An empty (or null)
optional cell takes the default.

)";

const char* kFooterEnd =
    R"(Numbers are shortest round-trip; an undefined value is an empty cell (JSON null).

--output FILE writes FILE.partial, row by row, renamed to FILE at the end; beside it
FILE.partial.settings holds what changes the rows' bytes (the version, --format, --columns,
the separator, --samples, --seed, --quantiles, the input files), written before the first
row and removed with FILE.partial. After an interruption (Ctrl-C, a kill, a power cut)
--resume checks those settings, that FILE.partial holds this input's rows (header, cells
and line numbers) and, computed again, the last 100 rows and 100 spread over the file, and
continues after its last complete row; without FILE.partial it starts from the beginning.
A run locks its FILE.partial: a second run on it at the same time is refused. A
FILE.partial is never overwritten without --resume.

Several FILEs are read in order into one output, each with the first's columns: a file
column (the name as given) comes before line, each line its file's own, and the rows are
numbered through all the files (the draws' index). --shard I/N writes only the I-th of N
contiguous parts of the rows, counted first: each part with the header, so that the N
outputs, the later headers dropped, are the whole run's bytes (a job array's tasks).

--plot FILE draws an H-R diagram when the run ends, as SVG, PNG or PDF by the name's
extension (- for SVG on standard output): log Teff against log L/Lsun of every ok row,
coloured by its verdict, over the white-dwarf, red-dwarf and red-giant boxes (a fixed-seed
sample of 5000 above that many rows). It is drawn from the finished output, so a resumed
run draws every row; an interrupted run draws none.

The input may not be the output or its FILE.partial (compared by device and inode, standard
input too). A FILE that is a symbolic link stays one: the file it names is replaced. A
FILE.partial must be a regular file, never a link. A header may have at most 10000
columns, a row at most 4 MiB.

Exit status:
  0    every row ok
  1    some row not ok (its status and error say why)
  2    usage error, or not a catalogue: before any row is written
  3    the output or the plot cannot be written (a missing or read-only folder is found
       before the first row)
  130  interrupted by Ctrl-C (129 SIGHUP, 143 SIGTERM: the same stop, on a row boundary))";

// The output's columns, from the output table.
std::string footer() {
  std::string text = kFooterStart;
  text += cataloguecolumnlines(28, 90);
  text += kFooterAfterColumns;
  text +=
      "Output (CSV, or JSON Lines with --format json), one row per input row, in input "
      "order:\n  every input column as it came (input_NAME where the name is an output "
      "column's),\n";
  text += outputlines(OutputSection::row, output_place::batch, 28, 90);
  text += wrappedtext("  ",
                      outputlist(OutputSection::star, output_place::batch, true) +
                          ": the star as understood (star_NAME where the input has NAME)",
                      90);
  text +=
      wrappedtext("  ",
                  "at the nominal distance (step 10 of the scan): " +
                      outputlist(OutputSection::step, output_place::batch, true) +
                      "; with --columns all every further quantity of 'scan --columns all'; then " +
                      outputlist(OutputSection::zams, output_place::batch, true),
                  90);
  text += wrappedtext(
      "  ",
      "for each distance column in another unit (" + twindistancenames() +
          "): its twins "
          "distance_<unit> after distance_ly and zams_distance_<unit> after zams_distance_ly, in "
          "that unit, blank in the rows that gave another distance",
      90);
  std::string summarized;
  for (std::string_view q : summarized_quantities(DistanceUnit::ly))
    summarized += (summarized.empty() ? "" : ", ") + std::string(q);
  text += wrappedtext("  ",
                      "with an error column: <quantity>_q16, <quantity>_q50, <quantity>_q84 "
                      "(--quantiles picks others: q02_5 for 2.5) for " +
                          summarized +
                          " (and distance_<unit>, zams_distance_<unit> for each other distance "
                          "column), then p_past_zams (" +
                          std::string(find_output("p_past_zams", OutputSection::errors)->meaning) +
                          "), draws_dropped, draws_luminosity_limit, draws_undefined (the draws "
                          "without a model, by why); blank without errors; empty percentiles "
                          "of a row with errors say why in its error cell",
                      90);
  text += "'marivolt fields --outputs' lists every column with its unit and meaning.\n";
  return text + kFooterEnd;
}

// --jobs as a count: the whole text one whole number from 1 to 1024.
std::optional<int> jobsvalue(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 1024)
    return std::nullopt;
  return n;
}

struct Options {
  std::vector<std::string> inputs;  // FILE..., in order
  std::string input;                // the first of them
  std::string output = "-";
  std::string format = "csv";
  int jobs = 0;
  bool resume = false;
  bool quiet = false;
  bool nosync = false;  // --no-sync: the finished files are not flushed to the disk
  std::optional<std::string> plot;
  InputOptions input_options;       // --input-format, --table, --map, --delimiter
  std::string columns = "default";  // or all
  std::optional<std::string> samples, seed, quantiles;
  BatchErrorSettings errors;
  std::uint64_t shard = 1, shards = 1;  // --shard I/N
};

// --shard's I/N: whole numbers, 1 <= I <= N <= 1000000.
bool shardvalue(std::string_view text, std::uint64_t& index, std::uint64_t& count) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  auto whole = [](std::string_view t, std::uint64_t& v) {
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && end == t.data() + t.size() && !t.empty() && t[0] != '+';
  };
  return whole(text.substr(0, slash), index) && whole(text.substr(slash + 1), count) &&
         index >= 1 && index <= count && count <= 1000000;
}

// Why --plot cannot have the file it names, or nothing. `partial` is where --output's rows go
// while the run goes.
std::string plotclash(const Options& o, const std::string& partial) {
  if (!o.plot) return {};
  const std::string& p = *o.plot;
  if (p == "-")
    return o.output == "-"
               ? "--plot -: standard output carries the rows; give --output FILE for them"
               : std::string();
  if (o.input != "-" && samefile(p, o.input)) return "--plot " + p + ": is the input catalogue";
  if (o.output != "-" && samefile(p, o.output))
    return "--plot " + p + ": is the same file as --output";
  if (o.output != "-" && samefile(p, partial))
    return "--plot " + p + ": is the file --output writes its rows to while it runs";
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
    OutputFile file(*o.plot, !o.nosync);
    if (file.prepare(picture) && file.commit()) return kOk;
    error = file.error();
  }
  say("--plot " + *o.plot + ": cannot write: " + error);
  return kOutputFailed;
}

// A file's identity, which tells whether two names (or a name and standard input) are one
// file: hard links and symbolic links to a file share it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
  bool operator==(const FileId& other) const {
    return known && other.known && device == other.device && inode == other.inode;
  }
};

FileId fileid(const struct stat& st) {
  return {st.st_dev, st.st_ino, true};
}

FileId fileid(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? fileid(st) : FileId{};
}

// The bytes of an open file from `start` to `end` (fewer where it is shorter).
std::string bytesat(int fd, std::uint64_t start, std::uint64_t end) {
  std::string text(end - start, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n =
        ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

std::string shortestnumber(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

// A file as the settings name it: its absolute path, links resolved, so that another way of
// naming it (from another folder) is the same input.
std::string inputpath(const std::string& name) {
  if (name == "-") return "-";
  std::error_code error;
  const std::filesystem::path path = std::filesystem::weakly_canonical(name, error);
  return error ? name : path.string();
}

// Every setting that changes a row's bytes, with the values in effect (a default as itself).
RunSettings runsettings(const Options& o, const CatalogueStream& input) {
  RunSettings s;
  auto add = [&](const char* key, std::string value) {
    s.entries.emplace_back(key, std::move(value));
  };
  add("version", programversion());
  add("format", o.format);
  add("columns", o.columns);
  // How the input was read: its form as told or forced, the separator, the table, the mapping.
  add("input-format", std::string(inputformatname(input.format())));
  add("delimiter", input.delimiter() == 0 ? "none" : delimitername(input.delimiter()));
  add("table", std::to_string(o.input_options.table));
  for (const auto& [column, field] : o.input_options.map) add("map", column + "=" + field);
  add("samples", shortestnumber(o.errors.samples.value_or(kDefaultSamples)));
  add("seed", shortestnumber(o.errors.seed.value_or(static_cast<double>(kDefaultSeed))));
  std::string quantiles;
  for (const double q : o.errors.quantiles.value_or(std::vector<double>{16, 50, 84}))
    quantiles += (quantiles.empty() ? "" : ",") + shortestnumber(q);
  add("quantiles", quantiles);
  for (const std::string& input : o.inputs) add("input", inputpath(input));
  add("shard", std::to_string(o.shard) + "/" + std::to_string(o.shards));
  return s;
}

// One run of the command, in the order it happens: the options checked, the input opened and
// its header read, the output opened (a fresh FILE.partial, or an interrupted run's checked and
// continued), the rows, and the output published. A step that ends the run gives its status.
class BatchRun {
 public:
  explicit BatchRun(const Options& o)
      : o_(o),
        format_(o.format == "json" ? BatchFormat::json : BatchFormat::csv),
        fromstdin_(o.input == "-"),
        tostdout_(o.output == "-"),
        inputname_(fromstdin_ ? "standard input" : o.input),
        target_(tostdout_ ? std::string() : linktarget(o.output, &targeterror_)),
        partial_(target_ + ".partial"),
        settingsfile_(partial_ + ".settings"),
        needheader_(format_ == BatchFormat::csv) {}

  int run() {
    for (Step step : {&BatchRun::checkoptions, &BatchRun::openinput, &BatchRun::readheader,
                      &BatchRun::openoutput})
      if (const Status status = (this->*step)()) return *status;
    return writerows();
  }

 private:
  using Status = std::optional<int>;  // the exit status, when the run ends at a step
  using Step = Status (BatchRun::*)();

  static int fail(int status, const std::string& message) {
    say(message);
    return status;
  }
  bool tofile() const { return !tostdout_ && !direct_; }

  Status checkoptions() {
    if (o_.resume && tostdout_)
      return fail(kUsage,
                  "--resume: needs --output FILE (the rows already written are read back from "
                  "FILE.partial)");
    const std::string clash = plotclash(o_, partial_);
    if (!clash.empty()) return fail(kUsage, clash);
    return {};
  }

  // The input, which the output must not overwrite: a catalogue given as --output (or as its
  // partial file), by its name or on standard input, is refused before anything is written.
  Status openinput() {
    inputfd_ = Fd(fromstdin_ ? STDIN_FILENO : ::open(o_.input.c_str(), O_RDONLY | O_CLOEXEC));
    if (inputfd_.get() < 0)
      return fail(kUsage, "cannot read " + o_.input + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(inputfd_.get(), &st) == 0) {
      if (S_ISREG(st.st_mode)) {
        // Standard input may be a file read partly already: the run starts where it stands.
        const off_t at = ::lseek(inputfd_.get(), 0, SEEK_CUR);
        inputstart_ = at > 0 ? at : 0;
        inputsize_ = static_cast<std::uint64_t>(std::max<off_t>(st.st_size - inputstart_, 0));
      }
      if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) {
        const FileId input = fileid(st);
        if (!tostdout_ && fileid(o_.output) == input)
          return fail(kUsage, "--output " + o_.output + ": is the input catalogue (" + inputname_ +
                                  "); nothing was changed");
        if (!tostdout_ && fileid(partial_) == input)
          return fail(kUsage, "--output " + o_.output + ": its " + partial_ +
                                  " is the input catalogue (" + inputname_ +
                                  "); nothing was changed");
        if (o_.plot && *o_.plot != "-" && fileid(*o_.plot) == input)
          return fail(kUsage, "--plot " + *o_.plot + ": is the input catalogue");
      }
    }
    // The further files: each readable, and none an output.
    for (std::size_t k = 1; k < o_.inputs.size(); ++k) {
      const std::string& name = o_.inputs[k];
      struct stat other {};
      if (::stat(name.c_str(), &other) != 0)
        return fail(kUsage, "cannot read " + name + ": " + std::strerror(errno));
      const FileId id = fileid(other);
      if (S_ISREG(other.st_mode)) inputsize_ += static_cast<std::uint64_t>(other.st_size);
      if (!tostdout_ && (fileid(o_.output) == id || fileid(partial_) == id))
        return fail(kUsage, "--output " + o_.output + ": is the input catalogue " + name +
                                "; nothing was changed");
      if (o_.plot && *o_.plot != "-" && fileid(*o_.plot) == id)
        return fail(kUsage, "--plot " + *o_.plot + ": is the input catalogue " + name);
    }
    // After the clashes, which say more about a mistyped name than its extension does.
    if (o_.plot && !pictureformatof(*o_.plot))
      return fail(kUsage, pictureformaterror("--plot", *o_.plot));
    signals_.emplace();
    return {};
  }

  Status readheader() {
    try {
      try {
        // The file's header (and what lies before it) read by the reader of its form.
        reader_ =
            opencatalogue(std::make_unique<FdSource>(inputfd_.get(), inputname_, &interrupted),
                          inputname_, o_.input_options, fromstdin_ ? std::string() : o_.input);
      } catch (const NotACatalogue& e) {
        return fail(kUsage, inputname_ + " is not a catalogue: " + e.what());
      }
      try {
        layout_ =
            batchlayout(reader_->columns(), o_.input_options.map, o_.errors, o_.columns == "all");
        settings_ = runsettings(o_, *reader_);
        if (o_.inputs.size() > 1) addfilecolumn(layout_, o_.inputs);
      } catch (const ErrorsWithoutErrorColumn& e) {
        return fail(kUsage, e.what());
      } catch (const NotACatalogue& e) {
        // A header of one cell holding another separator: say what was split, and how.
        std::string told;
        const std::vector<std::string> header = reader_->header();
        if (header.size() == 1 && reader_->delimiter() != 0)
          for (const char d : kDelimiters)
            if (d != reader_->delimiter() && header[0].find(d) != std::string::npos)
              told = " (the cells were separated by " + delimitername(reader_->delimiter()) +
                     (o_.input_options.delimiter != 0 ? ", as --delimiter says" : "") + ")";
        return fail(kUsage, inputname_ + " is not a catalogue: " + e.what() + told);
      }
      if (!o_.quiet) {
        for (const std::string& note : reader_->notes()) say("note: " + note);
        for (const std::string& note : layout_.notes) say("note: " + note);
      }
      notessaid_ = reader_->notes().size();
      if (o_.inputs.size() > 1 || o_.shards > 1)
        if (const Status status = chainfiles()) return status;
    } catch (const RecordTooLong& e) {
      return fail(kUsage, inputname_ + " is not a catalogue: " + e.what());
    } catch (const ReadInterrupted&) {
      return interruptedstatus();
    } catch (const std::bad_alloc&) {
      throw;  // memory, not the file: said by the program
    } catch (const std::exception& e) {
      return fail(kUsage, e.what());
    }
    return {};
  }

  // Several files, or a shard of them: each further file's header checked against the first's,
  // the rows of every file counted for a shard (a pass of its own, before any row is written),
  // and the reader replaced by one that reads them in turn, numbering the rows through all.
  Status chainfiles() {
    const std::vector<InputColumn>& columns = reader_->columns();
    auto same = [&](const std::vector<InputColumn>& other) {
      if (other.size() != columns.size()) return false;
      for (std::size_t i = 0; i < other.size(); ++i)
        if (other[i].name != columns[i].name || other[i].unit != columns[i].unit) return false;
      return true;
    };
    auto names = [](const std::vector<InputColumn>& c) {
      std::string text;
      for (std::size_t i = 0; i < c.size() && i < 12; ++i)
        text += (i > 0 ? "," : "") + batchshownvalue(c[i].name) +
                (c[i].unit.empty() ? "" : " [" + batchshownvalue(c[i].unit) + "]");
      return text + (c.size() > 12 ? ",... (" + std::to_string(c.size()) + " columns)" : "");
    };
    std::uint64_t rows = 0;
    for (std::size_t k = 0; k < o_.inputs.size(); ++k) {
      if (k == 0 && o_.shards == 1) continue;
      const std::string& name = o_.inputs[k];
      std::unique_ptr<CatalogueStream> file;
      try {
        file = opencatalogue(name, o_.input_options, &interrupted);
      } catch (const NotACatalogue& e) {
        return fail(kUsage, name + " is not a catalogue: " + e.what());
      } catch (const std::system_error& e) {
        return fail(kUsage, e.what());
      }
      if (!same(file->columns()))
        return fail(kUsage, name + ": its columns (" + names(file->columns()) +
                                ") are not those of " + o_.inputs[0] + " (" + names(columns) +
                                "): the files of one run share one header");
      if (o_.shards == 1) continue;
      CatalogueRecord record;
      while (file->next(record)) ++rows;
    }
    RowRange range;
    if (o_.shards > 1) {
      range = shardrange(rows, o_.shard, o_.shards);
      shardrows_ = static_cast<long>(range.last - range.first);
    }
    auto open = [this](std::size_t k) {
      return opencatalogue(o_.inputs[k], o_.input_options, &interrupted);
    };
    reader_ = std::make_unique<CatalogueFiles>(std::move(reader_), o_.inputs.size(), open, range);
    notessaid_ = reader_->notes().size();
    return {};
  }

  // A device or a pipe named as the output (/dev/stdout, a FIFO) is written straight to: there
  // is no file to complete under another name. A file is written as FILE.partial.
  Status openoutput() {
    // The files of the run's end are checked before its first row: a --plot into a missing or
    // read-only folder, or a folder where --output's file would go, is said now. (FILE.partial,
    // made next, says the same of --output's folder.)
    if (o_.plot && *o_.plot != "-")
      if (const std::string problem = outputproblem(*o_.plot); !problem.empty())
        return fail(kOutputFailed, "--plot " + *o_.plot + ": cannot write: " + problem);
    // A folder, a loop of links or a file the user may not write (mode 0444) is refused as
    // a shell's `>` refuses it; a link to nowhere makes the file it names.
    if (!tostdout_)
      if (const int refused = targeterror_ != 0 ? targeterror_ : replaceproblem(target_))
        return fail(kOutputFailed,
                    "--output " + o_.output + ": cannot write: " + std::strerror(refused));
    if (tostdout_) {
      outputfd_ = Fd(STDOUT_FILENO);
      return {};
    }
    struct stat outst {};
    direct_ = ::stat(target_.c_str(), &outst) == 0 && !S_ISREG(outst.st_mode);
    if (direct_) {
      if (o_.resume) return fail(kUsage, "--resume: " + o_.output + " is not a regular file");
      if (S_ISFIFO(outst.st_mode)) return openfifo();
      outputfd_ = Fd(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
      if (outputfd_.get() < 0) return fail(kOutputFailed, writeproblem(std::strerror(errno)));
      return {};
    }
    // Anything at the partial's name counts, a link to nowhere too.
    struct stat partialst {};
    const bool exists = ::lstat(partial_.c_str(), &partialst) == 0;
    if (exists && !o_.resume)
      return fail(
          kUsage,
          partial_ + " exists: an interrupted run; continue it with --resume, or remove it");
    return exists ? resumepartial() : createpartial();
  }

  // A FIFO opens once something reads it; until then a stop signal ends the run as it ends one
  // anywhere else (with 128 + the signal), so the wait is in short polls, not in open().
  Status openfifo() {
    for (;;) {
      if (interrupted.load()) {
        if (!o_.quiet) say("--output " + o_.output + ": interrupted while waiting for a reader");
        return interruptedstatus();
      }
      const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        outputfd_ = Fd(fd);
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
          return fail(kOutputFailed, writeproblem(std::strerror(errno)));
        return {};
      }
      if (errno != ENXIO && errno != EINTR)
        return fail(kOutputFailed, writeproblem(std::strerror(errno)));
      ::poll(nullptr, 0, 50);  // nobody reads it yet
    }
  }

  // The partial file is made new: never through a link, never over another file. It has the
  // permissions of the file it is to replace from the start (a 0600 file's rows are not
  // readable by others while the run goes). It is locked for as long as the run writes it,
  // and its settings are written beside it before any row.
  Status createpartial() {
    struct stat targetst {};
    const bool replaces = ::stat(target_.c_str(), &targetst) == 0 && S_ISREG(targetst.st_mode);
    partialmode_ = replaces ? targetst.st_mode & 0777 : 0666;
    Fd fd(::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 partialmode_));
    if (fd.get() < 0 && errno == EEXIST)
      return fail(
          kUsage,
          partial_ + " exists: an interrupted run; continue it with --resume, or remove it");
    if (fd.get() < 0)
      return fail(kOutputFailed, "--output " + o_.output + ": cannot write " + partial_ + ": " +
                                     std::strerror(errno));
    if (const Status status = lockpartial(fd.get())) return status;
    if (const Status status = writesettings()) {
      ::unlink(partial_.c_str());
      return status;
    }
    outputfd_ = std::move(fd);
    return {};
  }

  // An exclusive lock on the partial file, taken at once or not at all: a second run on the
  // same FILE.partial is refused while the first holds it. The lock is on the file the name
  // stands for now; a run that finished meanwhile has renamed it away.
  Status lockpartial(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK)
        return fail(kUsage, partial_ +
                                " is being written by another marivolt batch run (it holds the "
                                "file's lock); nothing was changed");
      return fail(kOutputFailed, "cannot lock " + partial_ + ": " + std::strerror(errno));
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) != 0 || ::lstat(partial_.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
      return fail(kUsage, partial_ +
                              " was finished or removed by another run meanwhile; "
                              "nothing was changed");
    return {};
  }

  // FILE.partial.settings: made anew (never through a link), synced (unless --no-sync), before
  // the first row.
  Status writesettings() {
    const std::string text = settingstext(settings_);
    Fd fd(::open(settingsfile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                 partialmode_));
    if (fd.get() < 0 || writeloop(fd.get(), text) != 0 || (!o_.nosync && ::fsync(fd.get()) != 0)) {
      const int error = errno;
      if (fd.get() >= 0) ::unlink(settingsfile_.c_str());
      errno = error;
      return fail(kOutputFailed, "--output " + o_.output + ": cannot write " + settingsfile_ +
                                     ": " + std::strerror(errno));
    }
    return {};
  }

  // The settings an interrupted run was begun with, compared with this run's. A partial file
  // without them (an earlier version's) cannot be checked: only an empty one is begun again.
  Status checksettings(int fd) {
    Fd file(::open(settingsfile_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) {
      struct stat st {};
      if (errno == ENOENT && ::fstat(fd, &st) == 0 && st.st_size == 0) {
        partialmode_ = st.st_mode & 0777;
        return writesettings();
      }
      return fail(kUsage, partial_ + " has no " + settingsfile_ +
                              " beside it (begun by an earlier marivolt, or the file was "
                              "removed), so what it was begun with cannot be checked: remove " +
                              partial_ + " and start afresh; nothing was changed");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        return fail(kOutputFailed, "cannot read " + settingsfile_ + ": " + std::strerror(errno));
      if (n == 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() > (std::size_t{64} << 20)) break;
    }
    const std::optional<RunSettings> then = parsesettings(text);
    if (!then)
      return fail(kUsage, settingsfile_ +
                              " is not the settings file of a marivolt batch run: " + partial_ +
                              " cannot be checked; remove both and start afresh; "
                              "nothing was changed");
    if (const std::string problem = settingsdiffer(*then, settings_, partial_); !problem.empty())
      return fail(kUsage, problem + "; nothing was changed");
    return {};
  }

  // An interrupted run's rows, checked against this input; a torn last row is cut off. Only a
  // regular file is continued: a link (planted, or to nowhere) or a FIFO is refused untouched.
  Status resumepartial() {
    Fd fd(::open(partial_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 && errno == ELOOP)
      return fail(kUsage, partial_ +
                              " is a symbolic link, not the file an interrupted run leaves; "
                              "nothing was changed");
    if (fd.get() < 0)
      return fail(kOutputFailed, "cannot open " + partial_ + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
      return fail(kUsage, partial_ + " is not a regular file; nothing was changed");
    if (const Status status = lockpartial(fd.get())) return status;
    if (const Status status = checksettings(fd.get())) return status;
    try {
      FdSource partialsource(fd.get(), partial_);
      const ResumePoint point = resumepoint(partialsource, static_cast<std::uint64_t>(st.st_size),
                                            partial_, format_, layout_, *reader_);
      checkkeptrows(
          point,
          [&](std::uint64_t start, std::uint64_t end) { return bytesat(fd.get(), start, end); },
          partial_, format_, layout_);
      if (::ftruncate(fd.get(), static_cast<off_t>(point.keep)) != 0 ||
          ::lseek(fd.get(), 0, SEEK_END) < 0)
        return fail(kOutputFailed, writeproblem(std::strerror(errno)));
      done_ = point.counts;
      needheader_ = needheader_ && !point.header;
    } catch (const ResumeMismatch& e) {
      return fail(kUsage, std::string(e.what()) + "; nothing was changed");
    } catch (const ReadInterrupted&) {
      return interruptedstatus();
    } catch (const std::bad_alloc&) {
      throw;  // memory, not the file: said by the program
    } catch (const std::exception& e) {
      return fail(kUsage, e.what());
    }
    outputfd_ = Fd(fd.release());
    return {};
  }

  // A write that failed, in the words of the option that named the file, as a refused
  // --plot says it: "--output o.csv: cannot write o.csv.partial: ...".
  std::string writeproblem(const std::string& error) const {
    if (tostdout_) return "standard output: cannot write: " + error;
    if (direct_) return "--output " + o_.output + ": cannot write: " + error;
    return "--output " + o_.output + ": cannot write " + partial_ + ": " + error;
  }

  std::string summary(const BatchCounts& c) const {
    std::string line = std::to_string(c.rows) + " rows, " + std::to_string(c.ok) + " ok, " +
                       std::to_string(c.failed) + " failed, " +
                       seconds(std::chrono::duration<double>(Clock::now() - started_).count());
    // The rows whose parallax no star but the Sun could have: most likely milliarcseconds.
    if (c.nearer_than_proxima != 0)
      line += "; " + std::to_string(c.nearer_than_proxima) +
              " with a parallax nearer than Proxima's (parallax_nearer_than_proxima)";
    return line;
  }

  // The rows through the pipeline, then what the way it ended asks for.
  int writerows() {
    // On a terminal; MARIVOLT_PROGRESS=1 draws it anywhere (for the tests).
    const char* forced = std::getenv("MARIVOLT_PROGRESS");
    const bool progress = !o_.quiet && (::isatty(STDERR_FILENO) == 1 ||
                                        (forced != nullptr && std::string_view(forced) == "1"));
    FdWriter writer(outputfd_.get(), done_, progress, inputsize_);
    // The rows of a file are counted beside the run, for "of N rows" and the time left.
    std::optional<RowCounter> counter;
    if (shardrows_) {
      writer.total(*shardrows_);
    } else if (progress && inputsize_ > 0 && o_.inputs.size() == 1) {
      InputOptions counting = o_.input_options;
      counting.format = reader_->format();
      counting.delimiter = reader_->delimiter();
      counter.emplace(inputfd_.get(), counting, inputname_, inputstart_);
      writer.countedby(&*counter);
    }
    if (o_.quiet) writer.quiet();
    // The diagram is drawn from the output as written: read back from the finished file, or,
    // where there is no file to read (standard output, a device), from the rows as they go.
    HrDiagram diagram(fromstdin_ ? inputname_
                                 : std::filesystem::path(o_.input).filename().string());
    std::optional<BatchPlotFeed> feed;
    if (o_.plot && !tofile()) {
      feed.emplace(layout_.columns, format_, diagram);
      writer.plotinto(&*feed);
    }
    writer.markstart(reader_->consumed());
    if (needheader_ && !writer.writeall(csvheader(layout_))) {
      if (writer.pipeclosed()) return kOk;
      return fail(kOutputFailed, writeproblem(std::strerror(writer.error())));
    }
    PipelineEnd end = runbatchpipeline(*reader_, layout_, format_, o_.jobs, writer, &interrupted);
    if (!writer.flush()) end.writerstopped = true;
    writer.clear();
    // What the reader saw only as it went (a VizieR file's further tables).
    if (!o_.quiet)
      for (std::size_t i = notessaid_; i < reader_->notes().size(); ++i)
        say("note: " + reader_->notes()[i]);
    const BatchCounts& c = writer.counts();
    const int rowstatus = c.failed > 0 ? kRowsFailed : kOk;
    if (end.writerstopped) {
      if (writer.pipeclosed()) return rowstatus;  // the reader has seen enough
      return fail(kOutputFailed, writeproblem(std::strerror(writer.error())));
    }
    if (end.readerror) {
      try {
        std::rethrow_exception(end.readerror);
      } catch (const std::exception& e) {
        say(std::string(e.what()) +
            (tofile() ? "; " + partial_ + " holds the rows before it" : ""));
      }
      return kUsage;
    }
    if (end.interrupted) {
      const int signal = stopsignal.load();
      if (!o_.quiet)
        say(summary(c) + ", interrupted" +
            (signal == SIGTERM  ? " (SIGTERM)"
             : signal == SIGHUP ? " (SIGHUP)"
                                : ""));
      if (tofile()) say(partial_ + " holds the rows done; continue with --resume");
      return interruptedstatus();
    }
    if (tofile())
      if (const Status status = publish()) return *status;
    if (o_.plot) {
      std::string error;
      if (tofile() && !plotoutputfile(target_, format_, diagram, error))
        return fail(kOutputFailed,
                    "--plot " + *o_.plot + ": cannot read back " + o_.output + ": " + error);
      if (writeplot(o_, diagram) != kOk) return kOutputFailed;
    }
    if (!o_.quiet) say(summary(c));
    return rowstatus;
  }

  // The finished partial file, synced (unless --no-sync), becomes FILE by a rename, with the
  // permissions of the file it replaces; the folder is synced after it.
  Status publish() {
    if (const int refused = replaceproblem(target_))
      return fail(kOutputFailed, "--output " + o_.output + ": cannot write: " +
                                     std::strerror(refused) + "; " + partial_ + " holds the rows");
    const char* step = nullptr;
    const int code = publishfile(outputfd_.release(), partial_, target_, !o_.nosync, &step);
    // The settings go with the partial file, once it is renamed (even if its folder's sync fails).
    if (code == 0 || std::string_view(step) == "folder") ::unlink(settingsfile_.c_str());
    if (code == 0) return {};
    if (std::string_view(step) == "write")
      return fail(kOutputFailed, writeproblem(std::strerror(code)));
    if (std::string_view(step) == "folder")
      return fail(kOutputFailed,
                  "--output " + o_.output + ": cannot sync its folder: " + std::strerror(code));
    return fail(kOutputFailed, "--output " + o_.output + ": cannot rename " + partial_ + " to " +
                                   o_.output + ": " + std::strerror(code));
  }

  const Options& o_;
  const BatchFormat format_;
  const bool fromstdin_, tostdout_;
  const std::string inputname_;
  int targeterror_ = 0;             // why --output names no file (ELOOP), found with target_
  const std::string target_;        // --output's file: a symbolic link followed to what it names
  const std::string partial_;       // target_ + ".partial", where the rows go while the run goes
  const std::string settingsfile_;  // partial_ + ".settings": what the run was begun with
  RunSettings settings_;            // once the header has told the separator
  mode_t partialmode_ = 0666;       // FILE.partial's, and its settings'
  bool direct_ = false;             // --output is a device or a FIFO, written straight to
  const Clock::time_point started_ = Clock::now();
  Fd inputfd_;
  std::uint64_t inputsize_ = 0;  // the bytes from inputstart_ to the end, for a regular file
  off_t inputstart_ = 0;
  std::optional<SignalScope> signals_;
  std::unique_ptr<CatalogueStream> reader_;
  std::optional<long> shardrows_;  // the rows of a --shard, counted before it
  std::size_t notessaid_ = 0;
  BatchLayout layout_;
  Fd outputfd_;
  BatchCounts done_;  // the rows an interrupted run already wrote
  bool needheader_;
};

int run(const Options& o) {
  BatchRun batch(o);
  return batch.run();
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
  addhelpflag(app, "batch");
  addoption(app, "batch", "FILE", o.inputs)->required();
  std::optional<std::string> delimiter;
  addoption(app, "batch", "--delimiter", delimiter)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return delimiterfrom(text) != 0 ? std::string() : text + " is not one of ',', ';', tab";
          },
          ""));
  std::optional<std::string> inputformat;
  addoption(app, "batch", "--input-format", inputformat)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return inputformatfrom(text) ? std::string()
                                         : text + " is not one of " + inputformatnames();
          },
          ""));
  addoption(app, "batch", "--table", o.input_options.table)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            int n = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            return ec == std::errc() && end == text.data() + text.size() && n >= 1
                       ? std::string()
                       : text + " is not a whole number from 1";
          },
          ""));
  std::vector<std::string> maps;
  addoption(app, "batch", "--map", maps)
      ->take_all()
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            const std::size_t eq = text.find('=');
            return eq != std::string::npos && eq > 0 && eq + 1 < text.size()
                       ? std::string()
                       : text + " is not COLUMN=FIELD";
          },
          ""));
  addversionflag(app, "batch", versiontext());
  addoption(app, "batch", "--output", o.output);
  CLI::Option* format = addoption(app, "batch", "--format", o.format)
                            ->check(CLI::IsMember(choicesof("batch", "--format")).description(""));
  addoption(app, "batch", "--columns", o.columns)
      ->check(CLI::IsMember(choicesof("batch", "--columns")).description(""));
  addoption(app, "batch", "--plot", o.plot);
  addoption(app, "batch", "--jobs", o.jobs)
      ->transform(CLI::Validator(
          [](std::string& text) -> std::string {
            return jobsvalue(text) ? std::string() : text + " is not a whole number from 1 to 1024";
          },
          ""));
  addflag(app, "batch", "--resume", o.resume);
  addflag(app, "batch", "--quiet", o.quiet);
  addflag(app, "batch", "--no-sync", o.nosync);
  std::optional<std::string> shard;
  addoption(app, "batch", "--shard", shard)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            std::uint64_t i = 0, n = 0;
            return shardvalue(text, i, n) ? std::string()
                                          : text +
                                                " is not I/N, whole numbers with 1 <= I <= N "
                                                "<= 1000000 (as 3/8: the third of eight parts)";
          },
          ""));
  addoption(app, "batch", "--samples", o.samples);
  addoption(app, "batch", "--seed", o.seed);
  addoption(app, "batch", "--quantiles", o.quantiles);
  app.footer(footer());
  // argv[0], "batch", stands for the program name.
  if (const std::optional<int> status = parsecommandline(app, argc, argv, "batch")) return *status;
  if (delimiter) o.input_options.delimiter = delimiterfrom(*delimiter);
  o.input = o.inputs.front();
  if (shard) shardvalue(*shard, o.shard, o.shards);
  if (o.inputs.size() > 1 && std::find(o.inputs.begin(), o.inputs.end(), "-") != o.inputs.end()) {
    say("FILE: - (standard input) cannot be one of several files; give it alone");
    return kUsage;
  }
  if (o.shards > 1 && o.input == "-") {
    say("--shard: needs catalogue files (their rows are counted first; standard input cannot "
        "be read twice)");
    return kUsage;
  }
  if (inputformat) o.input_options.format = *inputformatfrom(*inputformat);
  for (const std::string& m : maps) {
    const std::size_t eq = m.find('=');
    o.input_options.map.emplace_back(m.substr(0, eq), m.substr(eq + 1));
  }
  // The option's own count: App::count looks the name up in a noexcept function, where an
  // allocation that fails would end the program without a word.
  if (format->count() == 0)
    if (const std::optional<std::string> implied = dataformatof(o.output)) o.format = *implied;
  if (const std::string problem = batcherrorsettings(o.samples, o.seed, o.quantiles, o.errors);
      !problem.empty()) {
    say(problem);
    say("see 'marivolt batch --help' for the options");
    return kUsage;
  }
  return run(o);
}

}  // namespace marivolt
