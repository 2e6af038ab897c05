// The ALU burn test: keeps the integer unit busy with 64-bit powers and
// computes the same value twice per iteration through separate calls; on a
// sound processor the two never differ, so every difference is counted and
// shown at once. The largest value formed at the real size,
// (99 + 40000)^2 + 40000 = 1607969801, fits 32 bits, so the checked
// arithmetic never fires there.

#include <string>

#include "AluKernels.h"
#include "Checked.h"
#include "Sink.h"
#include "Stress.h"

namespace diag {

using platform::Control;

namespace {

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

// One call of the test. `second` makes the second value; a template, so the
// real test calls PowerInt64 directly in its hot loop.
template <typename Second>
std::int32_t RunAluFerma(platform::Screen& screen, const RunState& state, const AluBurnSize& size,
                         Second second) {
  const auto power = [](std::int64_t exponent, std::int64_t base) {
    return bench::PowerInt64(exponent, base);
  };
  std::int32_t s = 0;
  std::int32_t errors = 0;
  do {
    screen.Pump();
    screen.SetText(Control::Panel58, "done " + std::to_string(s) + "%");
    for (std::int32_t round = 0; round < size.rounds; ++round) {
      for (std::int64_t k = 1; k <= size.iterations; ++k) {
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
          errors = platform::CheckedAdd(errors, 1);
          screen.SetText(Control::Label64, std::to_string(errors));
          screen.Pump();
        }
      }
    }
    s = platform::CheckedAdd(s, 1);
  } while (s < size.steps && !state.StopFlag);
  return errors;
}

}  // namespace

std::int64_t AluFermaTest(platform::Screen& screen, const RunState& state, AluBurnSize size,
                          SecondPower second) {
  if (second == nullptr)
    return RunAluFerma(screen, state, size, [](std::int64_t exponent, std::int64_t base) {
      return bench::PowerInt64(exponent, base);
    });
  return RunAluFerma(screen, state, size, second);
}

}  // namespace diag
