#include "FpuGroup.h"

#include <string>

#include "FpuKernels.h"

namespace bench {

using platform::Control;

const GroupRows& FpuRows() {
  static const GroupRows rows{{
      {HyperbolicCosecant, 27500000, Control::Panel33},
      {HyperbolicTangent, 23000000, Control::Panel34},
      {DigitPi, 28000000, Control::Panel35},
      {MandelbrotFractal, 30000000, Control::Panel36},
      {PicturesMorphing, 23500000, Control::Panel37},
      {FpuFactorial, 25500000, Control::Panel38},
      {Prime, 21500000, Control::Panel39},
      {DigitE, 21000000, Control::Panel40},
  }};
  return rows;
}

void RunFpuGroup(platform::Screen& screen, Results& results, const GroupRows& rows,
                 const MachineSampler& sample) {
  results.FpuScore =
      RunRows(screen, rows, results.FpuMarks, &results.Losses[8], &results.ElapsedMs[8], sample);
  screen.SetText(Control::GroupBox2, "FPU Speed: " + std::to_string(results.FpuScore) + " Mark");
}

}  // namespace bench
