// The catalogue runs behind `marivolt serve`: jobs queued from uploads, run one after another
// on the server's threads (each job's rows in parallel), their results kept in memory in the
// forms `marivolt batch` writes (CSV, JSON Lines, the H-R diagram). Nothing touches the disk.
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

namespace marivolt::web {

enum class JobState { queued, running, done, failed, cancelled };
const char* jobstatename(JobState state);  // "queued", "running", ...

struct JobStatus {
  JobState state = JobState::queued;
  long done = 0, total = 0, errors = 0;
};

// A finished job's outputs.
struct JobResult {
  std::string csv;   // the header row and every row, as `batch --format csv` writes them
  std::string json;  // JSON Lines, as `batch --format json` writes them
  std::string svg;   // the H-R diagram, as `batch --plot` draws it
  std::string name;  // the catalogue's file name, for the downloads ("" when not known)
};

// Why a catalogue was refused before any row was run.
struct CatalogueRefusal {
  std::string message;  // "header row: ...", "the column ... is named twice ..."
};

struct JobLimits {
  std::size_t waiting = 4;  // queued jobs, the running one not counted
  std::size_t finished = 16;
  std::chrono::seconds keep{30 * 60};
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
  // Checks the catalogue's header and counts its rows, then queues it. `name` is the file
  // name the diagram's title shows.
  std::variant<Queued, CatalogueRefusal, Refused> submit(std::string catalogue, std::string name);

  std::optional<JobStatus> status(const std::string& id);
  // The result of a done job; nullopt with `state` set when there is none (unknown: nullopt
  // state).
  std::shared_ptr<const JobResult> result(const std::string& id,
                                          std::optional<JobState>& state);
  // Cancels a queued or running job, removes a finished one. False for an unknown job.
  bool remove(const std::string& id);
  // Cancels every job and stops the runner; later submissions are refused.
  void stop();

 private:
  struct Job;
  void runner();
  void expire(std::chrono::steady_clock::time_point now);  // holding mutex_

  JobLimits limits_;
  int threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;
  std::deque<std::shared_ptr<Job>> waiting_;
  std::deque<std::string> finished_;  // ids, oldest first
  bool stopping_ = false;
  std::uint64_t counter_ = 0;
  std::uint64_t key_;
  std::thread thread_;
};

}  // namespace marivolt::web
