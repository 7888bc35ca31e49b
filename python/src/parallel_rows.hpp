// Work on many rows in threads while Python waits: the GIL is released while the rows run,
// and taken back every few tens of milliseconds to let Python handle a signal, so Ctrl-C
// stops a long batch at once (the rows in flight finish, no new row starts).
#pragma once

#include <cstddef>
#include <functional>

namespace marivolt::python {

// Calls work(i) for every i in [0, n) on `jobs` threads (at least 1). Called with the GIL
// held; `work` must not touch Python. Raises KeyboardInterrupt (or whatever a signal handler
// raised) after stopping the workers; rethrows the first exception a worker threw.
void runparallel(std::size_t n, unsigned jobs, const std::function<void(std::size_t)>& work);

}  // namespace marivolt::python
