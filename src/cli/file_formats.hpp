// What a file's name says of its format: `--plot stars.png` draws a PNG, `--output rows.json`
// writes JSON when no --format is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "render/picture.hpp"

namespace marivolt {

// The extension of the file's name, lower case and without the dot ("png"); empty when the
// name has none ("-", "plot", ".hidden").
std::string extensionof(std::string_view path);

// The picture format of a --plot path: SVG for "-", a name without an extension and ".svg";
// PNG and PDF by their extensions; nullopt for any other extension.
std::optional<PictureFormat> pictureformatof(std::string_view path);

// The --plot refusal for a path pictureformatof() refuses.
std::string pictureformaterror(std::string_view option, std::string_view path);

// The data format an --output name implies: "csv" for .csv, "json" for .json (and, for JSON
// Lines, .jsonl and .ndjson); nullopt otherwise.
std::optional<std::string> dataformatof(std::string_view path);

}  // namespace marivolt
