// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine's memory figures, in bytes: physical memory, the page file
// (swap on Linux) and this process's virtual address space.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MemoryStatus {
  std::uint64_t total_phys = 0;
  std::uint64_t avail_phys = 0;
  std::uint64_t total_page_file = 0;
  std::uint64_t avail_page_file = 0;
  std::uint64_t total_virtual = 0;
  std::uint64_t avail_virtual = 0;
  // The file the physical and page-file figures were read from, "" for
  // figures given otherwise; and the keys of it that had no usable figure
  // (missing, not a number of kB, or beyond 2^63 bytes), whose figures are
  // 0.
  std::string source;
  std::vector<std::string> unusable_keys;

  bool operator==(const MemoryStatus&) const = default;
};

// The user address space of an x86-64 process (47 bits, less the top page).
inline constexpr std::uint64_t kUserAddressSpace = 0x7FFFFFFFF000ull;

inline constexpr const char* kMemInfoPath = "/proc/meminfo";
inline constexpr const char* kSelfStatusPath = "/proc/self/status";
// Both files are a few kilobytes; nothing beyond this much of them is read.
inline constexpr std::size_t kMemoryFileLimit = 64 * 1024;

// Reads the two files (their first kMemoryFileLimit bytes). A file that
// cannot be read counts as empty.
MemoryStatus ReadMemoryStatus(const char* meminfo_path = kMemInfoPath,
                              const char* self_status_path = kSelfStatusPath);

// The parsing steps, for texts in the format of those two files; `source`
// names where `meminfo` came from. Without MemAvailable (kernels before
// 3.14) MemFree stands in for it.
MemoryStatus ParseMemoryStatus(std::string_view meminfo, std::string_view self_status,
                               std::string source = "");

// The value of "Key:   1234 kB" in such a text, in bytes (the kB unit
// applied), or nothing when the key is absent, its number is malformed
// (anything but decimal digits), its unit is another than kB, or it comes
// to 2^63 bytes or more.
std::optional<std::uint64_t> ProcKilobytes(std::string_view text, std::string_view key);

// What does not add up in the physical-memory or page-file figures, naming
// the file and its keys: "/proc/meminfo: MemAvailable above MemTotal",
// "/proc/meminfo: MemTotal is 0 kB", "/proc/meminfo: no usable SwapFree";
// "" when nothing is wrong.
std::string PhysicalMemoryFault(const MemoryStatus& s);
std::string PageFileFault(const MemoryStatus& s);

}  // namespace platform
