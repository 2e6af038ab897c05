// SPDX-License-Identifier: GPL-3.0-or-later
// The ALU burn test: keeps the integer unit busy with 64-bit powers and
// computes the same value twice per iteration through separate calls; on a
// sound processor the two never differ, so every difference is counted and
// shown at once. A fault that always gives the same wrong answer agrees with
// itself, so a sample of the first values is also compared with known
// answers: the squares summed from odd numbers once at the start, a path
// without a single multiplication. The largest value formed at the real
// size, (99 + 40000)^2 + 40000 = 1607969801, fits 32 bits, so the checked
// arithmetic never fires there.

#include <algorithm>
#include <string>

#include "AluKernels.h"
#include "Checked.h"
#include "CheckedArray.h"
#include "DiagnosticRows.h"
#include "Sink.h"
#include "Stress.h"

namespace diag {

using platform::Control;

namespace {

// Every kSampleEvery-th iteration of a round (i = 1, 9, 17, ...) is checked
// against the known answers.
constexpr std::int64_t kSampleEvery = 8;

// The power routine behind each input passed through the sink on its own:
// the compiler can neither fold nor merge two calls, nor drop a call whose
// result is discarded.
template <typename Power>
[[gnu::always_inline]] inline std::int64_t OpaquePower(Power power, std::int64_t exponent,
                                                       std::int64_t base) {
  platform::DoNotOptimize(exponent);
  platform::DoNotOptimize(base);
  return power(exponent, base);
}

// x * x for x = 0 .. largest, each the one before plus the odd number 2x - 1
// (checked additions).
platform::CheckedArray<std::int64_t> KnownSquares(std::int64_t largest) {
  platform::CheckedArray<std::int64_t> squares(
      platform::CheckedNarrow<std::size_t>(platform::CheckedAdd<std::int64_t>(largest, 1)));
  for (std::int64_t x = 1; x <= largest; ++x)
    squares[x] = platform::CheckedAdd(squares[x - 1], platform::CheckedSub(x + x, std::int64_t{1}));
  return squares;
}

// The rare paths of a round, out of the hot loop: a wrong value is counted
// and recorded where it was met.
[[gnu::noinline, gnu::cold]] void RecordWrong(Findings& findings, const char* check,
                                              std::int64_t iteration, std::int32_t expected,
                                              std::int32_t found, std::int64_t& errors) {
  errors = SaturatingAdd(errors, 1);
  findings.Wrong(check, Place::kIteration, iteration, Bits32(expected), Bits32(found));
}

// One round of iterations at step s: the loop the processor spends the test
// in. A function of its own (and aligned, as the library's functions are),
// so where its loop lies does not move with the code around it. A
// disagreement is recorded and `on_disagree` shows it at once; a wrong known
// answer, which on a faulty unit comes every few iterations, sets
// `count_unshown` and is shown after the round.
template <typename Power, typename Second, typename OnDisagree>
[[gnu::noinline]] void BurnRound(Power power, Second second,
                                 const platform::CheckedArray<std::int64_t>& squares,
                                 std::int32_t s, std::int64_t iterations, std::int64_t& iteration,
                                 std::int64_t& errors, Findings& findings, bool& count_unshown,
                                 OnDisagree on_disagree) {
  for (std::int64_t k = 1; k <= iterations; ++k) {
    ++iteration;
    const auto i = static_cast<std::int32_t>(k);
    // Load only: both results are discarded, both calls are made.
    std::int64_t square = OpaquePower(power, 2, s);
    std::int64_t cube = OpaquePower(power, 3, s);
    platform::DoNotOptimize(square);
    platform::DoNotOptimize(cube);

    const std::int32_t x = platform::CheckedAdd(s, i);
    const auto first = platform::CheckedNarrow<std::int32_t>(
        platform::CheckedAdd(OpaquePower(power, 2, x), std::int64_t{i}));
    const auto again = platform::CheckedNarrow<std::int32_t>(
        platform::CheckedAdd(OpaquePower(second, 2, x), std::int64_t{i}));
    if (first != again) [[unlikely]] {
      RecordWrong(findings, "computed twice", iteration, first, again, errors);
      count_unshown = false;
      on_disagree();
    }
    if (k % kSampleEvery == 1) {
      const auto known =
          platform::CheckedNarrow<std::int32_t>(platform::CheckedAdd(squares[x], std::int64_t{i}));
      if (first != known) [[unlikely]] {
        RecordWrong(findings, "known answers", iteration, known, first, errors);
        count_unshown = true;
      }
    }
  }
}

// One call of the test. `power` is the routine under load, `second` makes
// the second value; templates, so the real test calls PowerInt64 directly
// in its hot loop.
template <typename Power, typename Second>
std::int64_t RunAluFerma(platform::Screen& screen, const RunState& state, const AluBurnSize& size,
                         Power power, Second second, const StressSeams& seams, Findings& findings) {
  KeepAlive keep_alive(screen, seams.clock);
  const platform::CheckedArray<std::int64_t> squares =
      KnownSquares(platform::CheckedAdd<std::int64_t>(std::max(size.steps - 1, 0),
                                                      std::max(size.iterations, 0)));
  std::int32_t s = 0;
  std::int64_t errors = 0;
  std::int64_t iteration = 0;
  // A wrong known answer's count reaches the window with the next pump.
  const auto show_now = [&] {
    screen.SetText(Control::Label64, std::to_string(errors));
    keep_alive.Pump();
  };
  do {
    keep_alive.Pump();
    screen.SetText(RowOf(&DiagnosticTests::alu_burn).slot, "done " + std::to_string(s) + "%");
    for (std::int32_t round = 0; round < size.rounds; ++round) {
      bool count_unshown = false;
      BurnRound(power, second, squares, s, size.iterations, iteration, errors, findings,
                count_unshown, show_now);
      if (count_unshown) [[unlikely]]
        screen.SetText(Control::Label64, std::to_string(errors));
      keep_alive.Work(size.iterations);
    }
    s = platform::CheckedAdd(s, 1);
  } while (s < size.steps && !state.StopFlag);
  return errors;
}

std::int64_t RealPower(std::int64_t exponent, std::int64_t base) {
  return bench::PowerInt64(exponent, base);
}

}  // namespace

std::int64_t AluFermaTest(platform::Screen& screen, const RunState& state, AluBurnSize size,
                          SecondPower second, const StressSeams& seams, Findings* findings) {
  Findings own;
  Findings& found = findings != nullptr ? *findings : own;
  if (seams.power == nullptr && second == nullptr) {
    const auto direct = [](std::int64_t exponent, std::int64_t base) {
      return bench::PowerInt64(exponent, base);
    };
    return RunAluFerma(screen, state, size, direct, direct, seams, found);
  }
  const PowerFunction power = seams.power != nullptr ? seams.power : RealPower;
  return RunAluFerma(screen, state, size, power, second != nullptr ? second : power, seams, found);
}

}  // namespace diag
