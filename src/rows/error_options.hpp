// What `scan` adds for measurement errors beyond the table's fields: the files of the error
// bars and of the draws, refused without an error,
// and the draws of one star run on every core (each draw depends on its index alone, so the
// result is the same on any number of threads).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marivolt/uncertainty.hpp"
#include "rows/batch_row.hpp"

namespace marivolt {

struct ErrorFiles {
  std::optional<std::string> uncertainty, draws, plotdraws;
};

// The files of the error bars and the draws need an error to draw from: the refusal naming
// the first such option given without any error field, else empty. (The table's rules
// refuse --samples and --seed without one.)
std::string erroroutputproblem(const StarRequest& request, const ErrorFiles& files);

// batch's --samples, --seed and --quantiles (a list such as 2.5,50,97.5) into `out`; the
// message naming the option when one is refused, else empty.
std::string batcherrorsettings(const std::optional<std::string>& samples,
                               const std::optional<std::string>& seed,
                               const std::optional<std::string>& quantiles,
                               BatchErrorSettings& out);

// Every draw of `plan`, in index order, computed on all cores.
std::vector<Draw> drawinparallel(const DrawPlan& plan);

}  // namespace marivolt
