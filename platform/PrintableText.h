// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from the system's records or the command line on its way to a
// terminal: control characters and broken UTF-8 would act on the terminal
// (move the cursor, change colours, ring the bell) instead of being read.

#include <string>
#include <string_view>

namespace platform {

// `text` with every control character (C0, DEL and the C1 range) and every
// byte that is not part of well-formed UTF-8 replaced by '?'. With
// `keep_line_breaks`, '\n' stays as it is.
std::string PrintableText(std::string_view text, bool keep_line_breaks = false);

}  // namespace platform
