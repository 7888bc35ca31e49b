// Catalogue files of every form, as one stream of rows of text cells: CSV (comma, semicolon or
// tab; # comment lines before the header; blanks around cells dropped), VizieR's ASU-TSV and
// its CSV (preamble, names, units and dashes rows; several tables), ECSV (its YAML header),
// VOTable (TABLEDATA, BINARY, BINARY2) and FITS tables, each plain or compressed with gzip,
// bzip2, xz or zstd. The form is told by the content (and the name's extension), or forced.
// Rows are read one at a time in constant memory whatever the file's size.
//
// The shape, for a caller that reads files (one batch over many files, shards, Python):
//
//   InputOptions options;                      // --input-format, --table, --delimiter, --map
//   std::unique_ptr<CatalogueStream> s = opencatalogue("stars.vot.gz", options, &stop);
//   s->columns();                              // names and units as the file states them
//   BatchLayout layout = batchlayout(s->columns(), options.map, errors, all);
//   CatalogueRecord r;
//   while (s->next(r)) computebatchrow(layout, r.cells, r.line, r.error, r.index - 1);
//
// opencatalogue() reads the header (and throws NotACatalogue, whose text follows "FILE is not
// a catalogue: "); next() gives the data rows only, each cell a value as text (a typed file's
// missing values empty, a float32 as its shortest decimal), r.index counting them from 1.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rows/catalogue.hpp"
#include "rows/decompress.hpp"

namespace marivolt {

enum class InputFormat { automatic, csv, vizier, ecsv, votable, fits };
// "auto", "csv", "vizier", "ecsv", "votable", "fits".
std::string_view inputformatname(InputFormat format);
std::optional<InputFormat> inputformatfrom(std::string_view name);
// "auto, csv, vizier, ecsv, votable, fits": the names --input-format takes.
std::string inputformatnames();

struct InputOptions {
  InputFormat format = InputFormat::automatic;
  int table = 0;       // --table N: the file's N-th table, from 1; 0: the first (noted if more)
  char delimiter = 0;  // CSV's separator; 0: the one the header line tells
  // --map COLUMN=FIELD, in the order given: the field a column gives whatever its name.
  std::vector<std::pair<std::string, std::string>> map;
  std::size_t maxrecord = CatalogueReader::kMaxRecordBytes;
};

// One column as the file declares it.
struct InputColumn {
  std::string name;  // as the file spells it (blanks around it dropped)
  std::string unit;  // as the file states it ("mas", "mag", "K"); empty where it states none
  std::string ucd;   // VOTable's and VizieR's UCD, where given
};

namespace detail {
struct StreamFacts;
}

class CatalogueStream {
 public:
  virtual ~CatalogueStream() = default;
  // The next data row; false at the end of the (chosen) table. Cells are one per column except
  // in a CSV row of another width; `error` says why a record is not well-formed. Throws
  // RecordTooLong, what the source throws (ReadInterrupted, a read error) and
  // std::runtime_error for a file that breaks off or goes wrong past its header.
  virtual bool next(CatalogueRecord& record) = 0;
  // The bytes of the file read so far: compressed bytes for a compressed file.
  virtual std::uint64_t consumed() const = 0;

  const std::vector<InputColumn>& columns() const { return columns_; }
  std::vector<std::string> header() const;  // the columns' names
  InputFormat format() const { return format_; }
  Compression compression() const { return compression_; }
  // What the reader noticed about the file, for standard error: more tables than the one read
  // (a VizieR file's further tables are seen only when its first ends: look again then).
  const std::vector<std::string>& notes() const { return notes_; }
  // The CSV separator, for a CSV or VizieR file; 0 for the other forms.
  char delimiter() const { return delimiter_; }

 protected:
  void describe(detail::StreamFacts facts);
  void note(std::string text) { notes_.push_back(std::move(text)); }

  std::vector<InputColumn> columns_;
  InputFormat format_ = InputFormat::csv;
  Compression compression_ = Compression::none;
  std::vector<std::string> notes_;
  char delimiter_ = 0;
};

// The catalogue in `source`, named `name` in messages and told partly by `name`'s extension
// (empty for none). `file`, where the bytes are a regular file's, lets a FITS file be read
// from it; without it (or compressed) the FITS bytes are copied to a temporary file first. Throws
// NotACatalogue for a file that is not one of the forms or whose header is not a table's, and what
// the source throws.
std::unique_ptr<CatalogueStream> opencatalogue(std::unique_ptr<ByteSource> source,
                                               const std::string& name, const InputOptions& options,
                                               const std::string& file = {});
// The catalogue in the file at `path` ("-": standard input, named "standard input"). With
// `stop`, a read gives up (ReadInterrupted) once it is set. A file that cannot be opened or
// read (a folder) throws std::system_error naming it: "cannot read stars.csv: Is a directory".
std::unique_ptr<CatalogueStream> opencatalogue(const std::string& path, const InputOptions& options,
                                               const std::atomic<bool>* stop = nullptr);

// A file descriptor as a ByteSource. With `stop`, it waits for input in short polls and throws
// ReadInterrupted once `stop` is set (a terminal or a pipe may hold back the next byte). A read
// that fails throws std::system_error, "cannot read NAME: " and the reason.
class FdSource : public ByteSource {
 public:
  FdSource(int fd, std::string name, const std::atomic<bool>* stop = nullptr)
      : fd_(fd), name_(std::move(name)), stop_(stop) {}
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  int fd_;
  std::string name_;
  const std::atomic<bool>* stop_;
};

}  // namespace marivolt
