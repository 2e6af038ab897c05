// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program does before the main window comes on screen (the show
// event) and when it first becomes active: the splash with its dots while
// the memory blocks are timed, the cache sizes and memory speeds, the core
// number and the feature line; then the clock and the processor's record.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CacheDescription.h"
#include "ClockMeasurement.h"
#include "FeatureProbe.h"
#include "MemorySpeed.h"
#include "ProbeResults.h"
#include "ProcessorKey.h"
#include "Screen.h"
#include "Topology.h"

namespace sysinfo {

// "One Core", "Dual Core", "Quadro Core", "Octo Core"; any other count as
// "N Cores".
std::string CoreNumberText(std::uint8_t count);

// Core Number's hint: the packages, cores, threads and core types, and the
// microcode revision(s): "1 package, 2 cores, 2 threads\nmicrocode 0x1".
std::string CoreNumberHint(const platform::Topology& topology);

// Core Speed's hint: how the clock was measured and, when it could be
// measured, the clock under load.
std::string CoreSpeedHint(const std::optional<double>& loaded_mhz);

// The machine services the start-up work uses; tests replace them.
struct StartupEnvironment {
  BlockTimer time_block = [](std::size_t bytes) { return MeasureBlockSpeed(bytes); };
  BlockTimer time_memory_block = MeasureMemoryReadSpeed;  // "Mem read"'s block
  std::function<std::optional<std::int32_t>()> write_speed = MemoryWriteSpeed;
  std::function<std::uint8_t()> processor_count;  // default: platform::ProcessorCount
  // Default: the processors this process may use, read under HardwareRoot().
  std::function<platform::Topology()> topology;
  std::function<FeatureLine(platform::Screen&)> feature_probe;  // default: the real probes
  std::function<CacheDescription()> cache_description = ReadCacheDescription;
  // Bytes of memory available now (0: not known); bounds the memory read
  // block. Default: MemAvailable of platform::ReadMemoryStatus.
  std::function<std::uint64_t()> available_memory;
  std::function<ClockReading()> measure_clock;  // default: MeasureClock
  std::function<std::optional<double>()> loaded_clock = MeasureLoadedClockMhz;
  std::function<std::optional<platform::ProcessorKey>()> processor_key = [] {
    return platform::ReadProcessorKey();
  };

  StartupEnvironment();
};

// Mem read's hint: the block the figure was taken on and why that size.
std::string MemoryReadHint(const MemoryReadBlock& block, const CacheDescription& description);

// The show event: splash shown and pumped, the sweep (a dot and a pump per
// block), the L2 rule, "Mem read" from a block beyond the last-level cache
// (ChooseMemoryReadBlock, timed as the sweep times its blocks), the L1 rule,
// "Mem write", the core number, the feature probe, splash hidden.
void RunStartupProbing(platform::Screen& screen, ProbeResults& results,
                       const StartupEnvironment& env);

// The activation: raises the stop flag, shows the clock's reading in
// Panel10 (and measures the clock under load into its hint), then fills
// name, family and vendor from the processor's record (left as they are
// when the record cannot be read). `identification` keeps what it found as
// values.
void ShowIdentification(platform::Screen& screen, Identification& identification,
                        std::string& measured_clock_text, bool& stop_flag,
                        const ClockReading& clock, const StartupEnvironment& env);

}  // namespace sysinfo
