#pragma once
// The machine's memory figures, in bytes: physical memory, the page file
// (swap on Linux) and this process's virtual address space.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct MemoryStatus {
  std::uint64_t total_phys = 0;
  std::uint64_t avail_phys = 0;
  std::uint64_t total_page_file = 0;
  std::uint64_t avail_page_file = 0;
  std::uint64_t total_virtual = 0;
  std::uint64_t avail_virtual = 0;
};

// The user address space of an x86-64 process (47 bits, less the top page).
inline constexpr std::uint64_t kUserAddressSpace = 0x7FFFFFFFF000ull;

// Reads /proc/meminfo and /proc/self/status. A figure that cannot be read
// stays 0.
MemoryStatus ReadMemoryStatus();

// The parsing steps, for texts in the format of those two files.
MemoryStatus ParseMemoryStatus(std::string_view meminfo, std::string_view self_status);

// The value of "Key:   1234 kB" in such a text, in bytes (the kB unit
// applied), or nothing when the key is absent or its number is malformed.
std::optional<std::uint64_t> ProcKilobytes(std::string_view text, std::string_view key);

}  // namespace platform
