// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppError.h"

namespace platform {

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
