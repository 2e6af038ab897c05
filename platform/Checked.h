// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checked integer arithmetic. Every integer operation the program calls
// checked goes through these: an overflow or a value that does not fit its
// destination throws instead of wrapping. The only wrapping arithmetic in the
// program is written out as unsigned 64-bit products where it happens.

#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

#include "AppError.h"

namespace platform {

template <std::integral T>
[[gnu::always_inline]] inline T CheckedAdd(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
    ThrowIntegerOverflow();
  return r;
}

template <std::integral T>
[[gnu::always_inline]] inline T CheckedSub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]]
    ThrowIntegerOverflow();
  return r;
}

template <std::integral T>
[[gnu::always_inline]] inline T CheckedMul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) [[unlikely]]
    ThrowIntegerOverflow();
  return r;
}

template <std::signed_integral T>
[[gnu::always_inline]] inline T CheckedNeg(T a) {
  return CheckedSub<T>(T{0}, a);
}

// Signed division truncating toward zero; 0 as divisor is "Division by zero",
// the one quotient that does not fit (minimum / -1) an overflow.
template <std::signed_integral T>
[[gnu::always_inline]] inline T CheckedDiv(T a, T b) {
  if (b == 0) [[unlikely]]
    ThrowDivisionByZero();
  if (b == -1 && a == std::numeric_limits<T>::min()) [[unlikely]]
    ThrowIntegerOverflow();
  return a / b;
}

// A value stored into a narrower variable must fit it.
template <std::integral To, std::integral From>
[[gnu::always_inline]] inline To CheckedNarrow(From v) {
  if (!std::in_range<To>(v)) [[unlikely]]
    ThrowRangeCheckError();
  return static_cast<To>(v);
}

}  // namespace platform
