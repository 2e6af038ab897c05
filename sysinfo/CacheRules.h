// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cache sizes from the sweep: a cache ends where the read speed of a block
// exceeds a factor times the speed of the next larger block. Every hit
// overwrites the one before, so the largest qualifying size wins. Where the
// processor describes a level, the described size is shown: a hit that a
// cache of that size makes (within a factor of 2 below it, and for L1 below
// the L2 size) confirms it and gives its speed; any other hit is reported in
// the hint and the largest block within the described size gives the speed.

#include <string>

#include "CacheDescription.h"
#include "ProbeResults.h"
#include "Screen.h"

namespace sysinfo {

// "N Kbyte" for a size in bytes (whole kilobytes).
std::string SizeText(std::int64_t bytes);
// "N Mb/s".
std::string SpeedText(std::int32_t speed);

// The size index the rule hits last (0 .. last_k), or -1: speeds[k] >
// factor * speeds[k + 1], in extended precision, strict. Pairs with an
// unmeasured entry (0) are no hit.
int FindSpeedDrop(const ProbeResults& results, long double factor, int last_k);

// L2: factor 1.5 over 2 KB .. 8 MB; sets Panel8, Panel13, L2CacheSize and
// L2CacheSpeed, and Panel8's hint.
void ApplyL2Rule(platform::Screen& screen, ProbeResults& results,
                 const CacheDescription& description);
// L1: factor 1.8 over 2 KB .. 256 KB; sets Panel11, Panel12, L1CacheSize and
// L1CacheSpeed, and Panel11's hint.
void ApplyL1Rule(platform::Screen& screen, ProbeResults& results,
                 const CacheDescription& description);

}  // namespace sysinfo
