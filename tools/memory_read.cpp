// SPDX-License-Identifier: GPL-3.0-or-later
// The memory read figure against an independent read, and what it costs the
// start-up. The block is the one start-up picks (four times the last-level
// cache the processor describes, within its bounds). Measures:
//  - "Mem read" as start-up takes it (MeasureBlockSpeed on that block: the
//    block made resident, the sweep's loop, the fastest of several windows),
//    with the wall and processor time the measurement takes, --runs times;
//  - an independent single-thread read of a block of the same size: every
//    8-byte element written first, then plain sums of all elements, 8 bytes
//    at a time, the fastest of --passes passes;
//  - the ratio of the two.
// Usage: memory_read [--runs 3] [--passes 5] [--bytes N] (N overrides the block)

#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CacheDescription.h"
#include "MemorySpeed.h"
#include "MemoryStatus.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Sums every 64-bit element once; four sums so the additions never wait on
// each other and the loads alone set the pace.
[[gnu::noinline, gnu::optimize("no-tree-vectorize")]] std::uint64_t SumAll(
    const std::uint64_t* data, std::size_t elements) {
  std::uint64_t a = 0, b = 0, c = 0, d = 0;
  for (std::size_t i = 0; i + 4 <= elements; i += 4) {
    a += data[i];
    b += data[i + 1];
    c += data[i + 2];
    d += data[i + 3];
  }
  return a + b + c + d;
}

// MiB/s of the fastest of `passes` sums over a freshly written block.
double IndependentRead(std::size_t bytes, int passes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    std::perror("mmap");
    std::exit(1);
  }
  auto* data = static_cast<std::uint64_t*>(p);
  const std::size_t elements = bytes / 8;
  for (std::size_t i = 0; i < elements; ++i) data[i] = i * 0x9E3779B97F4A7C15ull;
  double best_ns = 1e300;
  std::uint64_t sink = 0;
  for (int k = 0; k < passes; ++k) {
    const auto start = Clock::now();
    sink += SumAll(data, elements);
    best_ns =
        std::min(best_ns, std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  munmap(p, bytes);
  if (sink == 42) std::puts("");  // keeps the sums
  return static_cast<double>(bytes) / (best_ns / 1e9) / 1048576.0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3, passes = 5;
  std::int64_t forced = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return 2;
    if (a == "--runs")
      runs = std::atoi(argv[++i]);
    else if (a == "--passes")
      passes = std::atoi(argv[++i]);
    else if (a == "--bytes")
      forced = std::atoll(argv[++i]);
    else
      return 2;
  }
  const sysinfo::CacheDescription description = sysinfo::ReadCacheDescription();
  const std::uint64_t available = platform::ReadMemoryStatus().avail_phys;
  sysinfo::MemoryReadBlock block =
      sysinfo::ChooseMemoryReadBlock(description.last_level_bytes, available);
  if (forced > 0) block.bytes = forced;
  std::printf("last-level cache: L%d %lld KB (%s); available %llu MiB; block %lld MiB%s\n",
              description.last_level,
              static_cast<long long>(description.last_level_bytes.value_or(0) / 1024),
              description.last_level_source.c_str(),
              static_cast<unsigned long long>(available >> 20),
              static_cast<long long>(block.bytes >> 20),
              block.short_of_cache ? " (short of four times the cache)" : "");

  double best_mem_read = 0;
  for (int r = 0; r < runs; ++r) {
    const double cpu = ProcessCpuMs();
    const auto start = Clock::now();
    const auto speed = sysinfo::MeasureMemoryReadSpeed(static_cast<std::size_t>(block.bytes));
    const double ms = MsSince(start);
    std::printf("Mem read as start-up takes it: %d Mb/s, in %.1f ms wall, %.1f ms processor\n",
                speed.value_or(0), ms, ProcessCpuMs() - cpu);
    best_mem_read = std::max(best_mem_read, static_cast<double>(speed.value_or(0)));
  }
  const double independent = IndependentRead(static_cast<std::size_t>(block.bytes), passes);
  std::printf("independent 8-byte sum read: %.0f Mb/s (fastest of %d passes)\n", independent,
              passes);
  std::printf("ratio Mem read / independent: %.2f\n", best_mem_read / independent);
}
