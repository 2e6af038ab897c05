// SPDX-License-Identifier: GPL-3.0-or-later
#include "Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>

#include "AppError.h"

namespace platform {

// The final class joins in its own destructor; by the time this one runs,
// the derived part is gone and a thread still inside Execute() would run
// on a half-destroyed object.
Thread::~Thread() {
  assert(!thread_.joinable() && "a thread is joined before it is destroyed");
}

void Thread::Start() {
  thread_ = std::thread([this] {
    tid_.store(static_cast<pid_t>(syscall(SYS_gettid)));
    tid_.notify_all();
    try {
      Execute();
    } catch (...) {
      // A worker's error ends the worker and nothing else; its cause is
      // kept for whoever reports on the worker.
      failure_ = std::current_exception();
    }
  });
  tid_.wait(0);
}

void Thread::SetPriorityNormal() {
  const pid_t tid = tid_.load();
  if (tid != 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 0);
}

void Thread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

std::optional<std::string> Thread::FailureText() const {
  if (!failure_) return std::nullopt;
  return ExceptionText(failure_);
}

}  // namespace platform
