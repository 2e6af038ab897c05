// The FPU burn test behind row 8. Each step starts up to four workers; each
// computes a fixed series of extended values twice and compares the two
// results bit for bit. On a sound processor they always agree, so every
// disagreement is counted. The workers only compute; the window thread shows
// progress, joins the workers at the end of the step and polls the stop flag.

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Checked.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "Sink.h"
#include "Stress.h"
#include "Thread.h"
#include "X87.h"

namespace diag {

using platform::Control;

namespace {

// Arguments per worker and step at the real size: a step then lasts about as
// long as a step of the ALU burn test.
constexpr std::int32_t kRealWorkload = 40000;
constexpr int kMaxWorkers = 4;

// The 80-bit format: 64-bit significand, then sign and exponent; the bytes
// after the tenth are padding whose contents mean nothing.
static_assert(std::numeric_limits<long double>::digits == 64);
constexpr std::size_t kExtendedBytes = 10;

bool SameBits(const long double& a, const long double& b) {
  return std::memcmp(&a, &b, kExtendedBytes) == 0;
}

// One worker of one step. `Second` makes the second value; a template, so the
// real test computes it by a direct call.
template <typename Second>
class FpuBurnWorker final : public platform::Thread {
 public:
  FpuBurnWorker(std::int32_t workload, Second second) : workload_(workload), second_(second) {
    Start();
  }

  // Read after WaitFor().
  std::int32_t disagreements() const { return disagreements_; }
  const std::exception_ptr& error() const { return error_; }

 protected:
  void Execute() override {
    try {
      platform::SetKernelFpuMode();
      platform::ClearFpuExceptions();
      for (std::int64_t k = 1; k <= workload_; ++k) {
        const auto a = static_cast<std::int32_t>(k);
        // Each computation gets its argument through the sink on its own, so
        // the two cannot be merged into one.
        std::int32_t first_argument = a;
        platform::DoNotOptimize(first_argument);
        const long double first = FpuBurnValue(first_argument);
        std::int32_t second_argument = a;
        platform::DoNotOptimize(second_argument);
        const long double again = second_(second_argument);
        if (!SameBits(first, again)) disagreements_ = platform::CheckedAdd(disagreements_, 1);
      }
      platform::RaiseFpuErrors();
    } catch (...) {
      // Handed to the window thread, which raises it after the join.
      error_ = std::current_exception();
    }
  }

 private:
  const std::int32_t workload_;
  const Second second_;
  std::int32_t disagreements_ = 0;
  std::exception_ptr error_;
};

// One step's workers; all are joined before any is destroyed, also when an
// error leaves the step early.
template <typename Second>
class StepWorkers {
 public:
  ~StepWorkers() { Join(); }
  void Add(std::int32_t workload, Second second) {
    workers_.push_back(std::make_unique<FpuBurnWorker<Second>>(workload, second));
  }
  void Join() {
    for (auto& w : workers_) w->WaitFor();
  }
  // The step's disagreements over all workers; a worker's error is raised here.
  std::int32_t Disagreements() const {
    std::int32_t sum = 0;
    for (const auto& w : workers_) {
      if (w->error()) std::rethrow_exception(w->error());
      sum = platform::CheckedAdd(sum, w->disagreements());
    }
    return sum;
  }

 private:
  std::vector<std::unique_ptr<FpuBurnWorker<Second>>> workers_;
};

template <typename Second>
std::int32_t RunFpuBurn(platform::Screen& screen, const RunState& state, std::uint8_t threads,
                        const FpuBurnSize& size, Second second) {
  const int workers = std::clamp(static_cast<int>(threads), 1, kMaxWorkers);
  const std::int32_t workload = size.workload == 0 ? kRealWorkload : size.workload;
  std::int32_t s = 0;
  std::int32_t errors = 0;
  do {
    screen.SetText(Control::Panel59, "done " + std::to_string(s) + "%");
    screen.Pump();
    StepWorkers<Second> step;
    for (int w = 0; w < workers; ++w) step.Add(workload, second);
    step.Join();
    const std::int32_t found = step.Disagreements();
    if (found > 0) {
      errors = platform::CheckedAdd(errors, found);
      screen.SetText(Control::Label64, std::to_string(errors));
      screen.Pump();
    }
    s = platform::CheckedAdd(s, 1);
  } while (s < size.steps && !state.StopFlag);
  return errors;
}

}  // namespace

long double FpuBurnValue(std::int32_t argument) {
  // x runs over [1, 257) in steps of 1/256, all exact in extended.
  const long double x = 1.0L + static_cast<long double>(argument % 65536) / 256.0L;
  const long double c = platform::X87Cos(x);
  return bench::NewtonSqrt(x) + c + platform::X87Exp(c);
}

std::int64_t FpuBurnTest(platform::Screen& screen, const RunState& state, std::uint8_t threads,
                         FpuBurnSize size, SecondFpuWork second) {
  if (second == nullptr)
    return RunFpuBurn(screen, state, threads, size, [](std::int32_t a) { return FpuBurnValue(a); });
  return RunFpuBurn(screen, state, threads, size, second);
}

}  // namespace diag
