// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Processor count and priority.

#include <cstdint>

namespace platform {

// The number of logical processors this process may run on, asked anew at
// each call. Never fails: a count above 255 reads as 255, and a count the
// system cannot tell reads as 1.
std::uint8_t ProcessorCount();

// The count as an unsigned 8-bit value (the clamp ProcessorCount applies).
constexpr std::uint8_t ClampProcessorCount(long count) {
  if (count < 1) return 1;
  if (count > 255) return 255;
  return static_cast<std::uint8_t>(count);
}

// Puts the process and the calling thread at normal priority (nice 0).
// Results are not checked: without the right to raise a lowered priority the
// call simply leaves it as it is.
void SetPriorityNormal();

}  // namespace platform
