#pragma once
// What the start-up probing measures: the read speed of each block size and
// the cache sizes and speeds taken from it. Set once at start-up; the cache
// values are the diagnostic's cache-test parameters.

#include <array>
#include <cstdint>

namespace sysinfo {

inline constexpr int kSweepSteps = 15;  // 2 KB .. 32 MB

struct ProbeResults {
  // Entry k: Mb/s on a block of 2048 * 2^k bytes; 0 where nothing was
  // measured (entry 15 always).
  std::array<std::int32_t, 16> BlockReadSpeeds{};
  std::int32_t L1CacheSize = 0;
  std::int32_t L1CacheSpeed = 0;
  std::int32_t L2CacheSize = 0;
  std::int32_t L2CacheSpeed = 0;
};

// 2048 * 2^k.
constexpr std::int64_t BlockBytes(int k) { return std::int64_t{2048} << k; }

}  // namespace sysinfo
