// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which bits of a wrong value differ from what was expected (expected XOR
// found). One flipped bit points at a cell or a line of a cache or a
// register file; a wholly different value points at an address, a lost
// write or a wrong computation. The same for 32-, 64- and 80-bit values;
// a time (a check of speed) has no bits to compare.

#include <cstdint>
#include <optional>
#include <string>

#include "Findings.h"

namespace diag {

struct DifferingBits {
  Bits mask;      // expected XOR found, of the values' width
  int count = 0;  // how many bits are set in mask
  bool operator==(const DifferingBits&) const = default;
};

// None for a time, or for two values of different widths.
std::optional<DifferingBits> BitsThatDiffer(const Bits& expected, const Bits& found);

// "1 bit differs: bit 40", "3 bits differ: bits 0, 7, 79", and past eight
// bits "23 bits differ, from bit 0 to bit 40"; bit 0 is the lowest. Empty
// when none differ.
std::string DifferingBitsText(const DifferingBits& bits);

}  // namespace diag
