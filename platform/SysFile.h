// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the kernel's small files (sysfs attributes, proc files) under a
// root directory that may be a folder of made-up files: only regular files,
// only so much of each, and the numbers in them only when they are whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A sysfs attribute is a line of text, far below this.
inline constexpr std::size_t kAttributeLimit = 4096;

// Up to `limit` bytes of the regular file at `path`; nothing for anything
// else: a FIFO or a device put under a test root must not block or act, so
// the file is opened without waiting and checked before it is read. A file
// that is itself a symbolic link is not followed (the kernel's attributes
// and proc files never are links; folders on the way may be, as sysfs
// links cpuN/cpufreq to ../cpufreq/policyN). Nothing either when reading
// fails: sysfs answers an attribute it cannot give with an error.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit);

// The same of a file opened as `fd`, which it closes.
std::optional<std::string> ReadRegularFd(int fd, std::size_t limit);

// ReadRegularFile with kAttributeLimit.
std::optional<std::string> ReadAttribute(const std::string& path);

// A sysfs count: decimal digits, then at most blanks and line breaks.
// Nothing for anything else (empty, signed, garbage, beyond 64 bits).
std::optional<std::uint64_t> ParseCount(std::string_view text);
// The same with an optional leading '-', within the 64-bit range.
std::optional<std::int64_t> ParseSigned(std::string_view text);

// The text without the blanks and line breaks after it.
std::string_view WithoutTrailingSpace(std::string_view text);

}  // namespace platform
