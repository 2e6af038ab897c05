// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report as plain lines: a header, then each part that ran under its
// page's caption, one "  Caption: text" line per slot.

#include <ostream>
#include <string>

#include "ReportData.h"

namespace report {

// "Caption: text"; a caption that ends in a colon of its own ("ALU Score:")
// gets a blank only.
std::string CaptionAndText(const std::string& caption, const std::string& text);

// The whole report, control characters in any text replaced (see
// platform::PrintableText), in one write.
void WriteText(const ReportData& data, std::ostream& out);

}  // namespace report
