// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppError.h"

#include <new>

namespace platform {

std::string ExceptionText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

std::string ErrorBoxText(const std::exception_ptr& failure) {
  return ExceptionText(failure) + ".";
}

// Out of line so the throwing path stays out of the hot loops that check.
void ThrowDivisionByZero() {
  throw AppError(kDivisionByZero);
}
void ThrowIntegerOverflow() {
  throw AppError(kIntegerOverflow);
}
void ThrowRangeCheckError() {
  throw AppError(kRangeCheckError);
}

}  // namespace platform
