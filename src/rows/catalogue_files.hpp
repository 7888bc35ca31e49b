// Several catalogue files read one after another as one stream of rows, and a contiguous part
// of them (a shard): rows are numbered through all the files (CatalogueRecord::index from 1,
// so that the draws of a row, keyed by its index, are the same whichever part it is read in),
// while each keeps the line it has in its own file and the file it comes from.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "rows/catalogue_input.hpp"

namespace marivolt {

// Which of N contiguous parts of `rows` rows: part `index` (from 1) holds rows
// [first, last) of them, counted from 0; the parts differ in size by at most one row.
struct RowRange {
  std::uint64_t first = 0, last = std::numeric_limits<std::uint64_t>::max();
};
RowRange shardrange(std::uint64_t rows, std::uint64_t index, std::uint64_t count);

class CatalogueFiles : public CatalogueStream {
 public:
  // Opens file `k` (1 to count-1) of the run when the one before it ends.
  using Opener = std::function<std::unique_ptr<CatalogueStream>(std::size_t k)>;
  // `first` is file 0, its header read. Only rows [range.first, range.last) are given; the
  // others are read past (or, after the last, not read at all).
  CatalogueFiles(std::unique_ptr<CatalogueStream> first, std::size_t count, Opener open,
                 RowRange range = {});
  bool next(CatalogueRecord& record) override;
  // The bytes read of every file so far.
  std::uint64_t consumed() const override { return before_ + current_->consumed(); }

 private:
  bool nextrow(CatalogueRecord& record);
  void takenotes();

  std::unique_ptr<CatalogueStream> current_;
  std::size_t file_ = 0, count_;
  Opener open_;
  RowRange range_;
  std::uint64_t rows_ = 0;    // rows read so far, of every file
  std::uint64_t before_ = 0;  // bytes of the files done
  std::size_t noted_ = 0;     // notes of current_ taken
};

}  // namespace marivolt
