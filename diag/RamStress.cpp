// The two RAM tests. Each of their steps allocates a fresh zero-filled block
// (64 MiB at the real size), fills it with 1 in groups of sixteen elements
// walked downward, and releases it; the read test's step reads it back and
// counts the elements that lost the 1. The steps poll nothing: a raised stop
// flag is seen by the driver after the step in progress.

#include <string>

#include "BlockAccess.h"
#include "Checked.h"
#include "Stress.h"

namespace diag {

using platform::Control;

namespace {

constexpr std::int64_t kGroup = 16;

Block RamBlock(std::int32_t elements) {
  return Block(platform::CheckedNarrow<std::size_t>(elements));
}

// i+15 down to i, for i = 0, 16, 32, ...
void FillWithOnes(Block& block) {
  const auto n = static_cast<std::int64_t>(block.size());
  for (std::int64_t i = 0; i < n; i += kGroup)
    for (std::int64_t k = kGroup - 1; k >= 0; --k) StoreElement(block, i + k, 1);
}

void RamWriteStep(std::int32_t elements) {
  Block block = RamBlock(elements);
  FillWithOnes(block);
}

// Its own error count from 0; the status line shows the bare count after
// each wrong element, so the next pump shows the step's last count. Returns
// the step's count.
std::int32_t RamReadStep(platform::Screen& screen, std::int32_t elements,
                         const BlockTamper& tamper) {
  Block block = RamBlock(elements);
  std::int32_t errors = 0;
  FillWithOnes(block);
  screen.Pump();
  if (tamper) tamper(0, block);
  const auto n = static_cast<std::int64_t>(block.size());
  for (std::int64_t i = 0; i < n; i += kGroup) {
    for (std::int64_t k = kGroup - 1; k >= 0; --k) {
      if (LoadElement(block, i + k) != 1) [[unlikely]] {
        errors = platform::CheckedAdd(errors, 1);
        screen.SetText(Control::Label64, std::to_string(errors));
      }
    }
  }
  return errors;
}

// The slot counts 0 to steps - 1 behind "done "; the step announced with 0
// always runs, and the flag is polled after each step.
template <typename Step>
void RamDriver(platform::Screen& screen, const RunState& state, std::int32_t steps, Control slot,
               Step step) {
  std::int32_t s = 0;
  do {
    screen.SetText(slot, "done " + std::to_string(s) + "%");
    screen.Pump();
    step();
    s = platform::CheckedAdd(s, 1);
  } while (s < steps && !state.StopFlag);
}

}  // namespace

void RamWriteTest(platform::Screen& screen, const RunState& state, RamTestSize size) {
  RamDriver(screen, state, size.steps, Control::Panel54, [&] { RamWriteStep(size.elements); });
}

std::int64_t RamReadTest(platform::Screen& screen, const RunState& state, RamTestSize size,
                         const BlockTamper& tamper) {
  std::int64_t errors = 0;
  RamDriver(screen, state, size.steps, Control::Panel57, [&] {
    errors = platform::CheckedAdd<std::int64_t>(errors, RamReadStep(screen, size.elements, tamper));
  });
  return errors;
}

}  // namespace diag
