// velistra-report: Velistra Multi Core's measurements without a window, for
// servers, CI jobs and fleets of machines.

#include <unistd.h>

#include <clocale>
#include <iostream>

#include "Report.h"
#include "Signals.h"

int main(int argc, char** argv) {
  // The user's locale, as the window takes it: the clock's decimal separator.
  std::setlocale(LC_ALL, "");
  const bool terminal = isatty(STDERR_FILENO) == 1;
  report::HandleSignals(terminal);
  report::ReportEnvironment env;
  env.progress_to_terminal = [terminal] { return terminal; };
  env.catch_interrupts = report::CatchStopSignals;
  env.interrupt_requested = report::StopSignalArrived;
  env.entering = report::SignalPart;
  return report::RunReport(argc, argv, env, std::cout, std::cerr);
}
