// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read and write speeds of memory blocks: the read loop, the measurement of
// one block size, the sweep over block sizes from 2 KB to 32 MB, the size of
// the block the memory read speed is taken on, and the write pass over
// 16 MB.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "ProbeResults.h"
#include "Screen.h"

namespace sysinfo {

// Reads one 32-bit word per 64 bytes of the block, in address order, while
// the offset is below size, `passes` times over. Every load is made.
void ReadPasses(const void* block, std::size_t size, std::int64_t passes);

// Mb/s of `passes` reads of a block of `bytes` in `ns` nanoseconds: bytes /
// seconds * passes / 2^20, rounded to nearest (ties to even).
std::int32_t BlockSpeed(std::int64_t bytes, std::int64_t ns, std::int64_t passes);

// How one block size is timed: a warm-up that also finds how many passes
// fill one window, then the fastest of several windows. A window that an
// interruption lengthened is simply not the fastest.
struct WindowPlan {
  int windows = 7;
  std::int64_t window_ns = 4'000'000;
};

// Times a block through `time_passes` (the ns that a window of that many
// passes took) as the plan says; the speed of the fastest window. Nothing
// when no window could be timed (0 ns).
std::optional<std::int32_t> FastestWindowSpeed(
    std::int64_t bytes, const std::function<std::int64_t(std::int64_t passes)>& time_passes,
    const WindowPlan& plan = {});

// Commits a block of `bytes` with every page its own and resident, and
// times reads over it. Nothing when the block cannot be committed.
std::optional<std::int32_t> MeasureBlockSpeed(std::size_t bytes, const WindowPlan& plan = {});

// The same for the memory read block: two windows after the warm-up pass,
// since one pass over a block that size already lasts tens of
// milliseconds, far above the clock's grain, and start-up should not wait
// long for it (committing and releasing the block cost as much again).
std::optional<std::int32_t> MeasureMemoryReadSpeed(std::size_t bytes);

// Mb/s of one block size.
using BlockTimer = std::function<std::optional<std::int32_t>(std::size_t bytes)>;

// Fifteen steps, 2 KB to 32 MB, on one processor: each measures a block,
// stores its speed in BlockReadSpeeds, adds a dot to the splash's bracket
// and pumps. A step that could not be measured leaves its entry 0.
void BlockSpeedSweep(platform::Screen& screen, ProbeResults& results, const BlockTimer& time_block);

// The block the memory read speed is taken on, so that no cache holds it:
// four times the last-level cache the processor describes, at least 64 MiB,
// at most 512 MiB and at most an eighth of the available memory (0 bytes:
// not known, no such bound), in whole MiB. Where the bounds leave less than
// four times the cache, `short_of_cache` says so: the figure may then be
// partly a cache's.
struct MemoryReadBlock {
  std::int64_t bytes = 0;
  bool short_of_cache = false;
};
inline constexpr std::int64_t kLeastMemoryReadBlock = std::int64_t{64} << 20;
inline constexpr std::int64_t kMostMemoryReadBlock = std::int64_t{512} << 20;
MemoryReadBlock ChooseMemoryReadBlock(const std::optional<std::int64_t>& last_level_bytes,
                                      std::uint64_t available_bytes);

// Ten passes of 64-bit stores of 1 over 16 MB, in runs of 128 elements;
// 168000 / elapsed ms. Nothing when the pass took 0 ms or the array could
// not be allocated.
std::optional<std::int32_t> MemoryWriteSpeed();

}  // namespace sysinfo
