// The eight multi-thread tests with the real kernels: four integer, four
// floating-point, each with the scale constant of its own single-thread row.

#include "AluKernels.h"
#include "FpuKernels.h"
#include "MultiThreadGroup.h"

namespace bench {

using platform::Control;

const MtTests& DefaultMtTests() {
  static const MtTests tests{{
      {FibonacciDigits, 19000000, Control::Panel42},
      {FactorialFormula, 22000000, Control::Panel43},
      {FermaFormula, 21500000, Control::Panel44},
      {BubbleSort, 23000000, Control::Panel45},
      {HyperbolicCosecant, 27500000, Control::Panel46},
      {DigitE, 21000000, Control::Panel47},
      {PicturesMorphing, 23500000, Control::Panel48},
      {Prime, 21500000, Control::Panel49},
  }};
  return tests;
}

}  // namespace bench
