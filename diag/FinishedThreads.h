// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts the threads of a piece of work that have finished, for a wait
// with a time limit: the thread that started them waits in slices and
// pumps between them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace diag {

class FinishedThreads {
 public:
  // Called by each thread as its last step.
  void Arrive() {
    std::lock_guard lock(mutex_);
    ++finished_;
    changed_.notify_all();
  }
  // Whether `count` threads have finished within ms milliseconds.
  bool WaitFor(int count, std::int32_t ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return finished_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int finished_ = 0;
};

}  // namespace diag
