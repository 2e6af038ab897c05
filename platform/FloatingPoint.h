// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floating-point environment the kernels compute in: the x87 unit with a
// 64-bit significand, rounding to nearest (ties to even). Invalid
// operations, division by zero and overflow are errors; denormals,
// underflow and inexact results are not. The exceptions stay masked and the
// sticky flags are read after the work, so an error surfaces as an AppError
// on the thread that computed.

namespace platform {

// Sets the calling thread's x87 control word (64-bit precision, round to
// nearest, exceptions masked) and the SSE rounding mode to nearest.
void SetKernelFpuMode();

// The x87 control word as it stands (for tests).
unsigned short X87ControlWord();

// Clears the sticky exception flags of the calling thread.
void ClearFpuExceptions();

// Throws "Invalid floating point operation", "Floating point division by
// zero" or "Floating point overflow" when the matching flag was raised since
// the last clear (checked in that order), and clears the flags.
void RaiseFpuErrors();

}  // namespace platform
