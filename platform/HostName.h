// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine's name, so that a fleet's reports and result files say which
// machine they come from.

#include <string>

namespace platform {

// The host name as the kernel keeps it (uname's node name); "" when it
// cannot be read.
std::string HostName();

}  // namespace platform
