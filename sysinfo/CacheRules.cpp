#include "CacheRules.h"

#include <optional>

#include "Checked.h"

namespace sysinfo {

using platform::Control;

namespace {

struct Level {
  const char* name;
  long double factor;
  int last_k;
  Control size_slot;
  Control speed_slot;
  std::int32_t ProbeResults::*size;
  std::int32_t ProbeResults::*speed;
  const std::optional<std::int64_t> CacheDescription::*described;
};

// 1.8L is the extended value nearest to 1.8.
const Level kL2{"L2", 1.5L, 12, Control::Panel8, Control::Panel13,
                &ProbeResults::L2CacheSize, &ProbeResults::L2CacheSpeed,
                &CacheDescription::l2_bytes};
const Level kL1{"L1", 1.8L, 7, Control::Panel11, Control::Panel12,
                &ProbeResults::L1CacheSize, &ProbeResults::L1CacheSpeed,
                &CacheDescription::l1_data_bytes};

std::string OwnCaches(const CacheDescription& d) {
  return d.summary.empty() ? "The processor does not describe its caches."
                           : "The processor's own caches: " + d.summary + ".";
}

void ApplyRule(const Level& level, platform::Screen& screen, ProbeResults& results,
               const CacheDescription& description) {
  const int k = FindSpeedDrop(results, level.factor, level.last_k);
  if (k >= 0) {
    results.*level.size = platform::CheckedNarrow<std::int32_t>(BlockBytes(k));
    results.*level.speed = results.BlockReadSpeeds[k];
    screen.SetText(level.size_slot, SizeText(BlockBytes(k)));
    screen.SetText(level.speed_slot, SpeedText(results.*level.speed));
    screen.SetHint(level.size_slot, "Measured: the read speed falls after " +
                                        SizeText(BlockBytes(k)) + " (" +
                                        SpeedText(results.BlockReadSpeeds[k]) + ", then " +
                                        SpeedText(results.BlockReadSpeeds[k + 1]) + "). " +
                                        OwnCaches(description));
    return;
  }
  const std::optional<std::int64_t>& described = description.*level.described;
  if (!described || *described <= 0) {
    screen.SetHint(level.size_slot, std::string("No drop of the read speed marks the ") +
                                        level.name + " cache. " + OwnCaches(description));
    return;
  }
  // No drop found: the processor's own size stands in, with the measured
  // speed of the largest block that fits in it.
  results.*level.size = platform::CheckedNarrow<std::int32_t>(*described);
  screen.SetText(level.size_slot, SizeText(*described));
  int fitting = -1;
  for (int b = 0; b < kSweepSteps; ++b)
    if (BlockBytes(b) <= *described && results.BlockReadSpeeds[b] > 0) fitting = b;
  if (fitting >= 0) {
    results.*level.speed = results.BlockReadSpeeds[fitting];
    screen.SetText(level.speed_slot, SpeedText(results.*level.speed));
  }
  screen.SetHint(level.size_slot,
                 std::string("No drop of the read speed marks the ") + level.name +
                     " cache; the size is the processor's own (" + description.source + ")" +
                     (fitting >= 0 ? ", the speed that of the " + SizeText(BlockBytes(fitting)) +
                                         " block"
                                   : std::string()) +
                     ". " + OwnCaches(description));
}

}  // namespace

std::string SizeText(std::int64_t bytes) { return std::to_string(bytes / 1024) + " Kbyte"; }
std::string SpeedText(std::int32_t speed) { return std::to_string(speed) + " Mb/s"; }

int FindSpeedDrop(const ProbeResults& results, long double factor, int last_k) {
  int hit = -1;
  for (int k = 0; k <= last_k; ++k) {
    const std::int32_t here = results.BlockReadSpeeds[k];
    const std::int32_t next = results.BlockReadSpeeds[k + 1];
    if (here > 0 && next > 0 &&
        static_cast<long double>(here) > factor * static_cast<long double>(next))
      hit = k;
  }
  return hit;
}

void ApplyL2Rule(platform::Screen& screen, ProbeResults& results,
                 const CacheDescription& description) {
  ApplyRule(kL2, screen, results, description);
}

void ApplyL1Rule(platform::Screen& screen, ProbeResults& results,
                 const CacheDescription& description) {
  ApplyRule(kL1, screen, results, description);
}

}  // namespace sysinfo
