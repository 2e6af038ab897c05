// SPDX-License-Identifier: GPL-3.0-or-later
// The two RAM tests and the checks the RAM rows run after them. Each RAM
// step allocates a fresh zero-filled block (64 MiB at the real size), fills
// it with 1 in groups of sixteen elements walked downward, and releases it;
// the read test's step reads it back and counts the elements that lost the
// 1. A step lasts longer than the window may wait, so it pumps for the
// window when a keep-alive pump is due. The steps poll nothing of their own:
// a raised stop flag is seen by the driver after the step in progress, or,
// in a step over a block larger than 64 MiB, at the keep-alive pump that
// brought it.
//
// The checks keep one block for all their passes and write a different value
// into each element in each pass, so a cell that keeps an old value, a bit
// that sticks, or two addresses that reach one cell all leave wrong values.

#include <string>
#include <vector>

#include "Checked.h"
#include "DiagnosticRows.h"
#include "Stress.h"

namespace diag {

using platform::Control;

namespace {

constexpr std::int64_t kGroup = 16;

Block RamBlock(std::int64_t elements, const StressSeams& seams) {
  const auto n = platform::CheckedNarrow<std::size_t>(elements);
  return seams.allocate ? seams.allocate(n) : Block(n);
}

// Runs a write over the whole block between the seams' hooks; phase counts
// the writes of this block.
template <typename Write>
void WritePhase(Block& block, std::int64_t& phase, const StressSeams& seams, Write write) {
  ++phase;
  if (seams.before_write) seams.before_write(block, phase);
  write();
  if (seams.after_write) seams.after_write(block, phase);
}

// Whether a raised stop flag ends a step at a keep-alive pump: `stop` is
// the flag when the step may end early, else null.
[[gnu::always_inline]] inline bool StoppedAt(bool pumped, const bool* stop) {
  return pumped && stop != nullptr && *stop;
}

// i+15 down to i, for i = 0, 16, 32, ... Returns false when a stop ended it.
bool FillWithOnes(Block& block, KeepAlive& keep_alive, const bool* stop) {
  const auto n = static_cast<std::int64_t>(block.size());
  for (std::int64_t i = 0; i < n; i += kGroup) {
    for (std::int64_t k = kGroup - 1; k >= 0; --k) StoreElement(block, i + k, 1);
    if (StoppedAt(keep_alive.Work(kGroup), stop)) [[unlikely]]
      return false;
  }
  return true;
}

void RamWriteStep(std::int64_t elements, KeepAlive& keep_alive, const StressSeams& seams,
                  const bool* stop) {
  Block block = RamBlock(elements, seams);
  std::int64_t phase = 0;
  WritePhase(block, phase, seams, [&] { FillWithOnes(block, keep_alive, stop); });
}

// Out of the element loop: one wrong element, counted, shown and told.
[[gnu::noinline, gnu::cold]] void CountWrongOne(platform::Screen& screen, std::int64_t index,
                                                std::int64_t found, std::int64_t& errors,
                                                Findings& findings) {
  errors = SaturatingAdd(errors, 1);
  screen.SetText(Control::Label64, std::to_string(errors));
  findings.Wrong("reading", Place::kByteOffset, index * 8, Bits64(1), Bits64(found));
}

// Its own error count from 0; the status line shows the bare count after
// each wrong element, so the next pump shows the step's last count. Returns
// the step's count.
std::int64_t RamReadStep(platform::Screen& screen, std::int64_t elements, KeepAlive& keep_alive,
                         const StressSeams& seams, Findings& findings, const bool* stop) {
  Block block = RamBlock(elements, seams);
  std::int64_t errors = 0;
  std::int64_t phase = 0;
  bool filled = true;
  WritePhase(block, phase, seams, [&] { filled = FillWithOnes(block, keep_alive, stop); });
  // A block filled only in part has nothing to read back.
  if (!filled) return errors;
  keep_alive.Pump();
  if (seams.tamper) seams.tamper(0, block);
  const auto n = static_cast<std::int64_t>(block.size());
  for (std::int64_t i = 0; i < n; i += kGroup) {
    for (std::int64_t k = kGroup - 1; k >= 0; --k) {
      const std::int64_t value = LoadElement(block, i + k);
      if (value != 1) [[unlikely]]
        CountWrongOne(screen, i + k, value, errors, findings);
    }
    if (StoppedAt(keep_alive.Work(kGroup), stop)) [[unlikely]]
      break;
  }
  return errors;
}

// The slot counts 0 to steps - 1 behind "done "; the step announced with 0
// always runs, and the flag is polled after each step.
template <typename Step>
void RamDriver(platform::Screen& screen, const RunState& state, std::int32_t steps, Control slot,
               KeepAlive& keep_alive, Step step) {
  std::int32_t s = 0;
  do {
    screen.SetText(slot, "done " + std::to_string(s) + "%");
    keep_alive.Pump();
    step();
    s = platform::CheckedAdd(s, 1);
  } while (s < steps && !state.StopFlag);
}

const bool* StopWithin(const RamTestSize& size, const RunState& state) {
  return size.stop_within_step ? &state.StopFlag : nullptr;
}

// ---- checks --------------------------------------------------------------------------

// What element i holds in one check pass.
enum class PassKind { kOwnOffset, kRandom, kWalkingOne };

struct CheckPass {
  const char* name;
  PassKind kind;
  std::uint64_t parameter;   // the seed, or the walking bit's shift
  std::uint64_t complement;  // 0, or all ones for the complemented form
};

// SplitMix64 at position i of the series seeded with seed: every element's
// value comes from its own position, so the read pass runs the generator
// again from the same seed and meets the same series.
[[gnu::always_inline]] inline std::uint64_t SeededRandom(std::int64_t i, std::uint64_t seed) {
  std::uint64_t z = seed + (static_cast<std::uint64_t>(i) + 1) * 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::vector<CheckPass> ChecksOf(RamCheck check, std::int32_t pass_of_run, std::uint64_t run_seed) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  std::vector<CheckPass> passes;
  if (check == RamCheck::kAddressesAndRandom) {
    passes.push_back({"address in address", PassKind::kOwnOffset, 0, 0});
    passes.push_back({"address in address", PassKind::kOwnOffset, 0, kAll});
    // A new series in each pass of the run, and in each run with its own
    // seed.
    const std::uint64_t seed = SeededRandom(pass_of_run, run_seed);
    passes.push_back({"random fill", PassKind::kRandom, seed, 0});
    passes.push_back({"random fill", PassKind::kRandom, seed, kAll});
  } else {
    for (std::uint64_t k = 0; k < 64; ++k)
      passes.push_back({"walking ones", PassKind::kWalkingOne, k, 0});
    for (std::uint64_t k = 0; k < 64; ++k)
      passes.push_back({"walking zeros", PassKind::kWalkingOne, k, kAll});
    // The walking values repeat every 64 elements, so two pages that are one
    // cell under two addresses hold the same values and look sound to them;
    // each element's own offset differs everywhere, so this check sees such
    // pages on its own too.
    passes.push_back({"address in address", PassKind::kOwnOffset, 0, 0});
    passes.push_back({"address in address", PassKind::kOwnOffset, 0, kAll});
  }
  return passes;
}

[[gnu::noinline, gnu::cold]] void CheckWrongOne(const CheckPass& pass, std::int64_t index,
                                                std::uint64_t expected, std::int64_t found,
                                                std::int64_t& errors, Findings& findings) {
  errors = SaturatingAdd(errors, 1);
  findings.Wrong(pass.name, Place::kByteOffset, index * 8,
                 Bits64(static_cast<std::int64_t>(expected)), Bits64(found));
}

// One pass on the block: the write pass (between the seams' hooks), the
// tamper seam, the read pass. Returns false when a stop seen at a
// keep-alive pump ended it.
template <typename Value>
bool RunCheckPass(const CheckPass& pass, Value value, Block& block, std::int64_t& phase,
                  const RunState& state, KeepAlive& keep_alive, const StressSeams& seams,
                  std::int64_t& errors, Findings& findings, int number) {
  const auto n = static_cast<std::int64_t>(block.size());
  bool stopped = false;
  WritePhase(block, phase, seams, [&] {
    for (std::int64_t i = 0; i < n && !stopped; ++i) {
      StoreElement(block, i, static_cast<std::int64_t>(value(i) ^ pass.complement));
      if (keep_alive.Work(1)) [[unlikely]]
        stopped = state.StopFlag;
    }
  });
  if (stopped) return false;
  if (seams.tamper) seams.tamper(number, block);
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint64_t expected = value(i) ^ pass.complement;
    const std::int64_t found = LoadElement(block, i);
    if (static_cast<std::uint64_t>(found) != expected) [[unlikely]]
      CheckWrongOne(pass, i, expected, found, errors, findings);
    if (keep_alive.Work(1) && state.StopFlag) [[unlikely]]
      return false;
  }
  return true;
}

}  // namespace

void RamWriteTest(platform::Screen& screen, const RunState& state, RamTestSize size,
                  const StressSeams& seams) {
  KeepAlive keep_alive(screen, seams.clock);
  RamDriver(screen, state, size.steps, RowOf(&DiagnosticTests::ram_write).slot, keep_alive,
            [&] { RamWriteStep(size.elements, keep_alive, seams, StopWithin(size, state)); });
}

std::int64_t RamReadTest(platform::Screen& screen, const RunState& state, RamTestSize size,
                         const StressSeams& seams, Findings* findings) {
  Findings own;
  Findings& found = findings != nullptr ? *findings : own;
  KeepAlive keep_alive(screen, seams.clock);
  std::int64_t errors = 0;
  RamDriver(screen, state, size.steps, RowOf(&DiagnosticTests::ram_read).slot, keep_alive, [&] {
    errors = SaturatingAdd(errors, RamReadStep(screen, size.elements, keep_alive, seams, found,
                                               StopWithin(size, state)));
  });
  return errors;
}

std::int64_t RamCheckTest(platform::Screen& screen, const RunState& state, Control slot,
                          RamCheck check, std::int64_t elements, const StressSeams& seams,
                          Findings* findings) {
  Findings own;
  Findings& found = findings != nullptr ? *findings : own;
  std::int64_t errors = 0;
  if (state.StopFlag) return errors;
  KeepAlive keep_alive(screen, seams.clock);
  Block block = RamBlock(elements, seams);
  const std::vector<CheckPass> passes = ChecksOf(check, state.PassCount, state.Seed);
  std::int64_t phase = 0;
  // The status line shows the count before each pass and once more at the
  // end, so the last pass's wrong values are not left unshown.
  std::int64_t shown = 0;
  const auto show_count = [&] {
    if (errors == shown) return;
    screen.SetText(Control::Label64, "Errors found: " + std::to_string(errors));
    shown = errors;
  };
  for (std::size_t p = 0; p < passes.size() && !state.StopFlag; ++p) {
    const CheckPass& pass = passes[p];
    screen.SetText(slot, "checking: " + std::to_string(p * 100 / passes.size()) + "%");
    show_count();
    keep_alive.Pump();
    const int number = static_cast<int>(p) + 1;
    const auto run = [&](auto value) {
      return RunCheckPass(pass, value, block, phase, state, keep_alive, seams, errors, found,
                          number);
    };
    bool finished = true;
    switch (pass.kind) {
      case PassKind::kOwnOffset:
        finished = run([](std::int64_t i) { return static_cast<std::uint64_t>(i) * 8; });
        break;
      case PassKind::kRandom:
        finished = run([seed = pass.parameter](std::int64_t i) { return SeededRandom(i, seed); });
        break;
      case PassKind::kWalkingOne:
        finished = run([k = pass.parameter](std::int64_t i) {
          return std::uint64_t{1} << ((static_cast<std::uint64_t>(i) + k) % 64);
        });
        break;
    }
    if (!finished) break;
  }
  show_count();
  return errors;
}

}  // namespace diag
