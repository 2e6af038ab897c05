// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one fake machine the tests build runs on: a start-up that measures
// nothing real (block speeds, caches, clock and processor record as the
// test says) and a benchmark whose kernels take fixed times on two
// processors of an undisturbed machine. Each test states only what it
// changes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BenchmarkRun.h"
#include "ProcessorKey.h"
#include "Startup.h"

namespace testing_support {

struct MachineFacts {
  // Read speed (Mb/s) of blocks up to each size, smallest first; larger
  // blocks read at `memory_speed`.
  std::vector<std::pair<std::size_t, std::int32_t>> cache_speeds = {{32768, 40000},
                                                                    {1048576, 20000}};
  std::int32_t memory_speed = 10000;
  std::int32_t write_speed = 5000;
  std::uint64_t available_memory = std::uint64_t{8} << 30;
  std::uint8_t processors = 2;
  sysinfo::CacheDescription description;
  std::function<sysinfo::FeatureLine(platform::Screen&)> features = [](platform::Screen&) {
    return sysinfo::FeatureLine{};
  };
  sysinfo::ClockReading clock{"2446.164", 2446.164e6};
  std::optional<double> loaded_mhz;
  std::optional<platform::ProcessorKey> key =
      platform::ProcessorKey{"Test CPU 3000", "TestVendor", "x86 Family 6 Model 1 Stepping 2"};
  int* clock_measurements = nullptr;  // counts the clock measurements when set
  // One package of `processors` cores with a thread each, all on one
  // microcode revision.
  std::optional<platform::Topology> topology;
};

inline platform::Topology PlainTopology(int processors) {
  platform::Topology t;
  for (int i = 0; i < processors; ++i)
    t.processors.push_back(
        {i, 0, 0, i, 0, {i}, platform::CoreType::kUnknown, std::nullopt, "0xf0", std::nullopt});
  return t;
}

inline sysinfo::StartupEnvironment FakeStartup(const MachineFacts& facts = {}) {
  sysinfo::StartupEnvironment s;
  s.time_block = [speeds = facts.cache_speeds, memory = facts.memory_speed](std::size_t bytes) {
    for (const auto& [limit, speed] : speeds)
      if (bytes <= limit) return std::optional<std::int32_t>(speed);
    return std::optional<std::int32_t>(memory);
  };
  s.time_memory_block = s.time_block;
  s.available_memory = [bytes = facts.available_memory] { return bytes; };
  s.write_speed = [w = facts.write_speed] { return std::optional<std::int32_t>(w); };
  s.processor_count = [n = facts.processors] { return n; };
  s.feature_probe = facts.features;
  s.cache_description = [d = facts.description] { return d; };
  s.measure_clock = [clock = facts.clock, counter = facts.clock_measurements] {
    if (counter != nullptr) ++*counter;
    return clock;
  };
  s.loaded_clock = [mhz = facts.loaded_mhz] { return mhz; };
  s.processor_key = [key = facts.key] { return key; };
  s.topology = [t = facts.topology.value_or(PlainTopology(facts.processors))] { return t; };
  return s;
}

// Every kernel takes `ms`; two workers per multi-thread test; the machine
// is never disturbed (samples too close together to judge) and the threads
// are held on no processor.
inline bench::BenchmarkSetup FakeBenchmark(std::int32_t ms = 1000) {
  bench::BenchmarkSetup setup;
  for (bench::GroupRows* rows : {&setup.alu, &setup.fpu, &setup.mt})
    for (bench::Row& row : *rows) row.kernel = [ms] { return ms; };
  setup.processor_count = [] { return std::uint8_t{2}; };
  setup.set_priority_normal = [] {};
  setup.sample_machine = [](int processor) {
    bench::MachineSample m;
    m.processor = processor;
    return m;
  };
  // Threads stay where they are: no topology read, no look at the
  // processors' load, no pin.
  setup.placement.allowed = [] { return std::vector<int>{}; };
  setup.placement.topology = [](const std::vector<int>&) { return platform::Topology{}; };
  setup.placement.row_processor = [](const std::vector<int>&) { return -1; };
  setup.placement.worker_processors = [] { return std::vector<int>{}; };
  return setup;
}

}  // namespace testing_support
