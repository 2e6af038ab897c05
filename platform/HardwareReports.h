// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the machine itself reports about its health, as Linux exposes it:
// the memory controllers' corrected and uncorrected error counts (EDAC),
// the machine-check exceptions the processors took, the thermal throttling
// counts, the temperatures of the hardware monitors and each processor's
// clock. Any of them may be missing (virtual machines, containers, kernels
// without the drivers); a missing or unreadable figure is left out, never
// given as 0.
//
// Every path is looked up under a root directory: "/" for the machine, a
// folder of made-up files for tests. Machine checks have no counts in sysfs
// (/sys/devices/system/machinecheck/ holds only settings), so they come from
// the "MCE:" line of proc/interrupts under the same root.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ParseCount and ParseSigned, which read the counts, live there.
#include "SysFile.h"

namespace platform {

// The counts a sound machine keeps still while it runs.
enum class CounterKind {
  kCorrectedMemory,    // EDAC ce_count
  kUncorrectedMemory,  // EDAC ue_count
  kMachineCheck,       // machine-check exceptions, per processor
  kCoreThrottle,       // core_throttle_count
  kPackageThrottle,    // package_throttle_count
};
inline constexpr std::size_t kCounterKinds = 5;

// The places the figures come from.
enum class HardwareSource {
  kMemoryErrors,
  kMachineChecks,
  kThermalThrottle,
  kTemperatures,
  kClocks
};
inline constexpr std::size_t kHardwareSources = 5;

struct HardwareCounter {
  CounterKind kind{};
  // "mc0", "mc0 csrow1", "mc0 dimm2", "cpu3", "package 0", "all processors".
  std::string where;
  // A part of a count given elsewhere too (a controller's csrow or dimm,
  // whose errors its controller's count already holds).
  bool detail = false;
  std::uint64_t value = 0;
  bool operator==(const HardwareCounter&) const = default;
};

struct TemperatureReading {
  std::string sensor;  // "hwmon0 coretemp"
  std::string input;   // "temp1", with its label when it has one: "temp1 Package id 0"
  std::int64_t millidegrees = 0;
  bool operator==(const TemperatureReading&) const = default;
};

struct ProcessorClock {
  int processor = 0;
  std::int64_t khz = 0;
  bool operator==(const ProcessorClock&) const = default;
};

struct HardwareSnapshot {
  // Per HardwareSource: whether at least one figure of it could be read.
  std::array<bool, kHardwareSources> available{};
  std::vector<HardwareCounter> counters;
  std::vector<TemperatureReading> temperatures;
  std::vector<ProcessorClock> clocks;
  bool operator==(const HardwareSnapshot&) const = default;
};

// The root the program reads under: the environment variable
// VELISTRA_SYSFS_ROOT when it is set and not empty (a folder laid out like
// "/", to show the program made-up reports), else "/". The files under it
// are only read, each at most a few kilobytes, and only regular files.
std::string HardwareRoot();

// One reading of everything under `root`.
HardwareSnapshot ReadHardwareReports(const std::string& root);

// The counts of the line of `interrupts` (a text in the format of
// /proc/interrupts) whose name is `name` ("MCE"), one per processor as the
// header line names them ("CPU0 CPU2 ..."; a processor that is offline has
// no column). When the header does not name a processor for every count,
// one count for all processors (processor -1): their sum. Nothing when
// there is no such line, it holds no count or the sum would pass 64 bits.
struct CountOnProcessor {
  int processor = -1;
  std::uint64_t count = 0;
  bool operator==(const CountOnProcessor&) const = default;
};
std::optional<std::vector<CountOnProcessor>> InterruptCounts(std::string_view interrupts,
                                                             std::string_view name);

// "corrected memory error", "core throttling event", ... with "s" for any
// count but 1: "2 corrected memory errors".
std::string CounterText(CounterKind kind, std::uint64_t count);
// "corrected_memory_errors", ... for files and metrics.
const char* CounterKey(CounterKind kind);
// "Memory errors (EDAC)", ...; and "memory_errors", ...
const char* HardwareSourceCaption(HardwareSource source);
const char* HardwareSourceKey(HardwareSource source);

}  // namespace platform
