// Running independent jobs that mostly wait on the disk side by side: the
// fsyncs of separate files overlap, and the device serves them together,
// where one after the other each waits for it alone.
#pragma once

#include <cstddef>
#include <functional>

namespace wiki {

// Calls `job(i)` once for every i below `count`, on up to `threads` threads
// (the caller's among them), and returns when every call has returned. The
// jobs must not depend on one another's order; each writes only its own
// results. Where no thread can be started the caller runs them all.
void run_side_by_side(size_t count, size_t threads, const std::function<void(size_t)>& job);

// Calls `make(i)` for every i below `count` as run_side_by_side does, on
// threads of its own, and meanwhile `take(i)` on the caller's thread for
// i = 0, 1, ... in order, each as soon as make(i) has returned: work that
// must happen in order (writes on one connection) overlaps the waits of
// the jobs still running. Returns when every make and take has returned.
void run_taking_in_order(size_t count, size_t threads, const std::function<void(size_t)>& make,
                         const std::function<void(size_t)>& take);

// The threads for jobs that wait on the disk: enough to keep a device's
// queue full, whatever the number of cores.
inline constexpr size_t kDiskWaitThreads = 8;

}  // namespace wiki
