#include "Startup.h"

#include <cstdio>

#include "CacheRules.h"
#include "FeatureProbe.h"
#include "Processors.h"

namespace sysinfo {

using platform::Control;

StartupEnvironment::StartupEnvironment()
    : processor_count(platform::ProcessorCount),
      feature_probe([](platform::Screen& screen) { RunFeatureProbe(screen); }),
      measure_clock(MeasureClock) {}

std::string CoreNumberText(std::uint8_t count) {
  switch (count) {
    case 1: return "One Core";
    case 2: return "Dual Core";
    case 4: return "Quadro Core";
    case 8: return "Octo Core";
    default: return std::to_string(count) + " Cores";
  }
}

std::string CoreSpeedHint(const std::optional<double>& loaded_mhz) {
  std::string hint =
      "The time-stamp counter's rate: its cycles over a pause of about 500 ms, as the "
      "system clock timed the pause.";
  if (loaded_mhz) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", *loaded_mhz);
    hint += std::string("\nCore speed under load: ") + figure +
            " Mhz (a chain of dependent additions, one per cycle).";
  }
  return hint;
}

void FormShow(platform::Screen& screen, ProbeResults& results, const StartupEnvironment& env) {
  screen.SetVisible(Control::Form2, true);
  screen.Pump();
  BlockSpeedSweep(screen, results, env.time_block);
  const CacheDescription description = env.cache_description();
  ApplyL2Rule(screen, results, description);
  // The 16 MB block stands for memory, whatever the caches are.
  if (results.BlockReadSpeeds[13] > 0)
    screen.SetText(Control::Panel14, SpeedText(results.BlockReadSpeeds[13]));
  ApplyL1Rule(screen, results, description);
  if (const std::optional<std::int32_t> write = env.write_speed())
    screen.SetText(Control::Panel15, SpeedText(*write));
  screen.SetText(Control::Panel9, CoreNumberText(env.processor_count()));
  env.feature_probe(screen);
  screen.SetVisible(Control::Form2, false);
}

void FormActivate(platform::Screen& screen, std::string& measured_clock_text, bool& stop_flag,
                  const StartupEnvironment& env) {
  stop_flag = true;
  env.measure_clock(measured_clock_text);
  screen.SetText(Control::Panel10, measured_clock_text + " Mhz");
  screen.SetHint(Control::Panel10, CoreSpeedHint(env.loaded_clock ? env.loaded_clock() : std::nullopt));
  const std::optional<platform::ProcessorKey> key = env.processor_key();
  if (!key) return;
  screen.SetText(Control::Panel5, key->identifier);
  screen.SetText(Control::Panel6, key->vendor_identifier);
  screen.SetText(Control::Panel4,
                 key->processor_name_string + " [" + measured_clock_text + " Mhz]");
}

}  // namespace sysinfo
