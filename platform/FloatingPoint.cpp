// SPDX-License-Identifier: GPL-3.0-or-later
#include "FloatingPoint.h"

#include <xmmintrin.h>

#include <cfenv>

#include "AppError.h"

namespace platform {

namespace {
// Sets up the x87 and SSE units and turns their sticky flags into exceptions. A thread sets the
// mode and clears the flags, computes, then calls RaiseFpuErrors itself, because this state
// belongs to each thread.
constexpr unsigned short kPrecisionMask = 0x0300;  // PC bits
constexpr unsigned short kPrecision64 = 0x0300;    // 64-bit significand
constexpr unsigned short kRoundingMask = 0x0C00;   // RC bits; 0 = to nearest
constexpr unsigned short kExceptionMasks = 0x003F;
}  // namespace

unsigned short X87ControlWord() {
  unsigned short cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void SetKernelFpuMode() {
  unsigned short cw = X87ControlWord();
  // Both fields are cleared first so that no old rounding bits survive: 0x0F7F becomes 0x007F,
  // then 0x037F.
  cw = static_cast<unsigned short>((cw & ~(kPrecisionMask | kRoundingMask)) | kPrecision64 |
                                   kExceptionMasks);
  asm volatile("fldcw %0" : : "m"(cw));
  _MM_SET_ROUNDING_MODE(_MM_ROUND_NEAREST);
}

void ClearFpuExceptions() {
  std::feclearexcept(FE_ALL_EXCEPT);
}

void RaiseFpuErrors() {
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  if (raised == 0) return;
  // Cleared before throwing, so the next check does not report the same error again; raised keeps
  // the copy tested below.
  std::feclearexcept(FE_ALL_EXCEPT);
  if (raised & FE_INVALID) throw AppError("Invalid floating point operation");
  if (raised & FE_DIVBYZERO) throw AppError("Floating point division by zero");
  throw AppError("Floating point overflow");
}

}  // namespace platform
