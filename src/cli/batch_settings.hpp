// The settings a catalogue run was begun with, kept beside its partial output as
// FILE.partial.settings: every one that changes a row's bytes (the program's version, the
// format, the columns, the separator, the error options, the input files, the shard), so that
// a --resume with other settings is refused rather than mixing two runs in one file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marivolt {

struct RunSettings {
  // (key, value) in a fixed order; "input" once per input file, in order.
  std::vector<std::pair<std::string, std::string>> entries;
};

// The file's text: a comment line, then "key value" lines, a value's backslashes and line
// ends escaped (\\, \n), so that any file name fits on its line.
std::string settingstext(const RunSettings& settings);
// nullopt for a text that is not such a file.
std::optional<RunSettings> parsesettings(const std::string& text);

// Why a run with `now` cannot continue a partial file begun with `then`, naming the setting
// ("--seed: NAME was begun with 7, this run has 1"); empty when they agree. `partial` is the
// partial file's name for the message.
std::string settingsdiffer(const RunSettings& then, const RunSettings& now,
                           const std::string& partial);

}  // namespace marivolt
