// SPDX-License-Identifier: GPL-3.0-or-later
#include "DifferingBits.h"

#include <bit>
#include <vector>

namespace diag {

namespace {

// Compares two values bit by bit and words the result for the wrong-value message. The mask keeps
// the values' own layout, so positions 0 to 63 come from its low part and 64 to 79 from its high
// part.
constexpr int kListedBits = 8;

}  // namespace

std::optional<DifferingBits> BitsThatDiffer(const Bits& expected, const Bits& found) {
  if (expected.width == 0 || expected.width != found.width) return std::nullopt;
  DifferingBits d;
  d.mask.width = expected.width;
  d.mask.low = expected.low ^ found.low;
  // Upper bits left in low by a 32-bit value must not count, since HexText does not print them
  // either.
  if (expected.width == 32) d.mask.low &= 0xFFFFFFFFu;
  if (expected.width == 80) d.mask.high = static_cast<std::uint16_t>(expected.high ^ found.high);
  d.count = std::popcount(d.mask.low) + std::popcount(d.mask.high);
  return d;
}

// The count must equal the number of bits set in the mask, as BitsThatDiffer leaves it, because
// front() and back() need a non-empty list.
std::string DifferingBitsText(const DifferingBits& bits) {
  if (bits.count == 0) return "";
  std::vector<int> set;
  for (int i = 0; i < 64; ++i)
    if ((bits.mask.low >> i) & 1u) set.push_back(i);
  for (int i = 0; i < 16; ++i)
    if ((bits.mask.high >> i) & 1u) set.push_back(64 + i);
  if (bits.count == 1) return "1 bit differs: bit " + std::to_string(set.front());
  const std::string head = std::to_string(bits.count) + " bits differ";
  if (bits.count > kListedBits)
    return head + ", from bit " + std::to_string(set.front()) + " to bit " +
           std::to_string(set.back());
  std::string text = head + ": bits ";
  for (std::size_t i = 0; i < set.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(set[i]);
  return text;
}

}  // namespace diag
