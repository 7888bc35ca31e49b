// A small reader of CSV as RFC 4180 writes it (quoted fields, doubled quotes, line breaks
// inside quotes), for tests that read the program's CSV back independently of its writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marivolt::testing {

using CsvRow = std::vector<std::string>;

// The rows of `text`; false in `ok` when a quote is left open or a quoted field is followed
// by anything but a comma or a line end.
inline std::vector<CsvRow> readcsv(std::string_view text, bool* ok = nullptr) {
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string field;
  bool quoted = false, afterquote = false, good = true, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    any = true;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
        afterquote = true;
      } else {
        field += c;
      }
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      afterquote = false;
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      afterquote = false;
      any = false;
    } else if (c == '"' && field.empty() && !afterquote) {
      quoted = true;
    } else {
      if (afterquote) good = false;
      field += c;
    }
  }
  if (quoted) good = false;
  if (any) {
    row.push_back(field);
    rows.push_back(row);
  }
  if (ok != nullptr) *ok = good;
  return rows;
}

}  // namespace marivolt::testing
