// SPDX-License-Identifier: GPL-3.0-or-later
// The four cache tests. Each works on a block the size of its cache level,
// walked in groups of four elements (j+3 down to j), and repeats the walk per
// step as often as the speed of that walk says (in the program, timed on
// the block at the test's start), so that a step takes about the same time
// on any machine. A raised stop flag cuts every walk down to its first
// group; the steps and repetitions still run to their end, so the slot
// reaches 100% quickly. Between repetitions the window gets a
// keep-alive pump when one is due: at real sizes a step lasts seconds.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Checked.h"
#include "DiagnosticRows.h"
#include "Stress.h"

namespace diag {

using platform::Control;

namespace {

constexpr int kSteps = 100;

std::string Progress(const char* verb, int step) {
  return verb + std::to_string(step) + "%";
}

// size bytes of 64-bit elements; a negative size is a range error.
Block CacheBlock(std::int32_t size, const StressSeams& seams) {
  const auto elements = platform::CheckedNarrow<std::size_t>(size / 8);
  return seams.allocate ? seams.allocate(elements) : Block(elements);
}

// The block's write phases, numbered for the seams' hooks.
class Phases {
 public:
  Phases(Block& block, const StressSeams& seams) : block_(block), seams_(seams) {}
  template <typename Write>
  [[gnu::always_inline]] auto Run(Write write) {
    ++phase_;
    if (seams_.before_write) [[unlikely]]
      seams_.before_write(block_, phase_);
    const auto result = write();
    if (seams_.after_write) [[unlikely]]
      seams_.after_write(block_, phase_);
    return result;
  }

 private:
  Block& block_;
  const StressSeams& seams_;
  std::int64_t phase_ = 0;
};

// Writes pattern into the block group by group until the end or, once the
// flag is seen raised after a group, at once. The first group is always
// written, except in an empty block, which has none. Returns the elements
// written.
std::int64_t WriteGroups(Block& block, std::int64_t pattern, const bool& stop) {
  const auto n = static_cast<std::int64_t>(block.size());
  if (n == 0) return 0;
  std::int64_t j = 0;
  do {
    StoreElement(block, j + 3, pattern);
    StoreElement(block, j + 2, pattern);
    StoreElement(block, j + 1, pattern);
    StoreElement(block, j, pattern);
    j += 4;
  } while (j < n && !stop);
  return j;
}

// Out of the element loop: counts one wrong element and tells the findings.
[[gnu::noinline, gnu::cold]] void CountWrong(std::int64_t index, std::int64_t pattern,
                                             std::int64_t found, std::int64_t& errors,
                                             Findings& findings) {
  errors = SaturatingAdd(errors, 1);
  findings.Wrong("reading", Place::kByteOffset, index * 8, Bits64(pattern), Bits64(found));
}

// The same walk comparing; counts each element that differs from pattern in
// any bit. Returns the elements read.
std::int64_t CountWrongGroups(const Block& block, std::int64_t pattern, const bool& stop,
                              std::int64_t& errors, Findings& findings) {
  const auto n = static_cast<std::int64_t>(block.size());
  if (n == 0) return 0;
  std::int64_t j = 0;
  do {
    for (std::int64_t k = 3; k >= 0; --k) {
      const std::int64_t value = LoadElement(block, j + k);
      if (value != pattern) [[unlikely]]
        CountWrong(j + k, pattern, value, errors, findings);
    }
    j += 4;
  } while (j < n && !stop);
  return j;
}

// The rest of a step once the stop flag is raised: `times` repetitions, each
// of which would read the first group only. The group is read once and each
// wrong element in it counted for every one of them, so that the rest of a
// stopped test takes no time however many repetitions its steps have (more
// than a million for L1 at the speeds start-up measures).
void CountWrongFirstGroup(const Block& block, std::int64_t pattern, std::int64_t times,
                          std::int64_t& errors, Findings& findings) {
  if (block.size() == 0 || times <= 0) return;
  for (std::int64_t k = 3; k >= 0; --k) {
    const std::int64_t value = LoadElement(block, k);
    if (value != pattern) [[unlikely]] {
      CountWrong(k, pattern, value, errors, findings);
      errors = SaturatingAdd(errors, times - 1);
      findings.Add(times - 1);
    }
  }
}

// ---- the speed of a test's own walk -------------------------------------------------

constexpr std::int64_t kWarmUpNs = 1'000'000;  // the warm-up ends with a window this long
constexpr std::int64_t kWindowNs = 4'000'000;  // the timed windows' length
constexpr int kWindows = 5;
constexpr std::int64_t kMostWalks = std::int64_t{1} << 20;

// The calling thread's processor time: a window in which the thread was
// made to wait for the processor does not count that wait, so on a busy
// machine the walks are timed as well as on a quiet one, and a step is the
// same amount of work.
std::int64_t NowNs(const StressSeams& seams) {
  if (seams.ns_clock) return seams.ns_clock();
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Mb/s of `walk` (one walk over the block, returning the elements it
// covered): walks doubled until a window lasts kWarmUpNs, which brings the
// block into its cache and tells how many walks fill a window, then the
// fastest of kWindows windows. A window that another program's use of the
// cache slowed is simply not the fastest. The elements are counted rather than assumed, so a walk
// cut short by a stop seen at a keep-alive pump between windows still gives
// its true speed. These walks are the test's own work: their writes and the
// wrong values they meet count as any others.
template <typename Walk>
std::int32_t TimedWalkSpeed(Walk walk, const StressSeams& seams, KeepAlive& keep_alive) {
  std::int64_t elements = 0;
  const auto window = [&](std::int64_t walks) {
    elements = 0;
    const std::int64_t start = NowNs(seams);
    for (std::int64_t w = 0; w < walks; ++w) elements += walk();
    const std::int64_t ns = NowNs(seams) - start;
    keep_alive.Work(elements);
    return ns;
  };
  std::int64_t walks = 1;
  std::int64_t ns = window(walks);
  while (ns < kWarmUpNs && walks < kMostWalks) {
    walks *= 2;
    ns = window(walks);
  }
  if (ns > 0) walks = std::clamp<std::int64_t>(walks * kWindowNs / ns, 1, kMostWalks);
  long double fastest = 0;  // bytes per nanosecond
  for (int w = 0; w < kWindows; ++w) {
    const std::int64_t t = window(walks);
    if (t > 0)
      fastest =
          std::max(fastest, static_cast<long double>(elements) * 8 / static_cast<long double>(t));
  }
  return platform::CheckedNarrow<std::int32_t>(std::llroundl(fastest * 1e9L / 1048576.0L));
}

// The walks a step makes: 2 × speed for L1, speed for L2 (checked). A
// measured speed gives at least one walk over a block that has elements.
enum class Level { kL1, kL2 };

std::int32_t Repetitions(Level level, std::int32_t speed) {
  return level == Level::kL1 ? platform::CheckedMul<std::int32_t>(speed, 2) : speed;
}

template <typename Walk>
std::int32_t StepRepetitions(Level level, const CacheSpeed& speed, const Block& block,
                             const RunState& state, const StressSeams& seams, KeepAlive& keep_alive,
                             Walk walk) {
  if (speed.fixed()) return Repetitions(level, *speed.fixed());
  if (block.size() == 0) return 0;
  if (state.StopFlag) return 1;
  return std::max(Repetitions(level, TimedWalkSpeed(walk, seams, keep_alive)), 1);
}

// The L1 form shows 0% before the first step and pumps before each step's
// text as well as after it; the L2 form pumps once, after the text.
enum class WriteForm { kL1, kL2 };

void CacheWriteTest(platform::Screen& screen, const RunState& state, std::int32_t size, Level level,
                    const CacheSpeed& speed, Control slot, WriteForm form,
                    const StressSeams& seams) {
  Block block = CacheBlock(size, seams);
  Phases phases(block, seams);
  KeepAlive keep_alive(screen, seams.clock);
  if (form == WriteForm::kL1) screen.SetText(slot, Progress("writing: ", 0));
  const std::int32_t repetitions = StepRepetitions(
      level, speed, block, state, seams, keep_alive,
      [&] { return phases.Run([&] { return WriteGroups(block, 0, state.StopFlag); }); });
  for (int step = 1; step <= kSteps; ++step) {
    if (form == WriteForm::kL1) keep_alive.Pump();
    screen.SetText(slot, Progress("writing: ", step));
    keep_alive.Pump();
    for (std::int32_t r = 0; r < repetitions; ++r) {
      keep_alive.Work(phases.Run([&] { return WriteGroups(block, 0, state.StopFlag); }));
      // Once the flag is raised every further repetition would store the
      // same values into the first group again, which holds them already.
      if (state.StopFlag) break;
    }
  }
}

// One error count over the whole call; the status line shows it at the start
// of each step once it is above 0, and the call returns it. The block is
// first filled with the pattern's complement, so that every element the
// pattern's fill misses holds a wrong value.
std::int64_t CacheReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                           Level level, const CacheSpeed& speed, Control slot, std::int64_t pattern,
                           const StressSeams& seams, Findings* findings) {
  Findings own;
  Findings& found = findings != nullptr ? *findings : own;
  Block block = CacheBlock(size, seams);
  Phases phases(block, seams);
  KeepAlive keep_alive(screen, seams.clock);
  std::int64_t errors = 0;
  phases.Run([&] { return WriteGroups(block, ~pattern, state.StopFlag); });
  phases.Run([&] { return WriteGroups(block, pattern, state.StopFlag); });
  const std::int32_t repetitions = StepRepetitions(
      level, speed, block, state, seams, keep_alive,
      [&] { return CountWrongGroups(block, pattern, state.StopFlag, errors, found); });
  for (int step = 1; step <= kSteps; ++step) {
    screen.SetText(slot, Progress("reading: ", step));
    if (errors > 0) screen.SetText(Control::Label64, "Errors found: " + std::to_string(errors));
    keep_alive.Pump();
    if (seams.tamper) seams.tamper(step, block);
    for (std::int32_t r = 0; r < repetitions; ++r) {
      keep_alive.Work(CountWrongGroups(block, pattern, state.StopFlag, errors, found));
      if (state.StopFlag) {
        CountWrongFirstGroup(block, pattern, repetitions - 1 - r, errors, found);
        break;
      }
    }
  }
  return errors;
}

}  // namespace

void L1WriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                 CacheSpeed speed, const StressSeams& seams) {
  CacheWriteTest(screen, state, size, Level::kL1, speed, RowOf(&DiagnosticTests::l1_write).slot,
                 WriteForm::kL1, seams);
}

std::int64_t L1ReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                        CacheSpeed speed, const StressSeams& seams, Findings* findings) {
  return CacheReadTest(screen, state, size, Level::kL1, speed,
                       RowOf(&DiagnosticTests::l1_read).slot, 1, seams, findings);
}

void L2WriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                 CacheSpeed speed, const StressSeams& seams) {
  CacheWriteTest(screen, state, size, Level::kL2, speed, RowOf(&DiagnosticTests::l2_write).slot,
                 WriteForm::kL2, seams);
}

std::int64_t L2ReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                        CacheSpeed speed, const StressSeams& seams, Findings* findings) {
  return CacheReadTest(screen, state, size, Level::kL2, speed,
                       RowOf(&DiagnosticTests::l2_read).slot, 0, seams, findings);
}

}  // namespace diag
