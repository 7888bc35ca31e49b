#include "parallel_rows.hpp"

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace marivolt::python {

namespace {

// How long the waiting thread leaves Python's signal handlers without a look.
constexpr std::chrono::milliseconds kSignalPoll(50);

struct Shared {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable done;
  std::size_t running = 0;
  std::exception_ptr failure;
};

// Sets the stop flag and joins every worker, however the waiting ends.
class Workers {
 public:
  explicit Workers(Shared& shared) : shared_(shared) {}
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { stopandjoin(); }
  void add(std::thread t) { threads_.push_back(std::move(t)); }
  void stopandjoin() {
    shared_.stop = true;
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  Shared& shared_;
  std::vector<std::thread> threads_;
};

}  // namespace

void runparallel(std::size_t n, unsigned jobs, const std::function<void(std::size_t)>& work) {
  if (n == 0) return;
  if (jobs < 1) jobs = 1;
  if (jobs > n) jobs = static_cast<unsigned>(n);
  Shared shared;
  auto worker = [&shared, &work, n] {
    try {
      while (!shared.stop) {
        const std::size_t i = shared.next.fetch_add(1);
        if (i >= n) break;
        work(i);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(shared.mutex);
      if (!shared.failure) shared.failure = std::current_exception();
      shared.stop = true;
    }
    const std::lock_guard<std::mutex> lock(shared.mutex);
    --shared.running;
    shared.done.notify_all();
  };
  {
    py::gil_scoped_release release;
    Workers workers(shared);
    for (unsigned j = 0; j < jobs; ++j) {
      {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        ++shared.running;
      }
      try {
        workers.add(std::thread(worker));
      } catch (...) {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        --shared.running;
        if (j == 0) throw;  // not even one thread: report it
        break;              // fewer threads than asked still do the work
      }
    }
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(shared.mutex);
        if (shared.done.wait_for(lock, kSignalPoll, [&] { return shared.running == 0; })) break;
      }
      py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) {
        // The workers never touch Python, so they can be joined with the GIL held.
        workers.stopandjoin();
        throw py::error_already_set();
      }
    }
    workers.stopandjoin();
  }
  if (shared.failure) std::rethrow_exception(shared.failure);
}

}  // namespace marivolt::python
