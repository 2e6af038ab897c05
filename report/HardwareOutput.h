// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hardware's own reports over a diagnostic run, as the report's lines
// and as JSON: each source's counts at the start and the end of the run,
// "not available" for a source the machine does not have, the highest
// temperature per sensor and each processor's clocks.

#include <nlohmann/json.hpp>
#include <ostream>

#include "HardwareWatch.h"

namespace report {

// "1 corrected memory error" with its row's caption, for the text output.
void WriteHardwareReports(std::ostream& out, const diag::HardwareReport& hardware);

nlohmann::ordered_json HardwareJson(const diag::HardwareReport& hardware);

// A temperature in degrees Celsius with one decimal, "71.5 C", "-0.5 C";
// whatever the locale.
std::string CelsiusText(std::int64_t millidegrees);

}  // namespace report
