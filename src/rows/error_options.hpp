// What `scan` adds for measurement errors beyond the table's fields: the files of the error
// bars and of the draws, the combinations of error options refused in the options' terms,
// and the draws of one star run on every core (each draw depends on its index alone, so the
// result is the same on any number of threads).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rows/batch_row.hpp"
#include "marivolt/uncertainty.hpp"

namespace marivolt {

struct ErrorFiles {
  std::optional<std::string> uncertainty, draws, plotdraws;
};

// The text typed for a field, by the field's name; nullopt when it was not given.
using TypedField = std::function<std::optional<std::string>(std::string_view field)>;
// Combinations refused before the star is built, in the options' terms: a distance error
// without its distance (`distanceoption` is the distance given, "--ly"), --samples, --seed
// or a file of the draws without an error, a seed typed above 2^53 (which a double would
// round into the range). Empty when there is nothing to refuse.
std::string errorcombinationproblem(const TypedField& typed, const ErrorFiles& files,
                                    const std::string& distanceoption);

// batch's --samples, --seed and --quantiles (a list such as 2.5,50,97.5) into `out`; the
// message naming the option when one is refused, else empty.
std::string batcherrorsettings(const std::optional<std::string>& samples,
                               const std::optional<std::string>& seed,
                               const std::optional<std::string>& quantiles,
                               BatchErrorSettings& out);

// Every draw of `plan`, in index order, computed on all cores.
std::vector<Draw> drawinparallel(const DrawPlan& plan);

}  // namespace marivolt
