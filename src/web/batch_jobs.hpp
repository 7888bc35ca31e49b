// The catalogue runs behind `marivolt serve`: jobs queued from uploads, run one after another
// on the server's threads (each job's rows in parallel), their results kept in memory, gzip
// compressed, in the forms `marivolt batch` writes (CSV, JSON Lines, the H-R diagram), within
// a total of bytes. Nothing touches the disk.
#pragma once

#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "rows/batch_row.hpp"
#include "web/gzip_text.hpp"

namespace marivolt::web {

enum class JobState { queued, running, done, failed, cancelled };
const char* jobstatename(JobState state);  // "queued", "running", ...

struct JobStatus {
  JobState state = JobState::queued;
  long done = 0, total = 0, errors = 0;
  std::string problem;  // why a failed job failed
};

// A finished job's outputs, compressed.
struct JobResult {
  GzipText csv;      // the header row and every row, as `batch --format csv` writes them
  GzipText json;     // JSON Lines, as `batch --format json` writes them
  GzipText svg;      // the H-R diagram, as `batch --plot` draws it
  std::string name;  // the catalogue's file name, for the downloads ("" when not known)
  std::uint64_t bytes() const {
    return csv.compressedsize() + json.compressedsize() + svg.compressedsize();
  }
};

// An upload to run: the request's body, the catalogue within it (a multipart upload's part),
// and what it holds of the server's budget for bytes in flight, given back with the body
// when the job has run.
struct Upload {
  std::string body;
  std::size_t offset = 0, length = std::string::npos;
  std::string name;  // the file name the diagram's title shows
  std::shared_ptr<const void> hold;
  // ?samples=, ?seed=, ?quantiles= for the rows with error cells, as batch's options; and
  // the most draws a row may have (serve --max-samples).
  BatchErrorSettings errors;
  int maxsamples = 1000000;
};

// Why a catalogue was refused before any row was run.
struct CatalogueRefusal {
  std::string message;  // "header row: ...", "the column ... is named twice ..."
};

struct JobLimits {
  std::size_t waiting = 4;  // queued jobs, the running one not counted
  std::size_t finished = 16;
  std::chrono::seconds keep{30 * 60};
  // Compressed bytes of every result kept and of the one being made; the oldest results make
  // room for newer ones (`serve --max-results`).
  std::uint64_t results = std::uint64_t{256} << 20;
};

class JobQueue {
 public:
  explicit JobQueue(int threads, JobLimits limits = {});
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  struct Queued {
    std::string id;
    long rows = 0;
    // What `batch` notes about the header on standard error: a column near a field's name.
    std::vector<std::string> notes;
  };
  enum class Refused { full, stopping };
  // Checks the catalogue's header and counts its rows, then queues it.
  std::variant<Queued, CatalogueRefusal, Refused> submit(Upload upload);
  // Whether a submission now would be refused as full.
  bool full();

  std::optional<JobStatus> status(const std::string& id);
  // Whether the job was dropped to make room for newer results (410 rather than 404).
  bool evicted(const std::string& id);
  // The result of a done job; nullopt with `state` set when there is none (unknown: nullopt
  // state).
  std::shared_ptr<const JobResult> result(const std::string& id, std::optional<JobState>& state);
  // Cancels a queued or running job, removes a finished one. False for an unknown job.
  bool remove(const std::string& id);
  // Cancels every job and stops the runner; later submissions are refused.
  void stop();

 private:
  struct Job;
  void runner();
  // Runs the job's rows into `result`; `problem` says why it failed, if it did.
  void run(Job& job, JobResult& result, std::string& problem);
  void expire(std::chrono::steady_clock::time_point now);  // holding mutex_
  void drop(std::string id, bool evicted);                 // holding mutex_

  JobLimits limits_;
  int threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;
  std::deque<std::shared_ptr<Job>> waiting_;
  std::deque<std::string> finished_;  // ids, oldest first
  std::uint64_t resultbytes_ = 0;     // of the results in jobs_
  std::uint64_t runningbytes_ = 0;    // of the result being made
  // Jobs dropped for room, with when: answered 410 until they would have expired.
  std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> evicted_;
  bool stopping_ = false;
  std::uint64_t counter_ = 0;
  std::uint64_t key_;
  std::thread thread_;
};

}  // namespace marivolt::web
