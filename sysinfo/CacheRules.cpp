// SPDX-License-Identifier: GPL-3.0-or-later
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
  // The level a measured size must stay below, when there is one.
  std::int32_t ProbeResults::*below;
  SizeSource ProbeResults::*source;
};

// 1.8L is the extended value nearest to 1.8.
const Level kL2{"L2",
                1.5L,
                12,
                Control::Panel8,
                Control::Panel13,
                &ProbeResults::L2CacheSize,
                &ProbeResults::L2CacheSpeed,
                &CacheDescription::l2_bytes,
                nullptr,
                &ProbeResults::L2Source};
const Level kL1{"L1",
                1.8L,
                7,
                Control::Panel11,
                Control::Panel12,
                &ProbeResults::L1CacheSize,
                &ProbeResults::L1CacheSpeed,
                &CacheDescription::l1_data_bytes,
                &ProbeResults::L2CacheSize,
                &ProbeResults::L1Source};

std::string OwnCaches(const CacheDescription& d) {
  return d.summary.empty() ? "The processor does not describe its caches."
                           : "The processor's own caches: " + d.summary + ".";
}

// A drop after block B says the level holds B bytes but not 2B. It agrees
// with a described size D when B lies within a factor of 2 below D, D/2 <= B
// <= D: a block as large as the cache itself may already spill, since the
// cache holds other lines too.
bool AgreesWithDescribed(std::int64_t block, std::int64_t described) {
  return block * 2 >= described && block <= described;
}

std::string DropText(const ProbeResults& results, int k) {
  return "the read speed falls after " + SizeText(BlockBytes(k)) + " (" +
         SpeedText(results.BlockReadSpeeds[k]) + ", then " +
         SpeedText(results.BlockReadSpeeds[k + 1]) + ")";
}

// Why a drop the rule found does not mark the level, or empty when it does.
std::string RejectionOf(const Level& level, const ProbeResults& results, std::int64_t described,
                        int k) {
  const std::int64_t block = BlockBytes(k);
  if (!AgreesWithDescribed(block, described))
    return "too far from the processor's own " + std::string(level.name) + " size (" +
           SizeText(described) + ") to mark this cache";
  if (level.below != nullptr && results.*level.below > 0 && block >= results.*level.below)
    return "not below the L2 size (" + SizeText(results.*level.below) + ")";
  return {};
}

void Show(const Level& level, platform::Screen& screen, ProbeResults& results, std::int64_t size,
          int speed_block, SizeSource source) {
  results.*level.size = platform::CheckedNarrow<std::int32_t>(size);
  results.*level.source = source;
  screen.SetText(level.size_slot, SizeText(size));
  if (speed_block >= 0) {
    results.*level.speed = results.BlockReadSpeeds[speed_block];
    screen.SetText(level.speed_slot, SpeedText(results.*level.speed));
  }
}

void ApplyRule(const Level& level, platform::Screen& screen, ProbeResults& results,
               const CacheDescription& description) {
  const int k = FindSpeedDrop(results, level.factor, level.last_k);
  const std::optional<std::int64_t>& described = description.*level.described;
  const bool has_description = described && *described > 0;
  results.DescriptionSource = description.source;
  if (!has_description) {
    // The rule alone.
    if (k >= 0) {
      Show(level, screen, results, BlockBytes(k), k, SizeSource::kMeasured);
      screen.SetHint(level.size_slot,
                     "Measured: " + DropText(results, k) + ". " + OwnCaches(description));
    } else {
      screen.SetHint(level.size_slot, std::string("No drop of the read speed marks the ") +
                                          level.name + " cache. " + OwnCaches(description));
    }
    return;
  }
  if (k >= 0) {
    const std::string why = RejectionOf(level, results, *described, k);
    if (why.empty()) {
      // The drop confirms the processor's own size, which the power-of-two
      // blocks can only bracket: that size is shown, with the speed of the
      // last block before the drop.
      Show(level, screen, results, *described, k, SizeSource::kConfirmed);
      screen.SetHint(level.size_slot, "Measured: " + DropText(results, k) +
                                          ", where the processor's own " + level.name +
                                          " cache of " + SizeText(*described) + " ends (" +
                                          description.source + "). " + OwnCaches(description));
      return;
    }
  }
  // No drop, or one that a cache of the described size cannot make (a
  // cache size that is plainly wrong is worse than none): the processor's
  // own size stands in, with the measured speed of the largest block that
  // fits in it.
  int fitting = -1;
  for (int b = 0; b < kSweepSteps; ++b)
    if (BlockBytes(b) <= *described && results.BlockReadSpeeds[b] > 0) fitting = b;
  Show(level, screen, results, *described, fitting, SizeSource::kDescribed);
  std::string opening;
  if (k >= 0) {
    std::string drop = DropText(results, k);
    drop[0] = 'T';
    opening = drop + ", " + RejectionOf(level, results, *described, k) + ". The";
  } else {
    opening = std::string("No drop of the read speed marks the ") + level.name + " cache; the";
  }
  screen.SetHint(
      level.size_slot,
      opening + " size is the processor's own (" + description.source + ")" +
          (fitting >= 0 ? ", the speed that of the " + SizeText(BlockBytes(fitting)) + " block"
                        : std::string()) +
          ". " + OwnCaches(description));
}

}  // namespace

const char* SizeSourceKey(SizeSource source) {
  switch (source) {
    case SizeSource::kMeasured:
      return "measured";
    case SizeSource::kConfirmed:
      return "confirmed";
    case SizeSource::kDescribed:
      return "described";
    case SizeSource::kNone:
      break;
  }
  return "none";
}

std::string SizeText(std::int64_t bytes) {
  return std::to_string(bytes / 1024) + " Kbyte";
}
std::string SpeedText(std::int32_t speed) {
  return std::to_string(speed) + " Mb/s";
}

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
