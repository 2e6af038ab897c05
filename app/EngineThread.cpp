// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineThread.h"

#include "FloatingPoint.h"

// Runs posted requests one at a time on a single thread, oldest first, with mutex_ guarding the
// queue, the running count and the closing flag. Loop takes a request under the lock but runs it
// outside, so a request may post others or call RunPending to run the waiting ones inside itself.
// Closing is final: the queue is emptied and later posts are dropped.
EngineThread::EngineThread(std::function<void(std::exception_ptr)> on_error)
    : on_error_(std::move(on_error)) {}

EngineThread::~EngineThread() {
  Close();
  if (thread_.joinable()) thread_.join();
}

void EngineThread::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
}

void EngineThread::Post(Request request) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) return;
    pending_.push_back(std::move(request));
  }
  wake_.notify_one();
}

bool EngineThread::Take(Request& request) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (pending_.empty()) return false;
  request = std::move(pending_.front());
  pending_.pop_front();
  // Counted under the lock that removes it from the queue, so Busy never sees a gap between
  // waiting and running.
  ++running_;
  return true;
}

void EngineThread::Run(Request& request) {
  // Lowers the count even when the request throws. Declared before the local copy, it is destroyed
  // after it, so Busy holds until the request's captures are gone.
  struct Done {
    EngineThread& engine;
    ~Done() {
      const std::lock_guard<std::mutex> lock(engine.mutex_);
      --engine.running_;
    }
  } done{*this};
  Request taken = std::move(request);
  taken();
}

void EngineThread::RunPending() {
  Request request;
  while (Take(request)) Run(request);
}

bool EngineThread::Busy() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return running_ > 0 || !pending_.empty();
}

void EngineThread::Close() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    pending_.clear();
  }
  wake_.notify_one();
}

bool EngineThread::Closing() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return closing_;
}

void EngineThread::Loop() {
  // The kernels' floating-point mode, as on every thread that computes.
  platform::SetKernelFpuMode();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !pending_.empty(); });
      if (closing_) return;
    }
    Request request;
    // Close may have emptied the queue since the wait ended; the next turn then sees closing_ and
    // returns.
    if (!Take(request)) continue;
    try {
      Run(request);
    } catch (...) {
      on_error_(std::current_exception());
    }
  }
}
