/*
 * Chooses picture and data formats from a file's name alone, without opening the file. Both
 * choosers compare the lower-cased result of extensionof() and treat "-" as a name without an
 * extension; they differ in the fallback, which is SVG for a picture and nullopt for data.
 */
#include "cli/file_formats.hpp"

#include "io/ascii_case.hpp"

namespace marivolt {

std::string extensionof(std::string_view path) {
  // Only the last path component counts, so the dot in "runs.v2/plot" gives no extension.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return asciilower(name.substr(dot + 1));
}

std::optional<PictureFormat> pictureformatof(std::string_view path) {
  const std::string extension = path == "-" ? std::string() : extensionof(path);
  if (extension.empty() || extension == "svg") return PictureFormat::svg;
  if (extension == "png") return PictureFormat::png;
  if (extension == "pdf") return PictureFormat::pdf;
  return std::nullopt;
}

std::string pictureformaterror(std::string_view option, std::string_view path) {
  return std::string(option) + " " + std::string(path) + ": ." + extensionof(path) +
         " is not a picture format; name the file .svg, .png or .pdf";
}

std::optional<std::string> dataformatof(std::string_view path) {
  const std::string extension = path == "-" ? std::string() : extensionof(path);
  if (extension == "csv") return "csv";
  if (extension == "json" || extension == "jsonl" || extension == "ndjson") return "json";
  return std::nullopt;
}

}  // namespace marivolt
