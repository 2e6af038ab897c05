#pragma once
// The thread base class: a derived class overrides Execute() and starts the
// thread at the end of its own constructor, so it runs as soon as it is
// created. Every thread is joined (WaitFor, or the destructor), none is
// detached. An exception leaving Execute() ends the thread quietly.

#include <sys/types.h>

#include <atomic>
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

 protected:
  Thread() = default;
  // Starts the thread; call once, from the constructor of the final class.
  // Returns once the thread runs (it has published its id).
  void Start();
  virtual void Execute() = 0;

 private:
  std::thread thread_;
  std::atomic<pid_t> tid_{0};
};

}  // namespace platform
