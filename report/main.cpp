// SPDX-License-Identifier: GPL-3.0-or-later
// velistra-report: Velistra Multi Core's measurements without a window, for
// servers, CI jobs and fleets of machines.

#include <unistd.h>

#include <iostream>

#include "Locale.h"
#include "Report.h"
#include "Signals.h"

int main(int argc, char** argv) {
  platform::UseUserLocaleExceptNumbers();
  const bool terminal = isatty(STDERR_FILENO) == 1;
  report::HandleSignals(terminal);
  report::ReportEnvironment env;
  env.progress_to_terminal = [terminal] { return terminal; };
  env.catch_interrupts = report::CatchStopSignals;
  env.interrupt_requested = report::StopSignalArrived;
  env.entering = report::SignalPart;
  return report::RunReport(argc, argv, env, std::cout, std::cerr);
}
