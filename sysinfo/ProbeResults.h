// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the start-up probing measures: the read speed of each block size,
// the cache sizes and speeds taken from it, and what the processor says of
// itself. Set once at start-up; the cache values are the diagnostic's
// cache-test parameters. The slots show these figures as texts; everything
// that stores or compares them (result files, metrics) takes them from here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Topology.h"

namespace sysinfo {

inline constexpr int kSweepSteps = 15;  // 2 KB .. 32 MB

// Where a cache size came from: the read speed's drop alone, the
// processor's own description (confirmed by a drop or standing in for one),
// or nowhere (no size).
enum class SizeSource { kNone, kMeasured, kConfirmed, kDescribed };

// "none", "measured", "confirmed", "described": the identifier files and
// metrics use.
const char* SizeSourceKey(SizeSource source);

// The Mb/s of the slots are of 1048576 bytes.
inline constexpr std::int64_t kBytesPerMb = 1048576;

struct ProbeResults {
  // Entry k: Mb/s on a block of 2048 * 2^k bytes; 0 where nothing was
  // measured (entry 15 always).
  std::array<std::int32_t, 16> BlockReadSpeeds{};
  std::int32_t L1CacheSize = 0;   // bytes
  std::int32_t L1CacheSpeed = 0;  // Mb/s
  std::int32_t L2CacheSize = 0;
  std::int32_t L2CacheSpeed = 0;
  SizeSource L1Source = SizeSource::kNone;
  SizeSource L2Source = SizeSource::kNone;
  // Where the processor's own description came from ("CPUID leaf 4", a
  // sysfs folder), empty when it describes nothing.
  std::string DescriptionSource;
  // Mb/s of a block beyond the last-level cache (MemoryReadBlockBytes,
  // see ChooseMemoryReadBlock), read as the sweep reads; 0 when not measured.
  std::int32_t MemoryReadSpeed = 0;
  std::int64_t MemoryReadBlockBytes = 0;  // 0 when not measured
  std::int32_t MemoryWriteSpeed = 0;      // Mb/s; 0 when not measured
  std::uint32_t ProcessorCount = 0;
  // The processors the program may use: package, core, thread, core type,
  // microcode; what the machine does not tell is unknown.
  platform::Topology Topology;
  // The instruction sets that executed, in the feature line's order, and
  // those that faulted.
  std::vector<std::string> Features;
  std::vector<std::string> MissingFeatures;
};

// What the processor's record and the clock measurement say, from the
// activation on; empty texts and 0 Hz until then.
struct Identification {
  std::string Name;                     // the processor name string
  std::string FamilyId;                 // "x86 Family 6 Model 158 Stepping 10"
  std::string Vendor;                   // "GenuineIntel"
  bool RecordRead = false;              // the processor's record could be read
  double ClockHz = 0;                   // the time-stamp counter's rate
  std::optional<double> LoadedClockHz;  // the core's clock under load
};

// 2048 * 2^k.
constexpr std::int64_t BlockBytes(int k) {
  return std::int64_t{2048} << k;
}

}  // namespace sysinfo
