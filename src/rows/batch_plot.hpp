// The H-R diagram of a catalogue run, drawn from its output rows as they were written: each
// row's text (a CSV line or a JSON Lines object) is read back for the name, status,
// temperature, luminosity and verdict. A finished output file is read back whole, so the rows a
// resumed run wrote before its interruption are in the picture as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/hr_plot.hpp"
#include "rows/batch_row_text.hpp"

namespace marivolt {

// Feeds output rows to a diagram. `columns` are the output columns in order (the layout's, or
// the header row of a CSV output read back).
class BatchPlotFeed {
 public:
  BatchPlotFeed(const std::vector<std::string>& columns, BatchFormat format, HrDiagram& diagram);
  // One row as written (a CSV record or a JSON object, with or without its line end).
  void addrow(std::string_view text);
  // One CSV row as cells.
  void addcells(const std::vector<std::string>& cells);

 private:
  BatchFormat format_;
  HrDiagram& diagram_;
  std::string namekey_;  // the input's name column as it came ("Name", "NAME"), if any
  int name_ = -1, status_ = -1, teff_ = -1, luminosity_ = -1, ratio_ = -1, verdict_ = -1;
};

// Reads the output file `path` (CSV with its header row, or JSON Lines) into the diagram.
// False with `error` set (the system's words) when it cannot be read.
bool plotoutputfile(const std::string& path, BatchFormat format, HrDiagram& diagram,
                    std::string& error);

}  // namespace marivolt
