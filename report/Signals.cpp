// SPDX-License-Identifier: GPL-3.0-or-later
#include "Signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace report {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Everything the handler reads or writes: lock-free atomics, which are safe
// to touch from a signal handler.
std::atomic<const char*> current_part{"start-up"};
std::atomic<bool> catching{false};
std::atomic<int> stop_signals{0};  // since catching began
std::atomic<bool> stop_pending{false};
std::atomic<bool> on_terminal{false};
static_assert(std::atomic<const char*>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void Say(const char* text) {
  // Nothing to do about a failed write to standard error from here.
  const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
  (void)written;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "SIGHUP";
  }
}

// One line, then the signal's own default action: the process ends "killed
// by SIGTERM" (status 128 + 15 in a shell), which is what whoever sent it
// waits for.
[[noreturn]] void EndBySignal(int signal) {
  if (on_terminal.load()) Say("\r\x1b[K");  // the progress line
  Say("velistra-report: stopped by ");
  Say(SignalName(signal));
  Say(" during ");
  Say(current_part.load());
  Say("\n");
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached
}

void OnSignal(int signal) {
  const int saved_errno = errno;
  if (catching.load() && stop_signals.fetch_add(1) == 0) {
    stop_pending.store(true);
    errno = saved_errno;
    return;
  }
  EndBySignal(signal);
}

}  // namespace

void HandleSignals(bool terminal) {
  on_terminal.store(terminal);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // Interrupted system calls go on (a write of the report must not fail
  // for a stop request), and one handler runs at a time.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int s : kSignals) sigaddset(&action.sa_mask, s);
  for (const int s : kSignals) {
    struct sigaction before {};
    sigaction(s, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void SignalPart(const char* part) {
  current_part.store(part);
}

void CatchStopSignals(bool on) {
  stop_signals.store(0);
  stop_pending.store(false);
  catching.store(on);
}

bool StopSignalArrived() {
  return stop_pending.exchange(false);
}

}  // namespace report
