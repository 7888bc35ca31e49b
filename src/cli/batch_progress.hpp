// The progress line of `marivolt batch` on a terminal, and the count of the catalogue's rows
// it shows the rows done against: counted on a thread of its own while the rows are scanned.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "rows/catalogue_input.hpp"

namespace marivolt {

struct Progress {
  long done = 0;  // rows written, a resumed run's earlier rows included
  long failed = 0;
  std::optional<long> total;       // the catalogue's rows, once counted
  std::optional<double> fraction;  // of the input read, where the rows are not counted yet
  double rate = 0;                 // rows per second of this run; 0 before any
  std::optional<double> left;      // seconds, where it can be told
};

// "1200 of 5000 rows (24%), 310 rows/s, 3 failed, 0:12 left": the rows against their total
// where it is known (else the share of the input read, else the rows alone), the rate with
// one decimal below 10 rows/s, and the time left as m:ss or h:mm:ss.
std::string progressline(const Progress& p);

// Counts the data rows of a regular file's catalogue (the records after the header, as the
// reader sees them: quoted line ends are no row ends) from byte `start` (where the run began
// reading: standard input may be a file read partly already) on its own thread, reading with
// pread() so that the descriptor's offset, which the run reads by, is left alone. total() is
// nullopt until the count is done, and for good if the file cannot be read to its end.
class RowCounter {
 public:
  RowCounter(int fd, const InputOptions& options, const std::string& name, off_t start = 0);
  ~RowCounter();  // stops the count and waits for the thread
  RowCounter(const RowCounter&) = delete;
  RowCounter& operator=(const RowCounter&) = delete;
  std::optional<long> total() const;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> total_{-1};
  std::thread thread_;
};

}  // namespace marivolt
