#pragma once
// The operating system's own record of the first processor: its name, its
// vendor and its family/model/stepping, read from /proc/cpuinfo.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ProcessorKey {
  std::string processor_name_string;  // "model name"
  std::string vendor_identifier;      // "vendor_id"
  std::string identifier;             // "x86 Family F Model M Stepping S"
};

// Nothing when the record cannot be read. A field the record lacks reads as
// empty text (the identifier needs all three of its numbers).
std::optional<ProcessorKey> ReadProcessorKey(const char* path = "/proc/cpuinfo");
std::optional<ProcessorKey> ParseProcessorKey(std::string_view cpuinfo);

}  // namespace platform
