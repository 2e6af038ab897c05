// SPDX-License-Identifier: GPL-3.0-or-later
// velistra-report as it ships (its start-up on this machine, its command
// line, its outputs), with benchmark kernels that return at once: a
// benchmark's whole report in a second, for tests that need the files the
// real program writes but not its minutes of measuring.

#include <iostream>

#include "FakeMachine.h"
#include "Locale.h"
#include "Report.h"

int main(int argc, char** argv) {
  platform::UseUserLocaleExceptNumbers();
  report::ReportEnvironment env;
  env.benchmark = testing_support::FakeBenchmark();
  return report::RunReport(argc, argv, env, std::cout, std::cerr);
}
