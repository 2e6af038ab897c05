// SPDX-License-Identifier: GPL-3.0-or-later
// The general power of two extended values and the integer power it uses for
// whole exponents. A whole exponent never reaches the logarithm, so (-1)^n
// comes out exactly -1 or +1.

#include <cmath>

#include "FpuKernels.h"
#include "X87.h"

namespace bench {

long double IntegerPower(long double base, std::int32_t m) {
  // |m| as unsigned: the magnitude of the most negative m fits too.
  std::uint32_t bits = m < 0 ? 0u - static_cast<std::uint32_t>(m) : static_cast<std::uint32_t>(m);
  long double result = 1.0L;
  long double x = base;
  while (bits != 0) {
    if (bits & 1u) result = result * x;
    bits >>= 1;
    if (bits != 0) x = x * x;  // squared between bits only, never after the last
  }
  return m < 0 ? 1.0L / result : result;
}

long double GeneralPower(long double base, long double exponent) {
  if (exponent == 0.0L) return 1.0L;
  if (base == 0.0L && exponent > 0.0L) return 0.0L;
  if (std::fabs(exponent) <= 2147483647.0L) {
    // Within 32 bits the nearest integer cannot fail; the exponent is whole
    // when it equals its nearest integer.
    const std::int64_t whole = platform::X87RoundInt64(exponent);
    if (static_cast<long double>(whole) == exponent)
      return IntegerPower(base, static_cast<std::int32_t>(whole));
  }
  return platform::X87Exp(exponent * platform::X87Ln(base));
}

}  // namespace bench
