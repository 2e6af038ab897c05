// SPDX-License-Identifier: GPL-3.0-or-later
// Mandelbrot's fractal: the 641 x 481 points of the plane x -2.0 .. 1.2,
// y 1.2 .. -1.2, each iterated with zi := zr * zi + y (the product is not
// doubled) and zr := zr^2 - zi^2 + x until it leaves the disc of radius 2 or
// reaches 1535 steps. Every variable is held as a double while each
// expression's intermediates stay in extended, which is why the whole plane
// makes 225217217 steps (plain doubles give another count). The step count
// proves the work was done.

#include "Checked.h"
#include "CheckedArray.h"
#include "Clock.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "FpuTiming.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

namespace {
constexpr std::int32_t kColumns = sizes::kMandelbrotColumns;
constexpr std::int32_t kRows = sizes::kMandelbrotRows;

using X = long double;  // the extended type every expression is formed in
}  // namespace

std::int64_t MandelbrotWork(std::int32_t columns, std::int32_t rows) {
  const double left = -2.0, right = 1.2, top = 1.2, bottom = -1.2;
  const double dx = static_cast<double>((X{right} - X{left}) / 640.0L);
  const double dy = static_cast<double>((X{top} - X{bottom}) / 480.0L);

  platform::CheckedArray<double> ordinates(kRows);
  ordinates[0] = top;
  for (std::int32_t r = 1; r < kRows; ++r)
    ordinates[r] = static_cast<double>(X{ordinates[r - 1]} - dy);

  std::int64_t steps = 0;
  double x = left;
  for (std::int32_t column = 0; column < columns; ++column) {
    for (std::int32_t r = 0; r < rows; ++r) {
      const double y = ordinates[r];
      double zr = 0.0, zi = 0.0, mag = 0.0;
      std::int32_t it = 1;
      do {
        const double zr2 = static_cast<double>(X{zr} * zr);
        const double zi2 = static_cast<double>(X{zi} * zi);
        mag = static_cast<double>(X{zr2} + zi2);
        zi = static_cast<double>(X{zr} * zi + y);
        zr = static_cast<double>(X{zr2} - zi2 + x);
        it = platform::CheckedAdd(it, 1);
      } while (!(it >= 1536 || !(mag < 4.0)));
      steps += it - 1;
    }
    x = static_cast<double>(X{x} + dx);
  }
  return steps;
}

std::int32_t MandelbrotFractal() {
  return TimeFpuKernel([] { return MandelbrotWork(kColumns, kRows); });
}

}  // namespace bench
