// SPDX-License-Identifier: GPL-3.0-or-later
// The memory read series that ends seven floating-point kernels: passes of
// reads over zero-filled tables of 128 KiB to 4 MiB, so the marks also
// reflect cache and memory read speed. Every value read is stored into
// ReadSink, which keeps each read; the counted form proves the counts.

#include <cstddef>

#include "Checked.h"
#include "CheckedArray.h"
#include "FpuKernels.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

// One per thread: workers running the series at once would otherwise store
// into one cache line from every processor and wait on each other for it.
thread_local std::atomic<std::int32_t> ReadSink{0};

namespace {

// The kernels' form: counts nothing, so its loop holds only the reads.
struct NoCount {
  [[gnu::always_inline]] void Round() {}
  [[gnu::always_inline]] void Block() {}
  [[gnu::always_inline]] void Read(std::int32_t) {}
};

struct Count {
  MemoryReadStats stats;
  void Round() { ++stats.rounds; }
  void Block() { ++stats.blocks; }
  void Read(std::int32_t v) { stats.ones += v == 1; }
};

template <typename Counter>
[[gnu::always_inline]] inline void ReadOne(const platform::CheckedArray<std::int64_t>& table,
                                           std::int32_t i, Counter& counter) {
  const std::int32_t v = platform::CheckedNarrow<std::int32_t>(table[i]);
  ReadSink.store(v, std::memory_order_relaxed);
  counter.Read(v);
}

template <typename Counter>
void ReadPasses(std::int32_t count, std::int32_t volume, Counter& counter) {
  platform::CheckedArray<std::int64_t> table(platform::CheckedNarrow<std::size_t>(count));
  const std::int32_t passes =
      platform::CheckedDiv(platform::CheckedMul<std::int32_t>(volume, 1048576), count);
  for (std::int32_t i = 0; i <= volume; ++i) table[i] = 1;
  platform::ClobberMemory();  // the reads cannot be answered from the fill
  for (std::int32_t p = passes; p >= 0; --p) {
    counter.Round();
    std::int32_t j = 0;
    do {
      counter.Block();
      ReadOne(table, j + 7, counter);
      ReadOne(table, j + 6, counter);
      ReadOne(table, j + 5, counter);
      ReadOne(table, j + 4, counter);
      ReadOne(table, j + 3, counter);
      ReadOne(table, j + 2, counter);
      ReadOne(table, j + 1, counter);
      ReadOne(table, j, counter);
      j = platform::CheckedAdd(j, 8);
    } while (j < count);
  }
}

}  // namespace

void MemoryReadPasses(std::int32_t count, std::int32_t volume) {
  NoCount none;
  ReadPasses(count, volume, none);
}

MemoryReadStats MemoryReadPassesCounted(std::int32_t count, std::int32_t volume) {
  Count counter;
  ReadPasses(count, volume, counter);
  return counter.stats;
}

void MemoryReadSeries(std::int32_t sixth_volume) {
  for (std::size_t i = 0; i < sizes::kReadSeries.size(); ++i) {
    const sizes::ReadCall call = sizes::kReadSeries[i];
    MemoryReadPasses(call.count, i + 1 == sizes::kReadSeries.size() ? sixth_volume : call.volume);
  }
}

}  // namespace bench
