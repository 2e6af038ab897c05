// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operating system's own record of the first processor: its name, its
// vendor and its family/model/stepping, read from /proc/cpuinfo.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ProcessorKey {
  std::string processor_name_string;  // "model name"
  std::string vendor_identifier;      // "vendor_id"
  std::string identifier;             // "x86 Family F Model M Stepping S"
};

// The first processor's record is a few kilobytes (its flags line the
// longest part); nothing beyond this much of the file is read.
inline constexpr std::size_t kProcessorRecordLimit = 64 * 1024;

// The processor's own name, as it answers cpuid leaves 0x80000002 to
// 0x80000004, without the padding behind it; "" when it has no such
// leaves.
std::string ProcessorBrandString();

// Nothing when the record cannot be read. A field the record lacks reads as
// empty text (the identifier needs all three of its numbers), except the
// name: a record without a "model name" (or with an empty one) takes the
// name from `brand_string` when one is given, as the processor states it.
// Control characters in the record come out as '?'. Only the first record
// is read, and no more than kProcessorRecordLimit bytes of it.
std::optional<ProcessorKey> ReadProcessorKey(const char* path = "/proc/cpuinfo",
                                             std::string (*brand_string)() = ProcessorBrandString);
std::optional<ProcessorKey> ParseProcessorKey(std::string_view cpuinfo,
                                              std::string (*brand_string)() = nullptr);

// Where the first processor's record ends in `cpuinfo` (just past the blank
// line that closes it), or npos when the text does not hold all of it yet.
std::size_t FirstRecordEnd(std::string_view cpuinfo);

}  // namespace platform
