#include "rows/catalogue_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "io/ascii_case.hpp"
#include "rows/batch_row.hpp"
#include "rows/catalogue_forms.hpp"

namespace marivolt {

namespace {

constexpr InputFormat kFormats[] = {InputFormat::automatic, InputFormat::csv,
                                    InputFormat::vizier,    InputFormat::ecsv,
                                    InputFormat::votable,   InputFormat::fits};

// A file opened by opencatalogue(path): closed with the stream.
class OwnedFdSource : public FdSource {
 public:
  OwnedFdSource(int fd, std::string name, const std::atomic<bool>* stop)
      : FdSource(fd, std::move(name), stop), fd_(fd) {}
  ~OwnedFdSource() override { ::close(fd_); }
  OwnedFdSource(const OwnedFdSource&) = delete;
  OwnedFdSource& operator=(const OwnedFdSource&) = delete;

 private:
  int fd_;
};

std::string_view extensionform(std::string name) {
  name = asciilower(name);
  for (std::string_view z : {".gz", ".bz2", ".xz", ".zst", ".zstd", ".gzip"})
    if (name.ends_with(z)) {
      name.resize(name.size() - z.size());
      break;
    }
  for (std::string_view e : {".fits", ".fit", ".fts", ".fits.fz"})
    if (name.ends_with(e)) return "fits";
  for (std::string_view e : {".vot", ".votable", ".xml"})
    if (name.ends_with(e)) return "votable";
  if (name.ends_with(".ecsv")) return "ecsv";
  return {};
}

// What the first bytes (decompressed) say the file is.
InputFormat contentform(std::string_view head) {
  if (head.starts_with("SIMPLE  =")) return InputFormat::fits;
  std::string_view text = head;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n'))
    text.remove_prefix(1);
  if (text.starts_with("<?xml") || text.starts_with("<VOTABLE") || text.starts_with("<!--"))
    return InputFormat::votable;
  if (text.starts_with("# %ECSV")) return InputFormat::ecsv;
  return InputFormat::automatic;  // text: CSV or VizieR, told by its rows
}

// The FITS bytes into a temporary file, which is gone once the reader has it open.
struct SpooledFile {
  std::string path;
  ~SpooledFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

void spool(ByteSource& source, SpooledFile& file) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern =
      std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/marivolt-fits-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0)
    throw std::system_error(
        errno, std::generic_category(),
        "cannot make a temporary file in " + pattern.substr(0, pattern.rfind('/')));
  file.path = pattern;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const std::size_t n = source.read(buffer.data(), buffer.size());
    if (n == 0) break;
    std::size_t at = 0;
    while (at < n) {
      const ssize_t w = ::write(fd, buffer.data() + at, n - at);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        const int e = errno;
        ::close(fd);
        throw std::system_error(e, std::generic_category(), "cannot write " + file.path);
      }
      at += static_cast<std::size_t>(w);
    }
  }
  ::close(fd);
}

}  // namespace

std::string_view inputformatname(InputFormat format) {
  switch (format) {
    case InputFormat::automatic:
      return "auto";
    case InputFormat::csv:
      return "csv";
    case InputFormat::vizier:
      return "vizier";
    case InputFormat::ecsv:
      return "ecsv";
    case InputFormat::votable:
      return "votable";
    case InputFormat::fits:
      return "fits";
  }
  return "auto";
}

std::optional<InputFormat> inputformatfrom(std::string_view name) {
  for (InputFormat f : kFormats)
    if (inputformatname(f) == name) return f;
  return std::nullopt;
}

std::string inputformatnames() {
  std::string names;
  for (InputFormat f : kFormats)
    names += (names.empty() ? "" : ", ") + std::string(inputformatname(f));
  return names;
}

std::vector<std::string> CatalogueStream::header() const {
  std::vector<std::string> names;
  names.reserve(columns_.size());
  for (const InputColumn& c : columns_) names.push_back(c.name);
  return names;
}

void CatalogueStream::describe(detail::StreamFacts facts) {
  columns_ = std::move(facts.columns);
  format_ = facts.format;
  compression_ = facts.compression;
  for (std::string& n : facts.notes) notes_.push_back(std::move(n));
  delimiter_ = facts.delimiter;
}

std::size_t FdSource::read(char* buffer, std::size_t size) {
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
    throw std::system_error(errno, std::generic_category(), "cannot read " + name_);
  }
}

namespace detail {

std::string floattext(float value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, ec == std::errc() ? end : text);
}

std::string doubletext(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, ec == std::errc() ? end : text);
}

}  // namespace detail

std::unique_ptr<CatalogueStream> opencatalogue(std::unique_ptr<ByteSource> source,
                                               const std::string& name, const InputOptions& options,
                                               const std::string& file) {
  if (options.table < 0) throw NotACatalogue("--table: counts tables from 1");
  detail::InputChain chain;
  chain.raw = std::move(source);
  chain.decompressed = std::make_unique<DecompressingSource>(*chain.raw, name);
  chain.content = std::make_unique<HeadSource>(*chain.decompressed);
  const Compression compression = chain.decompressed->compression();
  const InputFormat content = contentform(chain.content->head(512));
  const std::string_view byname = extensionform(name);
  InputFormat format = options.format;
  if (format == InputFormat::automatic) {
    format = content;
    if (format == InputFormat::automatic && byname == "fits")
      throw NotACatalogue(
          "its name says FITS but it does not begin as a FITS file does "
          "(SIMPLE  = T); --input-format tells another form");
    if (format == InputFormat::automatic && byname == "votable")
      throw NotACatalogue(
          "its name says VOTable but it does not begin as an XML file does; "
          "--input-format tells another form");
  }
  if (format == InputFormat::fits && content != InputFormat::fits)
    throw NotACatalogue("it is not a FITS file: it does not begin with SIMPLE  = T");
  if (format == InputFormat::votable && content != InputFormat::votable)
    throw NotACatalogue("it is not a VOTable: it does not begin as an XML file does");
  if (format == InputFormat::fits) {
    // cfitsio reads a file: the file itself where it is one and not compressed, else a copy.
    struct stat st {};
    if (compression == Compression::none && !file.empty() && ::stat(file.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
      return detail::openfits(file, compression, options);
    SpooledFile copy;
    spool(*chain.content, copy);
    return detail::openfits(copy.path, compression, options);
  }
  if (format == InputFormat::votable) return detail::openvotable(std::move(chain), options);
  if (format == InputFormat::ecsv && content != InputFormat::ecsv)
    throw NotACatalogue("it is not ECSV: its first line is not # %ECSV 1.0");
  return detail::opentext(std::move(chain), format, options);
}

std::unique_ptr<CatalogueStream> opencatalogue(const std::string& path, const InputOptions& options,
                                               const std::atomic<bool>* stop) {
  if (path == "-")
    return opencatalogue(std::make_unique<FdSource>(STDIN_FILENO, "standard input", stop),
                         "standard input", options, std::string());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw std::system_error(EISDIR, std::generic_category(), "cannot read " + path);
  }
  return opencatalogue(std::make_unique<OwnedFdSource>(fd, path, stop), path, options, path);
}

}  // namespace marivolt
