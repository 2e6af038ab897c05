// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread base class: a derived class overrides Execute() and starts the
// thread at the end of its own constructor, so it runs as soon as it is
// created. Every thread is joined before it is destroyed, none is detached:
// the final class's destructor calls WaitFor() (Execute() still runs on the
// whole object until then), and the base destructor checks that it did. An
// exception leaving Execute() ends the thread; the first one is kept.

#include <sys/types.h>

#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class Thread {
 public:
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Normal priority (nice 0) for this thread; the result is not checked.
  void SetPriorityNormal();
  // Returns when Execute() has ended.
  void WaitFor();

  // Read after WaitFor(): what ended Execute() with an exception, or
  // nothing when it returned normally.
  const std::exception_ptr& Failure() const { return failure_; }
  // Its message ("Division by zero"; "Out of memory" for a failed
  // allocation), or nothing.
  std::optional<std::string> FailureText() const;

 protected:
  Thread() = default;
  // Starts the thread; call once, from the constructor of the final class.
  // Returns once the thread runs (it has published its id).
  void Start();
  virtual void Execute() = 0;

 private:
  std::thread thread_;
  std::atomic<pid_t> tid_{0};
  std::exception_ptr failure_;
};

}  // namespace platform
