// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from the system's records or the command line on its way to a
// terminal: control characters and broken UTF-8 would act on the terminal
// (move the cursor, change colours, ring the bell) instead of being read.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// `text` with every control character (C0, DEL and the C1 range), every
// bidirectional control (U+061C, U+200E, U+200F, U+202A .. U+202E,
// U+2066 .. U+2069: they reorder what a reader sees), the line and
// paragraph separators (U+2028, U+2029) and every byte that is not part of
// well-formed UTF-8 replaced by '?'. With `keep_line_breaks`, '\n' stays as
// it is.
std::string PrintableText(std::string_view text, bool keep_line_breaks = false);

// The longest text from outside (a file, the command line, the environment,
// the hardware's files) shown whole in a line of the program's own.
inline constexpr std::size_t kUntrustedTextLimit = 80;

// Text from outside as one line of the program's output: PrintableText
// without line breaks, cut after `limit` characters (code points) with
// "…" when longer, so it can neither start a line of its own nor push the
// program's text out of sight.
std::string OneLineText(std::string_view text, std::size_t limit = kUntrustedTextLimit);

// A message that quotes what it was given (an argument, a file name): one
// printable line, each run of non-blank characters longer than `limit` cut
// after `limit` characters with "…", so a long argument cannot bury the
// message.
std::string MessageText(std::string_view text, std::size_t limit = kUntrustedTextLimit);

}  // namespace platform
