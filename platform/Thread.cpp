#include "Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

Thread::~Thread() { WaitFor(); }

void Thread::Start() {
  thread_ = std::thread([this] {
    tid_.store(static_cast<pid_t>(syscall(SYS_gettid)));
    tid_.notify_all();
    try {
      Execute();
    } catch (...) {
      // A worker's error ends the worker and nothing else.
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

}  // namespace platform
