// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sizes as people write them on a command line.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// A size with a unit: a whole number followed by K, M, G or T (optionally
// KiB, MiB, GiB, TiB), powers of 1024; the bytes (the largest 64-bit number
// for more than that), or nothing when the text is not such a size.
std::optional<std::int64_t> ParseSize(std::string_view text);

}  // namespace platform
