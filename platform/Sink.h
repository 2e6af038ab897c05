// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The anti-elision sink. The benchmark's results are never used, so without
// this the optimiser may drop, fold or hoist the very work being timed.
// Passing a value through an empty asm statement makes the compiler assume it
// was read and may have changed: inputs become opaque (no constant folding,
// no hoisting of loop-invariant calls) and final states count as used.

#include <type_traits>

namespace platform {

template <typename T>
[[gnu::always_inline]] inline void DoNotOptimize(T& value) {
  // Integers and pointers stay in their register; anything else goes through
  // memory.
  if constexpr ((std::is_integral_v<T> || std::is_pointer_v<T>)&&sizeof(T) <= sizeof(long))
    asm volatile("" : "+r"(value) : : "memory");
  else
    asm volatile("" : "+m"(value) : : "memory");
}

// Same, for values the compiler cannot keep in a general register
// (long double, aggregates): forces them to memory.
template <typename T>
[[gnu::always_inline]] inline void DoNotOptimizeInMemory(T& value) {
  asm volatile("" : "+m"(value) : : "memory");
}

// Marks every store made so far as observed, without naming a value.
[[gnu::always_inline]] inline void ClobberMemory() {
  asm volatile("" : : : "memory");
}

}  // namespace platform
