#include "rows/catalogue_files.hpp"

namespace marivolt {

RowRange shardrange(std::uint64_t rows, std::uint64_t index, std::uint64_t count) {
  // rows * k / count without overflowing.
  auto at = [&](std::uint64_t k) { return rows / count * k + rows % count * k / count; };
  return {at(index - 1), at(index)};
}

CatalogueFiles::CatalogueFiles(std::unique_ptr<CatalogueStream> first, std::size_t count,
                               Opener open, RowRange range)
    : current_(std::move(first)), count_(count), open_(std::move(open)), range_(range) {
  columns_ = current_->columns();
  format_ = current_->format();
  compression_ = current_->compression();
  delimiter_ = current_->delimiter();
  takenotes();
}

void CatalogueFiles::takenotes() {
  for (; noted_ < current_->notes().size(); ++noted_) note(current_->notes()[noted_]);
}

bool CatalogueFiles::nextrow(CatalogueRecord& record) {
  for (;;) {
    if (current_->next(record)) {
      record.file = file_;
      record.index = static_cast<long>(++rows_);
      return true;
    }
    takenotes();
    if (file_ + 1 >= count_) return false;
    before_ += current_->consumed();
    current_ = open_(++file_);
    noted_ = 0;
    takenotes();
  }
}

bool CatalogueFiles::next(CatalogueRecord& record) {
  while (rows_ < range_.first)
    if (!nextrow(record)) return false;
  if (rows_ >= range_.last) return false;
  return nextrow(record);
}

}  // namespace marivolt
