// SPDX-License-Identifier: GPL-3.0-or-later
#include "Startup.h"

#include <cstdio>

#include "Affinity.h"
#include "CacheRules.h"
#include "FeatureProbe.h"
#include "HardwareReports.h"
#include "MemoryStatus.h"
#include "Processors.h"
#include "TopologyText.h"

namespace sysinfo {

using platform::Control;

// Runs the start-up measurements through the callables of a StartupEnvironment and puts what they
// give both into result structures and, as text, on the Screen. The constructor supplies the
// services that have no default in the class; its lambdas read topology and memory when called,
// not when the environment is built. RunStartupProbing reads one CacheDescription and hands it to
// the L2 rule, the memory block's choice and hint, and the L1 rule, so they all judge by the same
// caches. ShowIdentification receives a clock reading already taken and measures only the loaded
// clock itself. The text functions just format what they are given.
StartupEnvironment::StartupEnvironment()
    : processor_count(platform::ProcessorCount),
      topology([] {
        return platform::ReadTopology(platform::HardwareRoot(), platform::AllowedProcessors());
      }),
      feature_probe([](platform::Screen& screen) { return RunFeatureProbe(screen); }),
      available_memory([] { return platform::ReadMemoryStatus().avail_phys; }),
      measure_clock(MeasureClock) {}

std::string CoreNumberText(std::uint8_t count) {
  switch (count) {
    case 1:
      return "One Core";
    case 2:
      return "Dual Core";
    case 4:
      return "Quadro Core";
    case 8:
      return "Octo Core";
    default:
      // The count is promoted to int here, so 3 gives "3 Cores" and not a character; 0 gives "0
      // Cores".
      return std::to_string(count) + " Cores";
  }
}

std::string CoreNumberHint(const platform::Topology& topology) {
  return TopologySummaryText(topology) + "\n" + MicrocodeText(topology);
}

std::string CoreSpeedHint(const std::optional<double>& loaded_mhz) {
  std::string hint =
      "The time-stamp counter's rate: its cycles over a pause of about 500 ms, as the "
      "system clock timed the pause.";
  // Without a loaded figure the hint stays at its first sentence. With one it is rounded to a
  // tenth: 2446.164 shows as 2446.2.
  if (loaded_mhz) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", *loaded_mhz);
    hint += std::string("\nCore speed under load: ") + figure +
            " Mhz (a chain of dependent additions, one per cycle).";
  }
  return hint;
}

std::string MemoryReadHint(const MemoryReadBlock& block, const CacheDescription& description) {
  // The shift divides by 1,048,576 and drops any remainder: 134,217,728 bytes give "128 MiB".
  const std::string mib = std::to_string(block.bytes >> 20) + " MiB";
  const std::string method =
      ", every page in place before the timing; one 32-bit load per 64 bytes as for the block "
      "sizes above, the fastest of several timed windows.";
  // Three cases, in this order: no cache size known, a block that reaches four times the cache,
  // and one that had to stay smaller. The first must return before the size is dereferenced below.
  if (!description.last_level_bytes)
    return "Read from a block of " + mib + " (the processor describes no cache to stay clear of)" +
           method;
  const std::string cache = "L" + std::to_string(description.last_level) + " cache of " +
                            SizeText(*description.last_level_bytes) + " (" +
                            description.last_level_source + ")";
  // A 32 MiB cache, for example, needs a block of 128 MiB to be reported here.
  if (!block.short_of_cache)
    return "Read from a block of " + mib + ", at least four times the processor's " + cache +
           method;
  return "Read from a block of " + mib + method + " The processor describes an " + cache +
         "; four times that is more than the block may be (at most 512 MiB and an eighth of the "
         "available memory), so part of the block may lie in that cache and the figure may be "
         "partly the cache's speed.";
}

void RunStartupProbing(platform::Screen& screen, ProbeResults& results,
                       const StartupEnvironment& env) {
  screen.SetVisible(Control::Form2, true);
  // Lets the splash be drawn before the sweep starts timing.
  screen.Pump();
  BlockSpeedSweep(screen, results, env.time_block);
  const CacheDescription description = env.cache_description();
  ApplyL2Rule(screen, results, description);
  // Memory, not a cache: a block several times the last-level cache, timed
  // as the sweep times its blocks. No cache keeps such a block between
  // windows, so unlike the sweep it needs no processor of its own.
  {
    // An environment without an available_memory callable counts as 0, "not known", since calling
    // an empty std::function would throw. The callables used without such a test must be set.
    const MemoryReadBlock block = ChooseMemoryReadBlock(
        description.last_level_bytes, env.available_memory ? env.available_memory() : 0);
    // When the timing gives nothing, the speed, the block size, Panel14 and its hint all keep what
    // they had, so a figure never appears with the hint of another block.
    if (const std::optional<std::int32_t> speed =
            env.time_memory_block(static_cast<std::size_t>(block.bytes))) {
      results.MemoryReadSpeed = *speed;
      results.MemoryReadBlockBytes = block.bytes;
      screen.SetText(Control::Panel14, SpeedText(results.MemoryReadSpeed));
      screen.SetHint(Control::Panel14, MemoryReadHint(block, description));
    }
  }
  ApplyL1Rule(screen, results, description);
  if (const std::optional<std::int32_t> write = env.write_speed()) {
    results.MemoryWriteSpeed = *write;
    screen.SetText(Control::Panel15, SpeedText(*write));
  }
  results.ProcessorCount = env.processor_count();
  screen.SetText(Control::Panel9,
                 CoreNumberText(static_cast<std::uint8_t>(results.ProcessorCount)));
  // Topology is optional in the environment: without it Panel9 still shows the core number, only
  // with no new hint.
  if (env.topology) {
    results.Topology = env.topology();
    screen.SetHint(Control::Panel9, CoreNumberHint(results.Topology));
  }
  // The probe gets the screen too, so the splash is hidden only after it has returned.
  FeatureLine features = env.feature_probe(screen);
  results.Features = std::move(features.executed);
  results.MissingFeatures = std::move(features.faulted);
  screen.SetVisible(Control::Form2, false);
}

void ShowIdentification(platform::Screen& screen, Identification& identification,
                        std::string& measured_clock_text, bool& stop_flag,
                        const ClockReading& clock, const StartupEnvironment& env) {
  // Raised before anything else, so it is set even when the processor's record turns out to be
  // unreadable.
  stop_flag = true;
  measured_clock_text = clock.text;
  identification.ClockHz = clock.hz;
  screen.SetText(Control::Panel10, measured_clock_text + " Mhz");
  const std::optional<double> loaded_mhz = env.loaded_clock ? env.loaded_clock() : std::nullopt;
  // The loaded clock comes in MHz and is kept in Hz: 3000.5 becomes 3,000,500,000. Without a
  // reading the field is left alone.
  if (loaded_mhz) identification.LoadedClockHz = *loaded_mhz * 1e6;
  screen.SetHint(Control::Panel10, CoreSpeedHint(loaded_mhz));
  const std::optional<platform::ProcessorKey> key = env.processor_key();
  // The clock's text, value and hint are already in place here; RecordRead and the record's fields
  // stay untouched.
  if (!key) return;
  identification.RecordRead = true;
  identification.Name = key->processor_name_string;
  identification.FamilyId = key->identifier;
  identification.Vendor = key->vendor_identifier;
  // A field the record leaves empty keeps the slot's "N/A": an empty slot
  // would read as a page that was never filled. The values stay empty.
  if (!key->identifier.empty()) screen.SetText(Control::Panel5, key->identifier);
  if (!key->vendor_identifier.empty()) screen.SetText(Control::Panel6, key->vendor_identifier);
  screen.SetText(Control::Panel4,
                 key->processor_name_string + " [" + measured_clock_text + " Mhz]");
}

}  // namespace sysinfo
