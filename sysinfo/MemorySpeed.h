#pragma once
// Read and write speeds of memory blocks: the timed read loop, the sweep over
// block sizes from 2 KB to 32 MB, and the write pass over 16 MB.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "ProbeResults.h"
#include "Screen.h"

namespace sysinfo {

// Gives up the time slice, then reads one 32-bit word per 64 bytes of the
// block, in address order, `passes` times; returns the elapsed ms.
std::int32_t TimedRead(const void* block, std::size_t size, std::int32_t passes);

// Commits a fresh block of `bytes`, times `passes` reads over it and gives it
// back. Nothing when the block cannot be committed.
std::optional<std::int32_t> TimeFreshBlock(std::size_t bytes, std::int32_t passes);

using BlockTimer = std::function<std::optional<std::int32_t>(std::size_t, std::int32_t)>;

// Fifteen steps, 2 KB to 32 MB: each times a fresh block (half the passes of
// the step before, fewer when that step took over half a second), stores its
// speed in BlockReadSpeeds, adds a dot to the splash's bracket and pumps. A
// step that could not be measured (no block, or 0 ms) leaves its entry 0.
void BlockSpeedSweep(platform::Screen& screen, ProbeResults& results,
                     const BlockTimer& time_block = TimeFreshBlock);

// Mb/s from ms and passes over a block: bytes / seconds * passes / 2^20,
// rounded to nearest (ties to even). Exposed for tests.
std::int32_t BlockSpeed(std::int64_t bytes, std::int32_t ms, std::int32_t passes);

// The pass count after a step of `ms`: over half a second, passes / (2 *
// seconds) rounded (at least 1); otherwise unchanged.
std::int32_t AdaptPasses(std::int32_t passes, std::int32_t ms);

// Ten passes of 64-bit stores of 1 over 16 MB, in runs of 128 elements;
// 168000 / elapsed ms. Nothing when the pass took 0 ms or the array could
// not be allocated.
std::optional<std::int32_t> MemoryWriteSpeed();

}  // namespace sysinfo
