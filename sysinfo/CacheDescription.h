// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The processor's own description of its caches: the CPUID cache leaves
// (leaf 4 on Intel; 0x8000001D, else 0x80000005 and 0x80000006, on AMD),
// or else /sys/devices/system/cpu/cpu0/cache.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sysinfo {

struct CacheDescription {
  std::optional<std::int64_t> l1_data_bytes;  // the first level's data cache
  std::optional<std::int64_t> l2_bytes;
  // The highest level's data or unified cache (the largest, where a level
  // lists several), and where that came from: the memory read speed is
  // taken on a block well beyond it.
  int last_level = 0;  // 0: none described
  std::optional<std::int64_t> last_level_bytes;
  std::string last_level_source;
  std::string source;   // where the sizes came from, e.g. "CPUID leaves 0x80000005/0x80000006"
  std::string summary;  // every level the processor reports, e.g. "L1d 32 KB, L1i 32 KB, L2 512 KB,
                        // L3 32768 KB"
};

// One answer of the cpuid instruction.
struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

// Answers cpuid for (leaf, subleaf): the processor itself, or a table in tests.
using CpuidQuery = std::function<CpuidRegisters(std::uint32_t leaf, std::uint32_t subleaf)>;

// CPUID first, the sysfs tree where CPUID gives nothing; empty (no sizes)
// when neither says anything. A last level that only the sysfs tree gives
// (a higher level than CPUID's) is taken from there.
CacheDescription ReadCacheDescription();

// The CPUID step alone, decoding what `cpuid` answers; no sizes when the
// processor describes none of its caches.
CacheDescription DecodeCpuidCacheDescription(const CpuidQuery& cpuid);

// The sysfs step alone, on a tree rooted at `cache_dir` (tests pass a
// fixture directory).
CacheDescription ReadSysfsCacheDescription(const std::string& cache_dir);

}  // namespace sysinfo
