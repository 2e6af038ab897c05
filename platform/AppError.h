// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one error type of the program. Whatever ends a command (checked
// arithmetic, a bounds check, a failed allocation turned into text) arrives at
// the window's error guard as an AppError; the guard shows its message with a
// full stop added.

#include <exception>
#include <stdexcept>
#include <string>

namespace platform {

class AppError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Messages of the checked-arithmetic errors. "Division by zero" is also what
// a benchmark row shows when its kernel reports 0 ms.
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kIntegerOverflow = "Integer overflow";
inline constexpr const char* kRangeCheckError = "Range check error";

// The message of an exception: what() of a standard exception, "Out of
// memory" for a failed allocation, "Unknown error" for anything else.
std::string ExceptionText(const std::exception_ptr& failure);
// What the error box says for it, in the window and in velistra-report:
// the message with a full stop added.
std::string ErrorBoxText(const std::exception_ptr& failure);

[[noreturn]] void ThrowDivisionByZero();
[[noreturn]] void ThrowIntegerOverflow();
[[noreturn]] void ThrowRangeCheckError();

}  // namespace platform
