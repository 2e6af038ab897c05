// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report as metrics in the text exposition format that a node
// exporter's textfile collector reads: for each metric a "# HELP" and a
// "# TYPE ... gauge" line, then one "velistra_name{label="value"} number"
// line per sample, ending with a newline. Only the parts that ran give
// samples; a slot that shows no number gives none.

#include <optional>
#include <string>
#include <string_view>

#include "ReportData.h"

namespace report {

std::string PrometheusText(const ReportData& data);

// A label value as the format writes it between its quotes: backslash,
// double quote and line break escaped, anything that is not well-formed
// UTF-8 or a control character replaced.
std::string EscapedLabelValue(std::string_view value);

}  // namespace report
