// SPDX-License-Identifier: GPL-3.0-or-later
#include "SizeText.h"

#include <limits>

namespace platform {

// Reads the leading digits into a number, pinning it at the largest 64-bit value on overflow, then
// turns the unit letter into a shift.
std::optional<std::int64_t> ParseSize(std::string_view text) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    // Once pinned, the number overflows again on each further digit, so it stays pinned.
    if (__builtin_mul_overflow(number, 10, &number) ||
        __builtin_add_overflow(number, text[digits] - '0', &number))
      number = kLargest;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  std::string_view unit = text.substr(digits);
  // "KiB" becomes "K"; "KB" and "k" are refused.
  if (unit.size() == 3 && unit.substr(1) == "iB") unit = unit.substr(0, 1);
  if (unit.size() != 1) return std::nullopt;
  int shift = 0;
  switch (unit[0]) {
    case 'K':
      shift = 10;
      break;
    case 'M':
      shift = 20;
      break;
    case 'G':
      shift = 30;
      break;
    case 'T':
      shift = 40;
      break;
    default:
      return std::nullopt;
  }
  // Tested before shifting: 8388608T would be 2^63, one too many.
  if (number > (kLargest >> shift)) return kLargest;
  return number << shift;
}

}  // namespace platform
