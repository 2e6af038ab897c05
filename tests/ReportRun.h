// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// velistra-report's whole program run in the test's process on a given
// environment: its exit status and what it wrote to each stream.

#include <sstream>
#include <string>
#include <vector>

#include "Report.h"

namespace testing_support {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

inline Outcome Report(const report::ReportEnvironment& env, std::vector<std::string> args) {
  args.insert(args.begin(), "velistra-report");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = report::RunReport(static_cast<int>(argv.size()), argv.data(), env, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace testing_support
