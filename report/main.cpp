// velistra-report: Velistra Multi Core's measurements without a window, for
// servers, CI jobs and fleets of machines.

#include <unistd.h>

#include <clocale>
#include <csignal>
#include <iostream>

#include "Report.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
  interrupted = 1;
}

// While on, the first Ctrl-C is remembered for the next pump to act on; the
// handler then gives the signal back its default action, so that a second
// Ctrl-C ends the program at once.
void CatchInterrupts(bool on) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (on) {
    interrupted = 0;
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;
  } else {
    action.sa_handler = SIG_DFL;
  }
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() {
  if (interrupted == 0) return false;
  interrupted = 0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The user's locale, as the window takes it: the clock's decimal separator.
  std::setlocale(LC_ALL, "");
  report::ReportEnvironment env;
  env.progress_to_terminal = [] { return isatty(STDERR_FILENO) == 1; };
  env.catch_interrupts = CatchInterrupts;
  env.interrupt_requested = InterruptRequested;
  return report::RunReport(argc, argv, env, std::cout, std::cerr);
}
