#include "cli/batch_resume.hpp"

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace marivolt {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void differs(const std::string& name, long line, const std::string& what) {
  throw ResumeMismatch(name + " does not continue this input: its row for line " +
                       std::to_string(line) + " " + what);
}

// The same, naming the row's file where there are several.
[[noreturn]] void differs(const std::string& name, const BatchLayout& layout,
                          const CatalogueRecord& in, const std::string& what) {
  if (!layout.file || in.file >= layout.files.size()) differs(name, in.line, what);
  throw ResumeMismatch(name + " does not continue this input: its row for line " +
                       std::to_string(in.line) + " of " + layout.files[in.file] + " " + what);
}

// Older versions wrote no warnings column: their partial files cannot be continued with it.
// The columns of such a file, or empty when the layout has no warnings column.
std::vector<std::string> columnsbeforewarnings(const BatchLayout& layout) {
  const std::size_t at = layout.header.size() + 3;
  if (at >= layout.columns.size() || layout.columns[at] != "warnings") return {};
  std::vector<std::string> old = layout.columns;
  old.erase(old.begin() + static_cast<std::ptrdiff_t>(at));
  return old;
}

[[noreturn]] void olderlayout(const std::string& name) {
  throw ResumeMismatch(name +
                       " was written without the warnings column (an older marivolt): it "
                       "cannot be continued; remove it and run again, or finish it with the "
                       "version that began it");
}

// A partial file in the other format: begun with another --format than this run's.
[[noreturn]] void otherformat(const std::string& name, const char* holds, const char* writes) {
  throw ResumeMismatch(name + " does not continue this input: it holds " + holds +
                       ", and this run writes " + writes +
                       "; a --resume takes the --format the run began with");
}

// The input's columns as this run's, the rest not: begun with other --columns or error options.
[[noreturn]] void othercolumns(const std::string& name) {
  throw ResumeMismatch(name +
                       " does not continue this input: its columns after the input's are not "
                       "the ones this run writes; a --resume takes the --columns and error "
                       "options the run began with");
}

// Whether `names` starts with the layout's first `n` columns (the input's own).
bool sameinputcolumns(const std::vector<std::string>& names, const BatchLayout& layout) {
  const std::size_t n = layout.header.size();
  return names.size() >= n && std::equal(names.begin(), names.begin() + n, layout.columns.begin());
}

// Picks the rows to compute again as they are read: the last kSampledLast, and the first row
// that starts at or after each kSampledSpread-th of the partial's bytes.
class Sampler {
 public:
  explicit Sampler(std::uint64_t size) : size_(size) {}
  void add(CatalogueRecord&& input, std::uint64_t start, std::uint64_t end) {
    KeptRow row{std::move(input), start, end};
    if (taken_ < kSampledSpread && start >= threshold()) {
      spread_.push_back(row);
      while (taken_ < kSampledSpread && start >= threshold()) ++taken_;
    }
    last_.push_back(std::move(row));
    if (last_.size() > kSampledLast) last_.pop_front();
  }
  std::vector<KeptRow> rows() {
    std::vector<KeptRow> all;
    for (KeptRow& row : spread_)
      if (last_.empty() || row.start < last_.front().start) all.push_back(std::move(row));
    for (KeptRow& row : last_) all.push_back(std::move(row));
    return all;
  }

 private:
  std::uint64_t threshold() const {
    // size * taken / spread without overflowing: a file may be up to 2^63 bytes.
    return size_ / kSampledSpread * taken_ + size_ % kSampledSpread * taken_ / kSampledSpread;
  }
  std::uint64_t size_;
  std::size_t taken_ = 0;
  std::vector<KeptRow> spread_;
  std::deque<KeptRow> last_;
};

void count(BatchCounts& counts, bool ok, bool nearer_than_proxima) {
  ++counts.rows;
  ++(ok ? counts.ok : counts.failed);
  if (nearer_than_proxima) ++counts.nearer_than_proxima;
}

// Where the warnings column stands among the layout's columns (its size when there is none).
std::size_t warningsat(const BatchLayout& layout) {
  return static_cast<std::size_t>(
      std::find(layout.columns.begin(), layout.columns.end(), "warnings") - layout.columns.begin());
}

constexpr std::string_view kProximaCode = "parallax_nearer_than_proxima";

// Where a row written differs from the row computed again: a cell by its column, or line ends.
std::string lineendnote(const std::string& written, const std::string& computed) {
  if (written.size() == computed.size() + 1 && written.ends_with("\r\n") &&
      written.compare(0, written.size() - 2, computed, 0, computed.size() - 1) == 0)
    return " (it ends with CR LF where this run writes LF: were its line ends converted?)";
  return {};
}

// The text of each value of a JSON Lines row, the keys being `columns` in order; empty where
// the row is not such a row. A key's quotes cannot occur unescaped inside a string value.
std::vector<std::string> jsonvalues(const std::string& row,
                                    const std::vector<std::string>& columns) {
  std::vector<std::size_t> at;  // where each value begins
  std::size_t from = 0;
  for (const std::string& column : columns) {
    const std::string key = Json(column).dump() + ":";
    const std::size_t found = row.find(key, from);
    if (found == std::string::npos) return {};
    at.push_back(found + key.size());
    from = at.back();
  }
  std::vector<std::string> values;
  for (std::size_t k = 0; k < at.size(); ++k) {
    const std::size_t end =
        k + 1 < at.size() ? row.rfind(Json(columns[k + 1]).dump(), at[k + 1]) - 1 : row.rfind('}');
    if (end == std::string::npos || end < at[k]) return {};
    values.push_back(row.substr(at[k], end - at[k]));
  }
  return values;
}

std::string whatdiffers(const std::string& written, const std::string& computed, BatchFormat format,
                        const BatchLayout& layout) {
  if (const std::string note = lineendnote(written, computed); !note.empty()) return note;
  std::vector<std::string> a, b;
  if (format == BatchFormat::csv) {
    StringSource sa(written), sb(computed);
    CatalogueReader ra(sa, CatalogueReader::kMaxOutputRecordBytes),
        rb(sb, CatalogueReader::kMaxOutputRecordBytes);
    CatalogueRecord x, y;
    if (ra.next(x) && rb.next(y) && x.error.empty()) {
      a = std::move(x.cells);
      b = std::move(y.cells);
    }
  } else {
    // Each value as written (a number's digits as they stand), by its key.
    a = jsonvalues(written, layout.columns);
    b = jsonvalues(computed, layout.columns);
  }
  if (a.size() == b.size() && a.size() == layout.columns.size())
    for (std::size_t k = 0; k < a.size(); ++k)
      if (a[k] != b[k])
        return " (" + layout.columns[k] + " is " + batchshownvalue(a[k]) + ", this run's " +
               batchshownvalue(b[k]) + ")";
  return {};
}

ResumePoint csvpoint(ByteSource& partial, std::uint64_t size, const std::string& name,
                     const BatchLayout& layout, CatalogueStream& input) {
  ResumePoint point;
  Sampler sampler(size);
  CatalogueReader rows(partial, CatalogueReader::kMaxOutputRecordBytes);
  CatalogueRecord r;
  if (!rows.next(r) || !r.terminated) return point;  // nothing, or a torn header: start again
  if (r.error.empty() && r.cells != layout.columns && r.cells == columnsbeforewarnings(layout))
    olderlayout(name);
  if (!r.cells.empty() && r.cells[0].starts_with("{\"")) otherformat(name, "JSON Lines", "CSV");
  if (r.error.empty() && r.cells != layout.columns && sameinputcolumns(r.cells, layout))
    othercolumns(name);
  if (!r.error.empty() || r.cells != layout.columns)
    throw ResumeMismatch(name +
                         " does not continue this input: its header is not the one "
                         "this catalogue gives");
  point.header = true;
  point.keep = point.headerend = r.end;
  const std::size_t n = layout.header.size();
  while (rows.next(r)) {
    const std::uint64_t start = point.keep;
    if (!r.terminated) break;  // torn by the interruption: done again
    CatalogueRecord in;
    if (!input.next(in)) throw ResumeMismatch(name + " holds more rows than the input has");
    const std::vector<std::string> expected = batchinputcells(layout, in.cells, in.error);
    if (!r.error.empty() || r.cells.size() != layout.columns.size())
      differs(name, layout, in, "is not a complete row");
    for (std::size_t i = 0; i < n; ++i)
      if (r.cells[i] != expected[i]) differs(name, layout, in, "has another " + layout.columns[i]);
    const std::size_t at = layout.lineat();
    if (layout.file && r.cells[at - 1] != layout.files.at(in.file))
      differs(name, layout, in,
              "comes from another file (" + batchshownvalue(r.cells[at - 1]) + ")");
    if (r.cells[at] != std::to_string(in.line))
      differs(name, layout, in, "has another line number");
    const std::size_t w = warningsat(layout);
    count(point.counts, r.cells[at + 1] == "ok",
          w < r.cells.size() && r.cells[w].find(kProximaCode) != std::string::npos);
    point.keep = r.end;
    sampler.add(std::move(in), start, r.end);
  }
  point.sample = sampler.rows();
  return point;
}

ResumePoint jsonpoint(ByteSource& partial, std::uint64_t size, const std::string& name,
                      const BatchLayout& layout, CatalogueStream& input) {
  ResumePoint point;
  Sampler sampler(size);
  const std::size_t n = layout.header.size();
  std::vector<char> buffer(64 * 1024);
  std::string line;
  std::uint64_t offset = 0;
  for (;;) {
    const std::size_t got = partial.read(buffer.data(), buffer.size());
    if (got == 0) break;  // what is left in `line` is torn
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      ++offset;
      if (c != '\n') {
        line.push_back(c);
        continue;
      }
      if (point.counts.rows == 0 && line + "\n" == csvheader(layout))
        otherformat(name, "CSV", "JSON Lines");
      CatalogueRecord in;
      if (!input.next(in)) throw ResumeMismatch(name + " holds more rows than the input has");
      const std::vector<std::string> expected = batchinputcells(layout, in.cells, in.error);
      const Json row = Json::parse(line, nullptr, false);
      if (row.is_object() && !row.contains("warnings") && point.counts.rows == 0) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : row.items()) keys.push_back(key);
        if (keys == columnsbeforewarnings(layout)) olderlayout(name);
      }
      if (row.is_object() && point.counts.rows == 0) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : row.items()) keys.push_back(key);
        if (keys != layout.columns && sameinputcolumns(keys, layout)) othercolumns(name);
      }
      if (!row.is_object() || row.size() != layout.columns.size())
        differs(name, layout, in, "is not a complete row");
      std::size_t k = 0;
      for (const auto& [key, value] : row.items()) {
        if (key != layout.columns[k]) differs(name, layout, in, "has other columns");
        if (k < n && (!value.is_string() || value.get<std::string>() != jsonroundtrip(expected[k])))
          differs(name, layout, in, "has another " + layout.columns[k]);
        ++k;
      }
      const std::size_t at = layout.lineat();
      if (layout.file) {
        const Json& file = row[layout.columns[at - 1]];
        if (!file.is_string() || file.get<std::string>() != jsonroundtrip(layout.files.at(in.file)))
          differs(name, layout, in, "comes from another file");
      }
      const Json& number = row[layout.columns[at]];
      if (!number.is_number_integer() || number.get<long>() != in.line)
        differs(name, layout, in, "has another line number");
      const Json& status = row[layout.columns[at + 1]];
      bool proxima = false;
      if (const std::size_t w = warningsat(layout); w < layout.columns.size()) {
        // The codes joined by ; as in CSV.
        const Json& warnings = row[layout.columns[w]];
        proxima = warnings.is_string() &&
                  warnings.get<std::string>().find(kProximaCode) != std::string::npos;
      }
      count(point.counts, status.is_string() && status.get<std::string>() == "ok", proxima);
      sampler.add(std::move(in), point.keep, offset);
      point.keep = offset;
      line.clear();
    }
  }
  point.sample = sampler.rows();
  return point;
}

}  // namespace

ResumePoint resumepoint(ByteSource& partial, std::uint64_t size, const std::string& name,
                        BatchFormat format, const BatchLayout& layout, CatalogueStream& input) {
  return format == BatchFormat::csv ? csvpoint(partial, size, name, layout, input)
                                    : jsonpoint(partial, size, name, layout, input);
}

void checkkeptrows(const ResumePoint& point, const PartialBytes& bytes, const std::string& name,
                   BatchFormat format, const BatchLayout& layout) {
  if (point.header) {
    const std::string header = bytes(0, point.headerend);
    if (header != csvheader(layout))
      throw ResumeMismatch(name +
                           " does not continue this run: its header row is not the one "
                           "this run writes, byte for byte" +
                           lineendnote(header, csvheader(layout)));
  }
  const std::vector<KeptRow>& rows = point.sample;
  std::vector<std::string> written(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) written[i] = bytes(rows[i].start, rows[i].end);
  // The first row in file order that differs; rows.size() for none.
  std::atomic<std::size_t> first = rows.size();
  std::vector<std::string> computed(rows.size());
  // The hand-over to oneTBB's threads and back, said in atomics as the pipeline says it, so
  // that a ThreadSanitizer run sees the order oneTBB's own (uninstrumented) queues give.
  std::atomic<int> ready{0};
  std::vector<std::atomic<int>> finished(rows.size());
  ready.store(1, std::memory_order_release);
  tbb::parallel_for(std::size_t{0}, rows.size(), [&](std::size_t i) {
    ready.load(std::memory_order_acquire);
    computed[i] = recordrow(layout, rows[i].input, format).text;
    if (computed[i] != written[i]) {
      std::size_t seen = first.load();
      while (i < seen && !first.compare_exchange_weak(seen, i)) {
      }
    }
    finished[i].store(1, std::memory_order_release);
  });
  for (const std::atomic<int>& f : finished) f.load(std::memory_order_acquire);
  const std::size_t i = first.load();
  if (i == rows.size()) return;
  differs(name, layout, rows[i].input,
          "is not the row this run computes from it" +
              whatdiffers(written[i], computed[i], format, layout));
}

}  // namespace marivolt
