#include "web/batch_jobs.hpp"

#include <oneapi/tbb/parallel_for.h>

#include <cstdio>
#include <random>
#include <vector>

#include "render/hr_plot.hpp"
#include "rows/batch_plot.hpp"
#include "rows/batch_row_text.hpp"
#include "rows/catalogue.hpp"

namespace marivolt::web {

namespace {

using Clock = std::chrono::steady_clock;

// Rows handed to the threads at once: small enough for a prompt cancel and a smooth progress
// count, large enough to keep every thread busy.
constexpr std::size_t kChunk = 256;

std::uint64_t mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// One row's texts, filled on a worker thread. The flag states the hand-over in code that
// ThreadSanitizer sees (oneTBB's own joins happen inside a library it does not instrument).
struct Slot {
  std::atomic<bool> ready{false};
  RowStatus status = RowStatus::error;
  std::string csv, json;
};

}  // namespace

struct JobQueue::Job {
  std::string id;
  Upload upload;  // released once the job has run
  std::string_view catalogue() const {
    return std::string_view(upload.body).substr(upload.offset, upload.length);
  }
  std::string name;
  std::string problem;  // why it failed
  long total = 0;
  JobState state = JobState::queued;  // under JobQueue::mutex_
  Clock::time_point finished{};       // under JobQueue::mutex_
  std::atomic<long> done{0}, errors{0};
  std::atomic<bool> cancel{false};
  std::shared_ptr<const JobResult> result;  // set when done, under JobQueue::mutex_
};

const char* jobstatename(JobState state) {
  switch (state) {
    case JobState::queued:
      return "queued";
    case JobState::running:
      return "running";
    case JobState::done:
      return "done";
    case JobState::failed:
      return "failed";
    case JobState::cancelled:
      break;
  }
  return "cancelled";
}

JobQueue::JobQueue(int threads, JobLimits limits)
    : limits_(limits), threads_(threads < 1 ? 1 : threads), key_(std::random_device{}()) {
  key_ = (key_ << 32) ^ std::random_device{}();
  thread_ = std::thread([this] { runner(); });
}

JobQueue::~JobQueue() {
  stop();
}

void JobQueue::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (auto& [id, job] : jobs_)
      if (job->state == JobState::queued || job->state == JobState::running) job->cancel = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool JobQueue::full() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return stopping_ || waiting_.size() >= limits_.waiting;
}

std::variant<JobQueue::Queued, CatalogueRefusal, JobQueue::Refused> JobQueue::submit(
    Upload upload) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return Refused::stopping;
    if (waiting_.size() >= limits_.waiting) return Refused::full;
  }
  auto job = std::make_shared<Job>();
  job->name = std::move(upload.name);
  job->upload = std::move(upload);
  // The header and the row count, outside the lock: a large upload takes a moment to read.
  long rows = 0;
  std::vector<std::string> notes;
  try {
    StringSource source(job->catalogue());
    // Commas, semicolons or tabs, as the header shows; the job's reader below reads the same.
    CatalogueReader reader(source, CatalogueReader::kMaxRecordBytes, 0);
    CatalogueRecord record;
    if (!reader.next(record)) return CatalogueRefusal{"it is empty (a header row is needed)"};
    if (!record.error.empty()) return CatalogueRefusal{"header row: " + record.error};
    const BatchLayout layout = batchlayout(record.cells, job->upload.errors);
    // A row's draws as a scan's: within the server's most.
    const double samples = job->upload.errors.samples.value_or(1000);
    if (layout.errors && samples > job->upload.maxsamples)
      return CatalogueRefusal{"samples: " + shortest(samples) +
                              " is more than this server draws for one row (at most " +
                              std::to_string(job->upload.maxsamples) +
                              "; see serve --max-samples)"};
    notes = layout.notes;
    while (reader.next(record)) ++rows;
  } catch (const ErrorsWithoutErrorColumn& e) {
    // "--samples: needs an error column ...", in the API's words: the parameter's name.
    const std::string_view message = e.what();
    return CatalogueRefusal{std::string(message.substr(message.starts_with("--") ? 2 : 0))};
  } catch (const NotACatalogue& e) {
    return CatalogueRefusal{e.what()};
  }
  job->total = rows;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return Refused::stopping;
    if (waiting_.size() >= limits_.waiting) return Refused::full;
    expire(Clock::now());
    char id[17];
    std::snprintf(id, sizeof id, "%016llx",
                  static_cast<unsigned long long>(mix(key_ ^ mix(++counter_))));
    job->id = id;
    jobs_[job->id] = job;
    waiting_.push_back(job);
  }
  wake_.notify_all();
  return Queued{job->id, rows, std::move(notes)};
}

void JobQueue::drop(std::string id, bool evicted) {
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return;
  if (it->second->result) resultbytes_ -= it->second->result->bytes();
  jobs_.erase(it);
  if (evicted) {
    evicted_.emplace_back(id, Clock::now());
    // The record of what was dropped is bounded too.
    if (evicted_.size() > 4096) evicted_.pop_front();
  }
}

void JobQueue::expire(Clock::time_point now) {
  while (!finished_.empty()) {
    const auto it = jobs_.find(finished_.front());
    if (it != jobs_.end()) {
      const bool old = now - it->second->finished >= limits_.keep;
      const bool room =
          finished_.size() <= limits_.finished && resultbytes_ + runningbytes_ <= limits_.results;
      if (!old && room) break;
      drop(it->first, !old);
    }
    finished_.pop_front();
  }
  while (!evicted_.empty() && now - evicted_.front().second >= limits_.keep) evicted_.pop_front();
}

bool JobQueue::evicted(const std::string& id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  expire(Clock::now());
  for (const auto& [gone, when] : evicted_)
    if (gone == id) return true;
  return false;
}

std::optional<JobStatus> JobQueue::status(const std::string& id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  expire(Clock::now());
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  const Job& job = *it->second;
  return JobStatus{job.state, job.done.load(), job.total, job.errors.load(), job.problem};
}

std::shared_ptr<const JobResult> JobQueue::result(const std::string& id,
                                                  std::optional<JobState>& state) {
  const std::lock_guard<std::mutex> lock(mutex_);
  expire(Clock::now());
  state.reset();
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return nullptr;
  state = it->second->state;
  return it->second->result;
}

bool JobQueue::remove(const std::string& id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  expire(Clock::now());
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return false;
  Job& job = *it->second;
  if (job.state == JobState::queued || job.state == JobState::running) {
    // The runner sees the flag, stops and files the job as cancelled.
    job.cancel = true;
    if (job.state == JobState::queued) {
      for (auto w = waiting_.begin(); w != waiting_.end(); ++w)
        if (w->get() == &job) {
          waiting_.erase(w);
          break;
        }
      job.state = JobState::cancelled;
      job.upload = Upload{};
      job.finished = Clock::now();
      finished_.push_back(job.id);
      expire(job.finished);
    }
    return true;
  }
  drop(id, false);
  return true;
}

void JobQueue::runner() {
  tbb::task_arena arena(threads_);
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      if (stopping_) {
        for (auto& w : waiting_) w->state = JobState::cancelled;
        waiting_.clear();
        return;
      }
      job = waiting_.front();
      waiting_.pop_front();
      job->state = JobState::running;
    }
    std::shared_ptr<JobResult> result;
    JobState end = JobState::done;
    std::string problem;
    try {
      result = std::make_shared<JobResult>();
      result->name = job->name;
      arena.execute([&] { run(*job, *result, problem); });
      if (!problem.empty())
        end = JobState::failed;
      else if (job->cancel)
        end = JobState::cancelled;
    } catch (const std::exception& e) {
      end = JobState::failed;
      problem = std::string("internal error: ") + e.what();
    }
    Upload spent;
    const std::lock_guard<std::mutex> lock(mutex_);
    job->state = end;
    job->problem = std::move(problem);
    // The body and its share of the bytes in flight go when the lock does.
    spent = std::move(job->upload);
    runningbytes_ = 0;
    job->finished = Clock::now();
    // A job removed while it ran is gone from jobs_: nothing to keep.
    if (jobs_.count(job->id) != 0) {
      if (end == JobState::done) {
        job->result = std::move(result);
        resultbytes_ += job->result->bytes();
      }
      finished_.push_back(job->id);
    }
    expire(job->finished);
  }
}

void JobQueue::run(Job& job, JobResult& result, std::string& problem) {
  // Rows of the job, in input order; the threads take a chunk at a time.
  StringSource source(job.catalogue());
  CatalogueReader reader(source, CatalogueReader::kMaxRecordBytes, 0);  // detected
  CatalogueRecord header;
  reader.next(header);
  const BatchLayout layout = batchlayout(header.cells, job.upload.errors);
  HrDiagram diagram(job.name);
  BatchPlotFeed feed(layout.columns, BatchFormat::csv, diagram);
  GzipWriter csv, json;
  csv.write(csvheader(layout));
  std::vector<CatalogueRecord> records;
  std::vector<Slot> slots(kChunk);
  for (;;) {
    records.clear();
    CatalogueRecord record;
    while (records.size() < kChunk && reader.next(record)) records.push_back(std::move(record));
    if (records.empty() || job.cancel) break;
    std::atomic<bool> published{true};
    published.store(true, std::memory_order_release);
    tbb::parallel_for(std::size_t{0}, records.size(), [&](std::size_t i) {
      published.load(std::memory_order_acquire);
      if (job.cancel.load(std::memory_order_relaxed)) return;
      const CatalogueRecord& r = records[i];
      BatchRow row;
      try {
        // Each row's draws keyed by its index, as batch keys them: the same bytes as the
        // command, and rows whose draws are not one another's.
        row = computebatchrow(layout, r.cells, r.line, r.error,
                              static_cast<std::uint64_t>(r.index > 0 ? r.index - 1 : 0));
      } catch (const std::exception& e) {
        row = computebatchrow(layout, r.cells, r.line, std::string("internal error: ") + e.what());
      }
      Slot& slot = slots[i];
      slot.status = row.status;
      slot.csv = batchrowtext(layout, row, BatchFormat::csv);
      slot.json = batchrowtext(layout, row, BatchFormat::json);
      slot.ready.store(true, std::memory_order_release);
    });
    if (job.cancel) break;
    long errors = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      Slot& slot = slots[i];
      slot.ready.load(std::memory_order_acquire);
      csv.write(slot.csv);
      json.write(slot.json);
      feed.addrow(slot.csv);
      errors += slot.status == RowStatus::ok ? 0 : 1;
      slot.ready.store(false, std::memory_order_relaxed);
    }
    job.errors += errors;
    job.done += static_cast<long>(records.size());
    // The result so far counts against the total: older results make room for it, and a
    // result that alone is over the total ends its job.
    const std::lock_guard<std::mutex> lock(mutex_);
    runningbytes_ = csv.compressedsize() + json.compressedsize();
    expire(Clock::now());
    if (runningbytes_ > limits_.results) {
      problem = "its result is over the " + std::to_string(limits_.results) +
                " bytes this server keeps of results (serve --max-results)";
      return;
    }
  }
  if (job.cancel) return;
  result.csv = csv.finish();
  result.json = json.finish();
  GzipWriter svg;
  svg.write(diagram.svg());
  result.svg = svg.finish();
}

}  // namespace marivolt::web
