// The four cache tests. Each works on a block the size of its cache level,
// walked in groups of four elements (j+3 down to j), and repeats the walk per
// step as often as the level's measured speed says, so that a step takes
// about the same time on any machine. A raised stop flag cuts every walk
// down to its first group; the steps and repetitions still run to their end,
// so the slot reaches 100% quickly.

#include <string>

#include "BlockAccess.h"
#include "Checked.h"
#include "Stress.h"

namespace diag {

using platform::Control;

namespace {

constexpr int kSteps = 100;

std::string Progress(const char* verb, int step) {
  return verb + std::to_string(step) + "%";
}

// size bytes of 64-bit elements; a negative size is a range error.
Block CacheBlock(std::int32_t size) {
  return Block(platform::CheckedNarrow<std::size_t>(size / 8));
}

// Writes pattern into the block group by group until the end or, once the
// flag is seen raised after a group, at once. The first group is always
// written, except in an empty block, which has none.
void WriteGroups(Block& block, std::int64_t pattern, const bool& stop) {
  const auto n = static_cast<std::int64_t>(block.size());
  if (n == 0) return;
  std::int64_t j = 0;
  do {
    StoreElement(block, j + 3, pattern);
    StoreElement(block, j + 2, pattern);
    StoreElement(block, j + 1, pattern);
    StoreElement(block, j, pattern);
    j += 4;
  } while (j < n && !stop);
}

// The same walk comparing; adds one to errors per element that differs from
// pattern in any bit.
void CountWrongGroups(const Block& block, std::int64_t pattern, const bool& stop,
                      std::int32_t& errors) {
  const auto n = static_cast<std::int64_t>(block.size());
  if (n == 0) return;
  std::int64_t j = 0;
  do {
    if (LoadElement(block, j + 3) != pattern) errors = platform::CheckedAdd(errors, 1);
    if (LoadElement(block, j + 2) != pattern) errors = platform::CheckedAdd(errors, 1);
    if (LoadElement(block, j + 1) != pattern) errors = platform::CheckedAdd(errors, 1);
    if (LoadElement(block, j) != pattern) errors = platform::CheckedAdd(errors, 1);
    j += 4;
  } while (j < n && !stop);
}

// The L1 form shows 0% before the first step and pumps before each step's
// text as well as after it; the L2 form pumps once, after the text.
enum class WriteForm { kL1, kL2 };

void CacheWriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                    std::int32_t repetitions, Control slot, WriteForm form) {
  Block block = CacheBlock(size);
  if (form == WriteForm::kL1) screen.SetText(slot, Progress("writing: ", 0));
  for (int step = 1; step <= kSteps; ++step) {
    if (form == WriteForm::kL1) screen.Pump();
    screen.SetText(slot, Progress("writing: ", step));
    screen.Pump();
    for (std::int32_t r = 0; r < repetitions; ++r) WriteGroups(block, 0, state.StopFlag);
  }
}

// One error count over the whole call; the status line shows it at the start
// of each step once it is above 0, and the call returns it.
std::int32_t CacheReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                           std::int32_t repetitions, Control slot, std::int64_t pattern,
                           const BlockTamper& tamper) {
  Block block = CacheBlock(size);
  std::int32_t errors = 0;
  WriteGroups(block, pattern, state.StopFlag);
  for (int step = 1; step <= kSteps; ++step) {
    screen.SetText(slot, Progress("reading: ", step));
    if (errors > 0) screen.SetText(Control::Label64, "Errors found: " + std::to_string(errors));
    screen.Pump();
    if (tamper) tamper(step, block);
    for (std::int32_t r = 0; r < repetitions; ++r)
      CountWrongGroups(block, pattern, state.StopFlag, errors);
  }
  return errors;
}

std::int32_t L1Repetitions(std::int32_t speed) {
  return platform::CheckedMul<std::int32_t>(speed, 2);
}

}  // namespace

void L1WriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                 std::int32_t speed) {
  CacheWriteTest(screen, state, size, L1Repetitions(speed), Control::Panel52, WriteForm::kL1);
}

std::int64_t L1ReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                        std::int32_t speed, const BlockTamper& tamper) {
  return CacheReadTest(screen, state, size, L1Repetitions(speed), Control::Panel55, 1, tamper);
}

void L2WriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                 std::int32_t speed) {
  CacheWriteTest(screen, state, size, speed, Control::Panel53, WriteForm::kL2);
}

std::int64_t L2ReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                        std::int32_t speed, const BlockTamper& tamper) {
  return CacheReadTest(screen, state, size, speed, Control::Panel56, 0, tamper);
}

}  // namespace diag
