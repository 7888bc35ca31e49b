// `/api/scan` without the HTTP: the star's fields as text (from a query, a form or a JSON
// object) in, the bytes `marivolt scan --FIELD VALUE ... --format F` writes out, or the
// refusal naming the field.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "render/scan_output.hpp"
#include "web/api_error.hpp"

namespace marivolt::web {

// (name, value) as the request gave them, in order; names are field names or "format"
// (a scan format, "draws" for the --plot-draws picture, or "page": what the page shows),
// "columns" (default, all) and "layout" (wide, narrow: the pictures for a phone's width).
using FieldTexts = std::vector<std::pair<std::string, std::string>>;

struct ScanAnswer {
  ScanFormat format = ScanFormat::table;
  // format=draws: the body is the histograms of the draws (`scan --plot-draws`), an SVG.
  bool draws = false;
  // columns=all: the CSV and JSON steps have every column of `scan --columns all`.
  bool allcolumns = false;
  // format=page: the body is the JSON the page shows (see pagejson in scan_api.cpp).
  bool page = false;
  // layout=narrow: format=svg and draws draw the picture for a phone's width.
  bool narrow = false;
  std::string body;
  std::string starname;            // the star's name, for a download's file name
  std::vector<std::string> notes;  // what `scan` says on standard error (the giant fallback)
  // The validity warnings as `scan` says them on standard error, "CODE: message" (every
  // format: a CSV or a table has no place of its own for them).
  std::vector<std::string> warnings;
};

// The most draws one request may ask for (`serve --max-samples`): a scan with error bars
// holds one server thread for about 0.1 ms per draw.
inline constexpr int kDefaultServeSamples = 100000;

std::variant<ScanAnswer, ApiError> answerscan(const FieldTexts& fields,
                                              int maxsamples = kDefaultServeSamples);

// "a=1&b=x+y" (application/x-www-form-urlencoded, also a query string) as pairs, decoded.
std::variant<FieldTexts, ApiError> parseform(std::string_view text);
// A JSON object whose values are strings or numbers (null: not given).
std::variant<FieldTexts, ApiError> parsejsonfields(std::string_view text);

}  // namespace marivolt::web
