// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floating-point unit's own instructions for the standard operations of
// the extended kernels: that is what such kernels measure on a processor.
// (glibc's cosl and expl are software routines several times slower than
// the instructions, so rows built on them would time a library.)
//
// Every wrapper is an asm volatile: the compiler may neither drop a call
// whose result is unused nor hoist or merge calls with the same argument, so
// each stated operation is executed where the kernel states it.

#include <cstdint>

namespace platform {

// fcos; exact for the arguments the kernels pass (|x| far below 2^63).
[[gnu::always_inline]] inline long double X87Cos(long double x) {
  long double r;
  asm volatile("fcos" : "=t"(r) : "0"(x));
  return r;
}

// e^x as 2^(x * log2 e): split into integer n and fraction f, 2^f by
// f2xm1, then scaled by 2^n.
[[gnu::always_inline]] inline long double X87Exp(long double x) {
  long double r;
  asm volatile(
      "fldl2e\n\t"
      "fmulp\n\t"               // y = x * log2(e)
      "fld %%st(0)\n\t"         // y, y
      "frndint\n\t"             // n, y
      "fxch %%st(1)\n\t"        // y, n
      "fsub %%st(1), %%st\n\t"  // f = y - n, n
      "f2xm1\n\t"               // 2^f - 1, n
      "fld1\n\t"
      "faddp\n\t"     // 2^f, n
      "fscale\n\t"    // 2^f * 2^n, n
      "fstp %%st(1)"  // result
      : "=t"(r)
      : "0"(x)
      : "st(1)", "st(2)");
  return r;
}

// ln x as ln(2) * log2(x) by fyl2x.
[[gnu::always_inline]] inline long double X87Ln(long double x) {
  long double r;
  asm volatile(
      "fldln2\n\t"
      "fxch %%st(1)\n\t"
      "fyl2x"
      : "=t"(r)
      : "0"(x)
      : "st(1)");
  return r;
}

// Rounds to a 64-bit integer under the current rounding mode (to nearest,
// ties to even, in the kernels' mode). A value outside the 64-bit range
// raises the invalid-operation flag, which the kernel's check turns into an
// error.
[[gnu::always_inline]] inline std::int64_t X87RoundInt64(long double x) {
  std::int64_t r;
  asm volatile("fistpll %0" : "=m"(r) : "t"(x) : "st");
  return r;
}

// Sink for an extended result the kernel discards: it counts as used, so the
// arithmetic that made it stays.
[[gnu::always_inline]] inline void KeepX87(long double x) {
  asm volatile("" : : "f"(x));
}

}  // namespace platform
