// Continuing an interrupted catalogue run: the complete rows of FILE.partial are checked
// against the input rows they stand for (the header, then every row's input cells and line
// number), a torn last row is dropped, and the input is left at the first row still to do.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "cli/batch_pipeline.hpp"
#include "rows/batch_row.hpp"
#include "rows/batch_row_text.hpp"
#include "rows/catalogue.hpp"
#include "rows/catalogue_input.hpp"

namespace marivolt {

// FILE.partial is not the output of this input with these options.
class ResumeMismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A row kept, to be computed again: the input record and where its row lies in the partial.
struct KeptRow {
  CatalogueRecord input;
  std::uint64_t start = 0, end = 0;
};

struct ResumePoint {
  std::uint64_t keep = 0;       // bytes of the partial file that stay; the rest is cut off
  bool header = false;          // those bytes begin with the CSV header
  std::uint64_t headerend = 0;  // where the header row ends
  BatchCounts counts;           // the rows kept
  // The rows to compute again: the last kSampledLast and one at each kSampledSpread-th of the
  // partial's bytes (the first row among them), in file order.
  std::vector<KeptRow> sample;
};

inline constexpr std::size_t kSampledLast = 100, kSampledSpread = 100;

// Reads the partial output from `partial` (`size` bytes long) and the matching records from
// `input`. `name` is the partial file's name for messages. Throws ResumeMismatch.
ResumePoint resumepoint(ByteSource& partial, std::uint64_t size, const std::string& name,
                        BatchFormat format, const BatchLayout& layout, CatalogueStream& input);

// The partial's bytes from `start` to `end`.
using PartialBytes = std::function<std::string(std::uint64_t start, std::uint64_t end)>;
// Computes the sampled rows again, on every core, and compares them byte for byte with the
// partial's: a changed digit, a row of another seed, line ends converted to CRLF. Also the
// CSV header. Throws ResumeMismatch naming the first row that differs.
void checkkeptrows(const ResumePoint& point, const PartialBytes& bytes, const std::string& name,
                   BatchFormat format, const BatchLayout& layout);

}  // namespace marivolt
