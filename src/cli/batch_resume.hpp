// Continuing an interrupted catalogue run: the complete rows of FILE.partial are checked
// against the input rows they stand for (the header, then every row's input cells and line
// number), a torn last row is dropped, and the input is left at the first row still to do.
#pragma once

#include <cstdint>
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

struct ResumePoint {
  std::uint64_t keep = 0;  // bytes of the partial file that stay; the rest is cut off
  bool header = false;     // those bytes begin with the CSV header
  BatchCounts counts;      // the rows kept
};

// Reads the partial output from `partial` and the matching records from `input`. `name` is
// the partial file's name for messages. Throws ResumeMismatch.
ResumePoint resumepoint(ByteSource& partial, const std::string& name, BatchFormat format,
                        const BatchLayout& layout, CatalogueStream& input);

}  // namespace marivolt
