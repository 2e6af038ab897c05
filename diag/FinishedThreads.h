// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts the threads of a piece of work that have finished, for a wait
// with a time limit: the thread that started them waits in slices and
// pumps between them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace diag {

class FinishedThreads {
 public:
  // A thread's last step, however its work ends: counts the thread as
  // finished as it goes out of scope, and when an exception ends the work
  // calls `failed` first (the exception itself goes on to the thread's
  // Failure()).
  class Arrival {
   public:
    explicit Arrival(FinishedThreads& finished, std::function<void()> failed = {})
        : finished_(finished), failed_(std::move(failed)) {}
    ~Arrival() {
      if (failed_ && std::uncaught_exceptions() > exceptions_) failed_();
      finished_.Arrive();
    }
    Arrival(const Arrival&) = delete;
    Arrival& operator=(const Arrival&) = delete;

   private:
    FinishedThreads& finished_;
    std::function<void()> failed_;
    const int exceptions_ = std::uncaught_exceptions();
  };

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
