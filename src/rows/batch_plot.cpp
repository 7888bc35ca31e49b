#include "rows/batch_plot.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "rows/catalogue.hpp"

namespace marivolt {

namespace {

bool isname(std::string_view column) {
  if (column.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if ((column[i] | 0x20) != "name"[i]) return false;
  return true;
}

std::optional<double> number(std::string_view cell) {
  double v = 0.0;
  const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
  if (cell.empty() || ec != std::errc() || end != cell.data() + cell.size()) return std::nullopt;
  return v;
}

std::optional<double> number(const nlohmann::json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::string text(const nlohmann::json& row, const std::string& key) {
  if (key.empty()) return {};
  const auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in) {}
  std::size_t read(char* buffer, std::size_t size) override {
    in_.read(buffer, static_cast<std::streamsize>(size));
    if (in_.bad()) throw std::runtime_error(std::strerror(errno));
    return static_cast<std::size_t>(in_.gcount());
  }

 private:
  std::istream& in_;
};

}  // namespace

BatchPlotFeed::BatchPlotFeed(const std::vector<std::string>& columns, BatchFormat format,
                             HrDiagram& diagram)
    : format_(format), diagram_(diagram) {
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const std::string& c = columns[i];
    // The star's name is the input's own column, repeated as it came.
    if (name_ < 0 && isname(c)) name_ = i, namekey_ = c;
    if (c == "status") status_ = i;
    if (c == "teff_k") teff_ = i;
    if (c == "luminosity_lsun") luminosity_ = i;
    if (c == "nuclear_ratio") ratio_ = i;
    if (c == "verdict") verdict_ = i;
  }
}

void BatchPlotFeed::addcells(const std::vector<std::string>& cells) {
  const auto cell = [&](int i) -> std::string_view {
    if (i < 0 || i >= static_cast<int>(cells.size())) return {};
    return cells[static_cast<std::size_t>(i)];
  };
  HrRow row;
  row.name = std::string(cell(name_));
  row.status = std::string(cell(status_));
  row.teff = number(cell(teff_));
  row.luminosity = number(cell(luminosity_));
  row.ratio = number(cell(ratio_));
  row.verdict = std::string(cell(verdict_));
  diagram_.add(row);
}

void BatchPlotFeed::addrow(std::string_view line) {
  if (format_ == BatchFormat::csv) {
    StringSource source(line);
    CatalogueReader reader(source, CatalogueReader::kMaxOutputRecordBytes);
    CatalogueRecord record;
    if (reader.next(record)) addcells(record.cells);
    return;
  }
  const nlohmann::json row = nlohmann::json::parse(line, nullptr, false);
  HrRow r;
  if (row.is_object()) {
    r.name = text(row, namekey_);
    r.status = text(row, "status");
    r.teff = number(row, "teff_k");
    r.luminosity = number(row, "luminosity_lsun");
    r.ratio = number(row, "nuclear_ratio");
    r.verdict = text(row, "verdict");
  }
  diagram_.add(r);  // a row that does not read back is counted among those not plotted
}

bool plotoutputfile(const std::string& path, BatchFormat format, HrDiagram& diagram,
                    std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  try {
    if (format == BatchFormat::csv) {
      StreamSource source(in);
      CatalogueReader reader(source, CatalogueReader::kMaxOutputRecordBytes);
      CatalogueRecord record;
      if (!reader.next(record)) return true;
      BatchPlotFeed feed(record.cells, format, diagram);
      while (reader.next(record)) feed.addcells(record.cells);
      return true;
    }
    // JSON Lines: every object carries its keys; the first names the columns.
    std::string line;
    std::optional<BatchPlotFeed> feed;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      if (!feed) {
        std::vector<std::string> keys;
        const nlohmann::json first = nlohmann::json::parse(line, nullptr, false);
        if (first.is_object())
          for (const auto& item : first.items()) keys.push_back(item.key());
        feed.emplace(keys, format, diagram);
      }
      feed->addrow(line);
    }
    if (in.bad()) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // memory, not the file: said by the program
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace marivolt
