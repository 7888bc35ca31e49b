#include "cli/batch_resume.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace marivolt {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void differs(const std::string& name, long line, const std::string& what) {
  throw ResumeMismatch(name + " does not continue this input: its row for line " +
                       std::to_string(line) + " " + what);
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

void count(BatchCounts& counts, bool ok) {
  ++counts.rows;
  ++(ok ? counts.ok : counts.failed);
}

ResumePoint csvpoint(ByteSource& partial, const std::string& name, const BatchLayout& layout,
                     CatalogueStream& input) {
  ResumePoint point;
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
  point.keep = r.end;
  const std::size_t n = layout.header.size();
  while (rows.next(r)) {
    if (!r.terminated) break;  // torn by the interruption: done again
    CatalogueRecord in;
    if (!input.next(in)) throw ResumeMismatch(name + " holds more rows than the input has");
    const std::vector<std::string> expected = batchinputcells(layout, in.cells, in.error);
    if (!r.error.empty() || r.cells.size() != layout.columns.size())
      differs(name, in.line, "is not a complete row");
    for (std::size_t i = 0; i < n; ++i)
      if (r.cells[i] != expected[i]) differs(name, in.line, "has another " + layout.columns[i]);
    if (r.cells[n] != std::to_string(in.line)) differs(name, in.line, "has another line number");
    count(point.counts, r.cells[n + 1] == "ok");
    point.keep = r.end;
  }
  return point;
}

ResumePoint jsonpoint(ByteSource& partial, const std::string& name, const BatchLayout& layout,
                      CatalogueStream& input) {
  ResumePoint point;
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
        differs(name, in.line, "is not a complete row");
      std::size_t k = 0;
      for (const auto& [key, value] : row.items()) {
        if (key != layout.columns[k]) differs(name, in.line, "has other columns");
        if (k < n && (!value.is_string() || value.get<std::string>() != jsonroundtrip(expected[k])))
          differs(name, in.line, "has another " + layout.columns[k]);
        ++k;
      }
      const Json& number = row[layout.columns[n]];
      if (!number.is_number_integer() || number.get<long>() != in.line)
        differs(name, in.line, "has another line number");
      const Json& status = row[layout.columns[n + 1]];
      count(point.counts, status.is_string() && status.get<std::string>() == "ok");
      point.keep = offset;
      line.clear();
    }
  }
  return point;
}

}  // namespace

ResumePoint resumepoint(ByteSource& partial, const std::string& name, BatchFormat format,
                        const BatchLayout& layout, CatalogueStream& input) {
  return format == BatchFormat::csv ? csvpoint(partial, name, layout, input)
                                    : jsonpoint(partial, name, layout, input);
}

}  // namespace marivolt
