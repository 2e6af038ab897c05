// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures morphing: frames of a linear blend of picture A (all 2) towards
// picture B (all 3) into C, 640 x 640 entries each, with t rising by 0.0015
// per frame until it reaches 1: 667 frames. Each entry is
// round((B - A) * t + A) in extended, so C holds 2 after the first frame and
// 3 after the last; the frame count and C prove the work was done. Only the
// frames and the memory series are timed.

#include "AluKernels.h"
#include "Checked.h"
#include "Clock.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "FpuTiming.h"
#include "KernelSizes.h"
#include "Sink.h"
#include "X87.h"

namespace bench {

namespace {

using sizes::kPictureSize;

struct FrameRun {
  std::int32_t frames = 0;
  std::int32_t first_frame_value = 0;
};

[[gnu::always_inline]] inline std::int32_t Blend(std::int32_t a, std::int32_t b, double t) {
  const long double difference = static_cast<long double>(platform::CheckedSub(b, a));
  const long double v = difference * static_cast<long double>(t) + static_cast<long double>(a);
  return platform::CheckedNarrow<std::int32_t>(platform::X87RoundInt64(v));
}

FrameRun MorphFrames(const SquareTable& a, const SquareTable& b, SquareTable& c, std::int32_t n) {
  FrameRun run;
  double t = 0.0;
  do {
    t = static_cast<double>(static_cast<long double>(t) + 0.0015L);
    for (std::int32_t i = 0; i < n; ++i) {
      const auto& arow = a[i];
      const auto& brow = b[i];
      auto& crow = c[i];
      std::int32_t j = 0;
      do {
        crow[j] = Blend(arow[j], brow[j], t);
        crow[j + 1] = Blend(arow[j + 1], brow[j + 1], t);
        crow[j + 2] = Blend(arow[j + 2], brow[j + 2], t);
        crow[j + 3] = Blend(arow[j + 3], brow[j + 3], t);
        crow[j + 4] = Blend(arow[j + 4], brow[j + 4], t);
        crow[j + 5] = Blend(arow[j + 5], brow[j + 5], t);
        crow[j + 6] = Blend(arow[j + 6], brow[j + 6], t);
        crow[j + 7] = Blend(arow[j + 7], brow[j + 7], t);
        j = platform::CheckedAdd(j, 8);
      } while (j < n - 1);
    }
    // This frame's picture counts as read: C's address escapes, then
    // memory is clobbered.
    auto* rows = c.data();
    platform::DoNotOptimize(rows);
    run.frames = platform::CheckedAdd(run.frames, 1);
    if (run.frames == 1) run.first_frame_value = c[0][0];
  } while (t < 1.0);
  return run;
}

}  // namespace

MorphOutcome PicturesMorphingWork(std::int32_t n) {
  const SquareTable a = MakeSquareTable(n, 2);
  const SquareTable b = MakeSquareTable(n, 3);
  SquareTable c = MakeSquareTable(n, 0);
  const FrameRun run = MorphFrames(a, b, c, n);

  MorphOutcome outcome;
  outcome.frames = run.frames;
  outcome.first_frame_value = run.first_frame_value;
  outcome.last_frame_value = c[n - 1][n - 1];
  outcome.uniform = true;
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) outcome.uniform &= c[i][j] == c[0][0];
  return outcome;
}

std::int32_t PicturesMorphing() {
  const SquareTable a = MakeSquareTable(kPictureSize, 2);
  const SquareTable b = MakeSquareTable(kPictureSize, 3);
  SquareTable c = MakeSquareTable(kPictureSize, 0);
  platform::ClobberMemory();  // the pictures are opaque to the timed frames
  return TimeFpuKernel([&] { return MorphFrames(a, b, c, kPictureSize).frames; },
                       sizes::kMorphingSixthVolume);
}

}  // namespace bench
