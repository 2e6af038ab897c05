#include "MemorySpeed.h"

#include <cstring>
#include <new>
#include <string>

#include "CheckedArray.h"
#include "Checked.h"
#include "Clock.h"
#include "CommittedMemory.h"
#include "Sink.h"
#include "X87.h"

namespace sysinfo {

using platform::Control;

std::int32_t TimedRead(const void* block, std::size_t size, std::int32_t passes) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  platform::SleepMs(0);
  const std::uint32_t start = platform::TickClock();
  for (std::int32_t pass = 0; pass < passes; ++pass) {
    for (std::size_t offset = 0; offset < size; offset += 64) {
      std::uint32_t word;
      std::memcpy(&word, bytes + offset, sizeof word);  // one 32-bit load
      // The word counts as used and memory as changed: every load is made,
      // none is merged with the same load of the pass before.
      platform::DoNotOptimize(word);
    }
  }
  return platform::ElapsedMs(start, platform::TickClock());
}

std::optional<std::int32_t> TimeFreshBlock(std::size_t bytes, std::int32_t passes) {
  platform::CommittedBlock block(bytes);  // untouched: the first pass pays for the pages
  if (!block.Valid()) return std::nullopt;
  return TimedRead(block.data(), block.size(), passes);
}

std::int32_t BlockSpeed(std::int64_t bytes, std::int32_t ms, std::int32_t passes) {
  const long double seconds = static_cast<long double>(ms) / 1000.0L;
  const long double rate =
      static_cast<long double>(bytes) / seconds * static_cast<long double>(passes);
  return platform::CheckedNarrow<std::int32_t>(platform::X87RoundInt64(rate / 1048576.0L));
}

std::int32_t AdaptPasses(std::int32_t passes, std::int32_t ms) {
  const long double seconds = static_cast<long double>(ms) / 1000.0L;
  if (!(seconds > 0.5L)) return passes;
  const std::int64_t adapted =
      platform::X87RoundInt64(static_cast<long double>(passes) / (seconds * 2.0L));
  // A step so slow that the count would fall to 0 still reads its block once.
  return adapted < 1 ? 1 : platform::CheckedNarrow<std::int32_t>(adapted);
}

void BlockSpeedSweep(platform::Screen& screen, ProbeResults& results,
                     const BlockTimer& time_block) {
  std::int64_t size = 1024;
  std::int32_t passes = 90000000;
  for (int k = 0; k < kSweepSteps; ++k) {
    size *= 2;
    passes /= 2;
    const std::optional<std::int32_t> ms = time_block(static_cast<std::size_t>(size), passes);
    if (ms && *ms > 0) {
      results.BlockReadSpeeds[k] = BlockSpeed(size, *ms, passes);
      passes = AdaptPasses(passes, *ms);
    }
    screen.SetText(Control::Form2Label3, screen.Text(Control::Form2Label3) + ".");
    screen.Pump();
  }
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
