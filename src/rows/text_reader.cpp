// CSV, VizieR's ASU-TSV (and its CSV) and ECSV: all rows of delimited text under a header row,
// told apart by what stands before and under the header.
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <deque>
#include <exception>
#include <map>

#include "io/ascii_case.hpp"
#include "rows/batch_row.hpp"
#include "rows/catalogue_forms.hpp"

namespace marivolt::detail {

namespace {

// The comment lines of a preamble are kept to be read: at most this many bytes of them.
constexpr std::size_t kMaxPreamble = std::size_t{16} << 20;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// VizieR's row of dashes under the names (and units): every cell dashes or empty, one at least.
bool dashes(const CatalogueRecord& r) {
  if (r.comment || !r.error.empty()) return false;
  bool any = false;
  for (const std::string& cell : r.cells) {
    if (cell.find_first_not_of('-') != std::string::npos) return false;
    any = any || !cell.empty();
  }
  return any;
}

// The pieces of a VizieR preamble line ("#Column\tPlx\t(F7.2)\t...\t[ucd=pos.parallax]"): the
// text after '#', split at tabs.
std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = text.find('\t', at);
    out.push_back(trimmed(text.substr(at, tab == std::string_view::npos ? tab : tab - at)));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  return out;
}

struct EcsvColumn {
  std::string name, unit, datatype;
};

struct Ecsv {
  char delimiter = ' ';
  std::vector<EcsvColumn> columns;
};

Ecsv readecsv(const std::vector<std::string>& comments) {
  // "# %ECSV 1.0", "# ---", then the YAML, each line after "# ".
  std::string yaml;
  bool body = false;
  for (const std::string& c : comments) {
    std::string_view line = c;
    if (line.starts_with(" ")) line.remove_prefix(1);
    if (!body) {
      body = trimmed(line) == "---";
      continue;
    }
    yaml.append(line);
    yaml.push_back('\n');
  }
  if (!body) throw NotACatalogue("its ECSV header has no line \"# ---\" before its YAML");
  Ecsv ecsv;
  try {
    const YAML::Node root = YAML::Load(yaml);
    if (!root.IsMap()) throw NotACatalogue("its ECSV header is not a YAML mapping");
    if (const YAML::Node d = root["delimiter"]) {
      const std::string text = d.as<std::string>();
      if (text.size() != 1 || (text[0] != ' ' && text[0] != ','))
        throw NotACatalogue("its ECSV header's delimiter " + batchshownvalue(text) +
                            " is not a space or a comma");
      ecsv.delimiter = text[0];
    }
    const YAML::Node types = root["datatype"];
    if (!types || !types.IsSequence())
      throw NotACatalogue("its ECSV header has no datatype list of the columns");
    for (const YAML::Node& t : types) {
      if (!t.IsMap() || !t["name"])
        throw NotACatalogue("its ECSV header has a column without a name");
      EcsvColumn c;
      c.name = t["name"].as<std::string>();
      if (t["unit"]) c.unit = t["unit"].as<std::string>();
      if (t["datatype"]) c.datatype = t["datatype"].as<std::string>();
      ecsv.columns.push_back(std::move(c));
    }
  } catch (const YAML::Exception& e) {
    throw NotACatalogue("its ECSV header is not YAML: " + std::string(e.what()));
  }
  return ecsv;
}

class TextStream : public CatalogueStream {
 public:
  TextStream(InputChain chain, InputFormat format, const InputOptions& options)
      : chain_(std::move(chain)),
        reader_(*chain_.content, options.maxrecord, options.delimiter),
        wanted_(options.table == 0 ? 1 : options.table),
        noted_(options.table != 0) {
    reader_.comments(true);
    reader_.trim(true);
    open(format);
  }

  bool next(CatalogueRecord& record) override {
    if (ended_) return false;
    if (!ahead_.empty()) {
      record = std::move(ahead_.front());
      ahead_.pop_front();
    } else if (deferred_) {
      ended_ = true;
      std::rethrow_exception(deferred_);
    } else if (!reader_.next(record)) {
      ended_ = true;
      return false;
    }
    if (vizier_ && record.comment) {
      // Comment lines after the rows: the file's end ("#END#"), or the preamble of the next
      // table, which a header row then follows.
      ended_ = true;
      const long at = record.line;
      CatalogueRecord r;
      bool more = false;
      while (!more && reader_.next(r)) more = !r.comment;
      if (more && !noted_)
        note("the file holds more than one table: the first is read (its rows end before line " +
             std::to_string(at) + "); --table N reads the N-th");
      return false;
    }
    if (ecsv_) typed(record);
    record.index = ++rows_;
    through_ = record.end;
    return true;
  }

  // Plain text: the bytes of the records read, exactly; compressed: the compressed bytes the
  // decompression has taken, a little ahead of the records.
  std::uint64_t consumed() const override {
    return chain_.decompressed->compression() == Compression::none ? through_ : chain_.consumed();
  }

 private:
  void open(InputFormat format) {
    StreamFacts facts;
    facts.compression = chain_.decompressed->compression();
    std::vector<std::string> comments;
    std::optional<CatalogueRecord> pending;  // a comment read while skipping a table
    for (int table = 1;; ++table) {
      comments.clear();
      std::size_t bytes = 0;
      if (pending) {
        comments.push_back(std::move(pending->cells[0]));
        pending.reset();
      }
      for (;;) {
        const int c = reader_.upcoming();
        if (c != '#') break;
        CatalogueRecord r;
        reader_.next(r);
        bytes += r.cells[0].size();
        if (bytes > kMaxPreamble)
          throw NotACatalogue("its comment lines before the header pass 16 MiB");
        comments.push_back(std::move(r.cells[0]));
      }
      if (table == 1) preamble(comments, format, facts);
      if (ecsv_) reader_.setdelimiter(ecsv.delimiter);
      CatalogueRecord header;
      if (!reader_.next(header)) {
        if (table > 1)
          throw NotACatalogue("--table " + std::to_string(wanted_) + ": the file holds " +
                              std::to_string(table - 1) + (table == 2 ? " table" : " tables"));
        if (!comments.empty())
          throw NotACatalogue("it holds only comment lines (a header row is needed)");
        throw NotACatalogue("it is empty (a header row is needed)");
      }
      if (!header.error.empty()) throw NotACatalogue("header row: " + header.error);
      std::map<std::string, std::string> ucds;
      for (const std::string& c : comments) {
        const std::vector<std::string_view> p = pieces(c);
        if (p.size() >= 2 && p[0] == "Column")
          for (std::size_t i = 2; i < p.size(); ++i)
            if (p[i].starts_with("[ucd=") && p[i].ends_with("]"))
              ucds[std::string(p[1])] = std::string(p[i].substr(5, p[i].size() - 6));
      }
      // Under the header: VizieR's units and dashes rows, where they are.
      through_ = header.end;
      reader_.comments(false);
      std::vector<std::string> units;
      if (format != InputFormat::csv && !ecsv_) {
        CatalogueRecord r;
        try {
          for (int i = 0; i < 2 && reader_.next(r); ++i) {
            ahead_.push_back(r);
            if (dashes(r)) break;
          }
        } catch (const std::exception&) {
          // A row too long (or the input failing) is said where the rows reach it.
          deferred_ = std::current_exception();
          if (format == InputFormat::vizier) throw;
        }
        const bool under = !ahead_.empty() && dashes(ahead_.back());
        if (format == InputFormat::vizier && !under)
          throw NotACatalogue("line " + std::to_string(header.line + 1) +
                              ": no row of dashes under the column names, as VizieR writes them "
                              "(--input-format csv reads the file as CSV)");
        vizier_ = under;
        if (vizier_) {
          if (ahead_.size() == 2) units = std::move(ahead_.front().cells);
          through_ = ahead_.back().end;
          ahead_.clear();
        }
      }
      if (vizier_) reader_.comments(true);
      if (table > 1 && !vizier_)
        throw NotACatalogue("--table " + std::to_string(wanted_) + ": the file holds one table");
      if (table == wanted_) {
        for (std::size_t i = 0; i < header.cells.size(); ++i) {
          InputColumn c;
          c.name = header.cells[i];
          if (i < units.size()) c.unit = std::string(trimmed(units[i]));
          if (const auto u = ucds.find(c.name); u != ucds.end()) c.ucd = u->second;
          facts.columns.push_back(std::move(c));
        }
        break;
      }
      if (!vizier_ && wanted_ > 1)
        throw NotACatalogue("--table " + std::to_string(wanted_) + ": the file holds one table");
      // Past this table's rows to the next one's preamble.
      CatalogueRecord r;
      for (;;) {
        if (!reader_.next(r))
          throw NotACatalogue("--table " + std::to_string(wanted_) + ": the file holds " +
                              std::to_string(table) + (table == 1 ? " table" : " tables"));
        if (r.comment) break;
      }
      pending = std::move(r);
    }
    if (ecsv_) {
      std::vector<std::string> names;
      for (const InputColumn& c : facts.columns) names.push_back(c.name);
      std::vector<std::string> declared;
      for (const EcsvColumn& c : ecsv.columns) declared.push_back(c.name);
      if (names != declared)
        throw NotACatalogue("its header row does not name the columns its ECSV header declares (" +
                            std::to_string(declared.size()) + " columns, the row " +
                            std::to_string(names.size()) + ")");
      for (std::size_t i = 0; i < facts.columns.size(); ++i) {
        facts.columns[i].unit = ecsv.columns[i].unit;
        types_.push_back(ecsv.columns[i].datatype);
      }
    }
    facts.format = ecsv_ ? InputFormat::ecsv : vizier_ ? InputFormat::vizier : InputFormat::csv;
    facts.delimiter = reader_.delimiter();
    describe(std::move(facts));
  }

  // The comments before the first header: ECSV's YAML, or VizieR's refusal of the query.
  void preamble(const std::vector<std::string>& comments, InputFormat format, StreamFacts&) {
    const bool isecsv = !comments.empty() && trimmed(comments[0]).starts_with("%ECSV");
    if (format == InputFormat::ecsv || (format == InputFormat::automatic && isecsv)) {
      if (!isecsv) throw NotACatalogue("it is not ECSV: its first line is not # %ECSV 1.0");
      ecsv = readecsv(comments);
      ecsv_ = true;
      return;
    }
    for (const std::string& c : comments) {
      const std::vector<std::string_view> p = pieces(c);
      // "#INFO\tError=No catalogue or table was specified or found."
      for (std::size_t i = 1; p.size() >= 2 && p[0] == "INFO" && i < p.size(); ++i)
        if (p[i].starts_with("Error=")) {
          std::string said(trimmed(p[i].substr(6)));
          for (std::size_t j = i + 1; j < p.size(); ++j)
            if (!p[j].empty()) said += " " + std::string(p[j]);
          throw NotACatalogue("VizieR answered with an error: " + said);
        }
    }
  }

  // An ECSV cell as the value its datatype holds: missing (empty, null, NaN) as empty, a
  // float32 as its shortest decimal.
  void typed(CatalogueRecord& r) const {
    for (std::size_t i = 0; i < r.cells.size() && i < types_.size(); ++i) {
      std::string& cell = r.cells[i];
      if (cell == "null") {
        cell.clear();
        continue;
      }
      const std::string& type = types_[i];
      if (type != "float32" && type != "float64" && type != "float16" && type != "float128")
        continue;
      const std::string lower = asciilower(cell);
      if (lower == "nan" || lower == "+nan" || lower == "-nan") {
        cell.clear();
        continue;
      }
      if (type == "float32") {
        float f = 0;
        const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), f);
        if (ec == std::errc() && end == cell.data() + cell.size() && std::isfinite(f))
          cell = floattext(f);
      }
    }
  }

  InputChain chain_;
  CatalogueReader reader_;
  int wanted_;
  bool noted_;
  bool vizier_ = false, ecsv_ = false, ended_ = false;
  Ecsv ecsv;
  std::vector<std::string> types_;
  std::deque<CatalogueRecord> ahead_;
  std::exception_ptr deferred_;
  long rows_ = 0;
  std::uint64_t through_ = 0;  // the end of the last record given (or of the header's rows)
};

}  // namespace

std::unique_ptr<CatalogueStream> opentext(InputChain chain, InputFormat format,
                                          const InputOptions& options) {
  return std::make_unique<TextStream>(std::move(chain), format, options);
}

}  // namespace marivolt::detail
