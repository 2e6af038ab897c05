// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report as one JSON document: the program's version, when the run
// started, and each part that ran. Keys keep the order they are written in.

#include <nlohmann/json.hpp>

#include "ReportData.h"

namespace report {

nlohmann::ordered_json ToJson(const ReportData& data);

}  // namespace report
