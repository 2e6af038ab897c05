// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemorySpeed.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "Affinity.h"
#include "Checked.h"
#include "CheckedArray.h"
#include "Clock.h"
#include "CommittedMemory.h"
#include "X87.h"

namespace sysinfo {

using platform::Control;

void ReadPasses(const void* block, std::size_t size, std::int64_t passes) {
  if (passes <= 0 || size == 0) return;
  const auto* begin = static_cast<const unsigned char*>(block);
  const unsigned char* const end = begin + size;
  // Eight loads a round, 512 bytes, while a whole round fits; single loads
  // for what is left. The round's loop starts on a 64-byte boundary of the
  // code, so its 52 bytes are fetched as one line and the loop runs the same
  // whatever the code around it.
  const unsigned char* const rounds_end = begin + (size & ~std::size_t{511});
  const unsigned char* cursor;
  std::int64_t left = passes;
  asm volatile(
      "0:\n\t"
      "movq %[begin], %[cursor]\n\t"
      "cmpq %[rounds_end], %[cursor]\n\t"
      "jb 1f\n\t"
      "jmp 2f\n\t"
      ".p2align 6\n"
      "1:\n\t"
      "movl (%[cursor]), %%edx\n\t"
      "movl 64(%[cursor]), %%edx\n\t"
      "movl 128(%[cursor]), %%edx\n\t"
      "movl 192(%[cursor]), %%edx\n\t"
      "movl 256(%[cursor]), %%edx\n\t"
      "movl 320(%[cursor]), %%edx\n\t"
      "movl 384(%[cursor]), %%edx\n\t"
      "movl 448(%[cursor]), %%edx\n\t"
      "addq $512, %[cursor]\n\t"
      "cmpq %[rounds_end], %[cursor]\n\t"
      "jb 1b\n"
      "2:\n\t"
      "cmpq %[end], %[cursor]\n\t"
      "jae 4f\n"
      "3:\n\t"
      "movl (%[cursor]), %%edx\n\t"
      "addq $64, %[cursor]\n\t"
      "cmpq %[end], %[cursor]\n\t"
      "jb 3b\n"
      "4:\n\t"
      "decq %[left]\n\t"
      "jnz 0b\n"
      : [cursor] "=&r"(cursor), [left] "+r"(left)
      : [begin] "r"(begin), [rounds_end] "r"(rounds_end), [end] "r"(end)
      : "rdx", "cc", "memory");
}

std::int32_t BlockSpeed(std::int64_t bytes, std::int64_t ns, std::int64_t passes) {
  const long double seconds = static_cast<long double>(ns) / 1e9L;
  const long double rate =
      static_cast<long double>(bytes) / seconds * static_cast<long double>(passes);
  return platform::CheckedNarrow<std::int32_t>(platform::X87RoundInt64(rate / 1048576.0L));
}

std::optional<std::int32_t> FastestWindowSpeed(
    std::int64_t bytes, const std::function<std::int64_t(std::int64_t passes)>& time_passes,
    const WindowPlan& plan) {
  // Warm-up: double the passes until a window lasts an eighth of the plan,
  // which brings the block into whatever cache holds it and tells how many
  // passes fill a window.
  constexpr std::int64_t kMostPasses = std::int64_t{1} << 40;
  std::int64_t passes = 1;
  std::int64_t ns = time_passes(passes);
  while (ns < plan.window_ns / 8 && passes < kMostPasses) {
    passes *= 2;
    ns = time_passes(passes);
  }
  if (ns <= 0) return std::nullopt;
  const long double scaled = static_cast<long double>(passes) *
                             static_cast<long double>(plan.window_ns) /
                             static_cast<long double>(ns);
  passes = std::clamp<std::int64_t>(static_cast<std::int64_t>(scaled), 1, kMostPasses);
  std::int64_t fastest = std::numeric_limits<std::int64_t>::max();
  for (int w = 0; w < plan.windows; ++w) {
    const std::int64_t t = time_passes(passes);
    if (t > 0) fastest = std::min(fastest, t);
  }
  if (fastest == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return BlockSpeed(bytes, fastest, passes);
}

std::optional<std::int32_t> MeasureBlockSpeed(std::size_t bytes, const WindowPlan& plan) {
  const platform::CommittedBlock block(bytes, platform::Pages::kResident);
  if (!block.Valid()) return std::nullopt;
  return FastestWindowSpeed(
      static_cast<std::int64_t>(bytes),
      [&](std::int64_t passes) {
        const std::int64_t start = platform::NowNs();
        ReadPasses(block.data(), block.size(), passes);
        return platform::NowNs() - start;
      },
      plan);
}

std::optional<std::int32_t> MeasureMemoryReadSpeed(std::size_t bytes) {
  return MeasureBlockSpeed(bytes, WindowPlan{.windows = 2});
}

void BlockSpeedSweep(platform::Screen& screen, ProbeResults& results,
                     const BlockTimer& time_block) {
  // One processor for the whole sweep: a move between processors would
  // leave the next block's warm-up in the caches of the other one.
  const platform::PinnedThread pinned;
  std::int64_t size = 1024;
  for (int k = 0; k < kSweepSteps; ++k) {
    size *= 2;
    if (const std::optional<std::int32_t> speed = time_block(static_cast<std::size_t>(size)))
      results.BlockReadSpeeds[k] = *speed;
    screen.SetText(Control::Form2Label3, screen.Text(Control::Form2Label3) + ".");
    screen.Pump();
  }
}

MemoryReadBlock ChooseMemoryReadBlock(const std::optional<std::int64_t>& last_level_bytes,
                                      std::uint64_t available_bytes) {
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  std::int64_t most = kMostMemoryReadBlock;
  if (available_bytes > 0)
    most = std::min<std::int64_t>(most, static_cast<std::int64_t>(available_bytes / 8));
  std::int64_t wanted = kLeastMemoryReadBlock;
  if (last_level_bytes && *last_level_bytes > 0) {
    // Beyond 2^61 bytes four times would overflow; no bound lets it anyway.
    const std::int64_t four = std::min(*last_level_bytes, std::int64_t{1} << 61) * 4;
    wanted = std::max(wanted, (four + kMiB - 1) / kMiB * kMiB);
  }
  MemoryReadBlock block;
  block.bytes = std::max(std::min(wanted, most) / kMiB * kMiB, kMiB);
  block.short_of_cache =
      last_level_bytes && *last_level_bytes > 0 && block.bytes < *last_level_bytes * 4;
  return block;
}

std::optional<std::int32_t> MemoryWriteSpeed() {
  constexpr std::int32_t kElements = 2097152;  // 16 MB of 64-bit elements
  std::optional<platform::CheckedArray<std::int64_t>> array;
  try {
    array.emplace(kElements + 4);  // zero-filled before the timing
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  platform::CheckedArray<std::int64_t>& t = *array;
  const std::uint32_t start = platform::TickClock();
  for (int pass = 0; pass < 10; ++pass) {
    for (std::int32_t run = 0; run < kElements; run += 128) {
      for (std::int32_t i = run; i < run + 128; ++i) {
        // A separate 64-bit store each, never merged into wider ones.
        *static_cast<volatile std::int64_t*>(&t[i]) = 1;
      }
    }
  }
  const std::int32_t ms = platform::ElapsedMs(start, platform::TickClock());
  array.reset();
  if (ms <= 0) return std::nullopt;
  return 168000 / ms;
}

}  // namespace sysinfo
