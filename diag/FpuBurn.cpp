// SPDX-License-Identifier: GPL-3.0-or-later
// The FPU burn test behind row 8. Each step starts up to four workers; each
// computes a fixed series of extended values twice and compares the two
// results bit for bit. On a sound processor they always agree, so every
// disagreement is counted. A unit that is wrong the same way every time
// agrees with itself, so each worker also compares a sample of its values
// with known answers. Those come from a different method: the C library's
// long-double routines composed the same way (cosl is software, expl reduces
// its argument its own way, sqrtl is the square-root instruction, not the
// burn's Newton iteration), computed once at the start of the test by the
// window thread. A unit that is wrong from the start is then wrong against
// them, while the burn's own function never computes its own references. The
// two methods round differently, so a sampled value may differ from its
// reference by a few units in the last place (at most 3 over all 65536
// arguments, measured); a value further off than kReferenceUlps is wrong.
//
// A step also has to take its time: one that finishes in less than a quarter
// of the fastest sound step before it did not do the work (a function that
// returns at once finishes a step hundreds of times sooner) and counts as a
// wrong value of its own, "speed", with both times. Steps too short to time
// (tests, and the first step) are not judged.
//
// After its extended values each worker runs the vector chains on the
// processor's widest vector unit (VectorBurn.h), every lane of every pass
// checked against answers computed at build time by a separate program, so
// a wrong vector unit is wrong against them from its first pass. The
// vector phases' operations and times make the row's rate.
//
// The workers only compute; the window thread shows progress, waits for the
// workers while pumping every 50 ms, and polls the stop flag after each step.
// A stop it sees at one of those pumps also tells the workers to finish
// early, so a long step does not hold the stop up. Each worker is held on a
// processor while it runs, the workers of a step on the processors in turn,
// so that two of them share one only when there are more workers than
// processors.

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Affinity.h"
#include "Checked.h"
#include "DiagnosticRows.h"
#include "FinishedThreads.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "Sink.h"
#include "Stress.h"
#include "Thread.h"
#include "VectorBurn.h"
#include "VectorChains.h"
#include "X87.h"

namespace diag {

using platform::Control;

namespace {

// Arguments per worker and step at the real size: a step then lasts about as
// long as a step of the ALU burn test.
constexpr std::int32_t kRealWorkload = 40000;
constexpr int kMaxWorkers = 4;
// Arguments 1, 1 + kSampleEvery, 1 + 2 kSampleEvery, ... have known answers.
constexpr std::int32_t kSampleEvery = 64;
// How far, in units in the last place of the reference, a sampled value may
// lie from it.
constexpr int kReferenceUlps = 16;
// A step is judged by its speed only against a sound step of at least this
// many milliseconds (a real step lasts hundreds), and is too fast below a
// kTooFastShare-th of it.
constexpr std::int64_t kShortestTimedStepMs = 100;
constexpr std::int64_t kTooFastShare = 4;
// A step with at least this many arguments per worker lasts long enough that
// the window thread pumps while it waits; a smaller one (tests) is simply
// waited for.
constexpr std::int32_t kLongWorkload = 4096;
// A worker looks for an early end of its step after this many arguments.
constexpr std::int64_t kCancelEvery = 1024;

// The 80-bit format: 64-bit significand, then sign and exponent; the bytes
// after the tenth are padding whose contents mean nothing.
static_assert(std::numeric_limits<long double>::digits == 64);
constexpr std::size_t kExtendedBytes = 10;

bool SameBits(const long double& a, const long double& b) {
  return std::memcmp(&a, &b, kExtendedBytes) == 0;
}

// A sampled argument's reference value and how far a computed value may lie
// from it.
struct Reference {
  long double value;
  long double tolerance;
};

// The sampled arguments' references, computed on the calling thread in the
// kernel floating-point mode; the thread's own mode is restored afterwards.
std::vector<Reference> KnownAnswers(std::int32_t workload) {
  std::fenv_t saved;
  std::fegetenv(&saved);
  platform::SetKernelFpuMode();
  platform::ClearFpuExceptions();
  std::vector<Reference> known;
  try {
    for (std::int32_t a = 1; a <= workload; a += kSampleEvery) {
      const long double value = FpuBurnReference(a);
      known.push_back(
          {value, std::ldexp(static_cast<long double>(kReferenceUlps), std::ilogb(value) - 63)});
    }
    platform::RaiseFpuErrors();
  } catch (...) {
    std::fesetenv(&saved);
    throw;
  }
  std::fesetenv(&saved);
  return known;
}

// What one worker found in one step (its wrong values, the first of them,
// and their counts by the processor they were met on), and its vector
// phase: the lanes that ended right and how long the phase took.
struct WorkerFindings {
  std::int64_t count = 0;
  std::optional<WrongValue> first;
  ProcessorCounts by_processor;
  std::int64_t vector_lanes = 0;
  std::int64_t vector_ns = 0;
};

// The vector part of a step: its unit, the kernel the workers call, the
// passes each worker runs.
struct VectorWork {
  const VectorBurn* burn;
  VectorChainsFunction chains;
  std::int32_t passes;
};

// One worker of one step. `Value` and `Second` make the two values; templates,
// so the real test computes them by direct calls.
template <typename Value, typename Second>
class FpuBurnWorker final : public platform::Thread {
 public:
  FpuBurnWorker(std::int32_t workload, std::int64_t first_iteration, Value value, Second second,
                const std::vector<Reference>& known, const VectorWork& vector,
                std::int64_t first_chain, int processor, std::atomic<bool>& cancel,
                FinishedThreads& finished)
      : workload_(workload),
        first_iteration_(first_iteration),
        value_(value),
        second_(second),
        known_(known),
        vector_(vector),
        first_chain_(first_chain),
        processor_(processor),
        cancel_(cancel),
        finished_(finished) {
    Start();
  }
  ~FpuBurnWorker() override { WaitFor(); }

  // Read after WaitFor(); an error that ended the worker is its Failure().
  const WorkerFindings& findings() const { return findings_; }

 protected:
  void Execute() override {
    // An error ends the other workers' step at their next look for an
    // early end; the error itself is this worker's Failure().
    const FinishedThreads::Arrival arrival(
        finished_, [this] { cancel_.store(true, std::memory_order_relaxed); });
    const platform::PinnedThread pinned(processor_);
    platform::SetKernelFpuMode();
    platform::ClearFpuExceptions();
    for (std::int64_t k = 1; k <= workload_; ++k) {
      if (k % kCancelEvery == 0 && cancel_.load(std::memory_order_relaxed)) break;
      const auto a = static_cast<std::int32_t>(k);
      // Each computation gets its argument through the sink on its own, so
      // the two cannot be merged into one.
      std::int32_t first_argument = a;
      platform::DoNotOptimize(first_argument);
      const long double first = value_(first_argument);
      std::int32_t second_argument = a;
      platform::DoNotOptimize(second_argument);
      const long double again = second_(second_argument);
      if (!SameBits(first, again)) [[unlikely]]
        Wrong(k, "computed twice", first, again);
      if (k % kSampleEvery == 1) {
        const Reference& known = known_[static_cast<std::size_t>(k / kSampleEvery)];
        // A quiet comparison, so that a NaN is wrong too.
        if (!std::islessequal(std::fabs(first - known.value), known.tolerance)) [[unlikely]]
          Wrong(k, "known answers", known.value, first);
      }
    }
    Vectors();
    platform::RaiseFpuErrors();
  }

 private:
  void Vectors() {
    const auto started = std::chrono::steady_clock::now();
    const VectorPasses passes = RunVectorPasses(vector_.chains, vector_.burn->answers,
                                                vector_.passes, first_chain_, cancel_);
    findings_.vector_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
    findings_.vector_lanes = passes.right;
    // The passes count their wrong lanes in bulk: the count goes to the
    // processor the worker is on after them, which is the one it is held on.
    if (passes.wrong > 0) CountOn(platform::CurrentProcessor(), passes.wrong);
    if (!findings_.first) findings_.first = passes.first;
  }

  // Out of the argument loop: asks where the worker runs only when a value
  // is wrong.
  [[gnu::noinline, gnu::cold]] void Wrong(std::int64_t k, const char* check, long double expected,
                                          long double found) {
    const int processor = platform::CurrentProcessor();
    CountOn(processor, 1);
    if (!findings_.first)
      findings_.first = WrongValue{0,
                                   0,
                                   check,
                                   Place::kIteration,
                                   first_iteration_ + k,
                                   Bits80(expected),
                                   Bits80(found),
                                   0,
                                   processor};
  }

  void CountOn(int processor, std::int64_t count) {
    findings_.count = SaturatingAdd(findings_.count, count);
    std::int64_t& counted = findings_.by_processor[processor];
    counted = SaturatingAdd(counted, count);
  }

  const std::int32_t workload_;
  const std::int64_t first_iteration_;
  const Value value_;
  const Second second_;
  const std::vector<Reference>& known_;
  const VectorWork& vector_;
  const std::int64_t first_chain_;
  const int processor_;
  std::atomic<bool>& cancel_;
  FinishedThreads& finished_;
  WorkerFindings findings_;
};

// One step's workers; all are joined before any is destroyed, also when an
// error leaves the step early.
template <typename Value, typename Second>
class StepWorkers {
 public:
  // An error that leaves the step early asks the workers to finish at
  // their next look at the cancel flag before they are joined.
  ~StepWorkers() {
    cancel_.store(true, std::memory_order_relaxed);
    Join();
  }
  void Add(std::int32_t workload, std::int64_t first_iteration, Value value, Second second,
           const std::vector<Reference>& known, const VectorWork& vector, std::int64_t first_chain,
           int processor) {
    workers_.push_back(std::make_unique<FpuBurnWorker<Value, Second>>(
        workload, first_iteration, value, second, known, vector, first_chain, processor, cancel_,
        finished_));
  }
  // Returns when every worker has finished. A long wait pumps whenever a
  // keep-alive pump falls due, and tells the workers to finish early once
  // a pump has raised the stop flag.
  void Wait(KeepAlive& keep_alive, bool long_step, const RunState& state) {
    if (long_step) {
      const int count = static_cast<int>(workers_.size());
      while (!finished_.WaitFor(count, keep_alive.MsUntilDue())) {
        keep_alive.PumpIfDue();
        if (state.StopFlag) cancel_.store(true, std::memory_order_relaxed);
      }
    }
    Join();
  }
  // The step's wrong values over all workers, the first from the lowest
  // worker that met one, their counts by processor; the right vector lanes
  // of all workers and the longest worker's vector phase. `failure` is the
  // error of the lowest worker that failed, if any.
  WorkerFindings Findings(std::exception_ptr& failure) const {
    WorkerFindings sum;
    for (const auto& w : workers_) {
      if (w->Failure() && !failure) failure = w->Failure();
      sum.count = SaturatingAdd(sum.count, w->findings().count);
      if (!sum.first) sum.first = w->findings().first;
      for (const auto& [processor, n] : w->findings().by_processor)
        sum.by_processor[processor] = SaturatingAdd(sum.by_processor[processor], n);
      sum.vector_lanes = SaturatingAdd(sum.vector_lanes, w->findings().vector_lanes);
      sum.vector_ns = std::max(sum.vector_ns, w->findings().vector_ns);
    }
    return sum;
  }

 private:
  void Join() {
    for (auto& w : workers_) w->WaitFor();
  }

  FinishedThreads finished_;
  std::atomic<bool> cancel_{false};
  std::vector<std::unique_ptr<FpuBurnWorker<Value, Second>>> workers_;
};

// The speed check over a test's steps: the fastest sound step so far, and
// whether a step was too fast against it.
class StepSpeed {
 public:
  // Whether a step of ms milliseconds was too fast; a step that was not
  // becomes the measure when it is the fastest so far.
  bool TooFast(std::int64_t ms) {
    if (fastest_ >= kShortestTimedStepMs && ms * kTooFastShare < fastest_) return true;
    if (fastest_ < 0 || ms < fastest_) fastest_ = ms;
    return false;
  }
  std::int64_t fastest() const { return fastest_; }

 private:
  std::int64_t fastest_ = -1;
};

template <typename Value, typename Second>
std::int64_t RunFpuBurn(platform::Screen& screen, const RunState& state, std::int32_t threads,
                        const FpuBurnSize& size, Value value, Second second,
                        const StressSeams& seams, Findings& found,
                        const std::vector<int>& processors) {
  const int workers =
      std::clamp(threads, 1, size.most_workers > 0 ? size.most_workers : kMaxWorkers);
  const std::int32_t workload = size.workload == 0 ? kRealWorkload : size.workload;
  const std::vector<Reference> known = KnownAnswers(workload);
  const VectorBurn& burn = VectorBurnFor(WidestVectorUnit(ThisProcessorsVectorSupport()));
  const VectorWork vector{&burn, seams.vector_chains ? seams.vector_chains : burn.chains,
                          size.vector_passes > 0 ? size.vector_passes : std::max(workload / 4, 1)};
  const auto now = [&seams] { return seams.clock ? seams.clock() : platform::TickClock(); };
  KeepAlive keep_alive(screen, seams.clock);
  StepSpeed speed;
  std::int32_t s = 0;
  std::int64_t errors = 0;
  do {
    screen.SetText(RowOf(&DiagnosticTests::fpu_burn).slot, "done " + std::to_string(s) + "%");
    keep_alive.Pump();
    StepWorkers<Value, Second> step;
    const std::int64_t first_iteration = std::int64_t{s} * workload;
    const std::int64_t first_chain = std::int64_t{s} * vector.passes * kChainLanes;
    const std::uint32_t started = now();
    for (int w = 0; w < workers; ++w)
      step.Add(
          workload, first_iteration, value, second, known, vector, first_chain,
          processors.empty() ? -1 : processors[static_cast<std::size_t>(w) % processors.size()]);
    step.Wait(keep_alive, workload >= kLongWorkload, state);
    const std::int64_t ms = platform::ElapsedMs(started, now());
    std::exception_ptr failure;
    WorkerFindings met = step.Findings(failure);
    if (met.count > 0) found.Add(met.count, met.first, met.by_processor);
    if (failure) std::rethrow_exception(failure);
    // Only work that came out right counts: a unit that skips its work
    // would otherwise look fast.
    found.Rate(burn.name, platform::CheckedMul(met.vector_lanes, kChainLaneOperations),
               met.vector_ns);
    // A step the stop cut short was meant to be short.
    if (!state.StopFlag && speed.TooFast(ms)) {
      found.Wrong("speed", Place::kIteration, first_iteration + 1, Milliseconds(speed.fastest()),
                  Milliseconds(ms));
      met.count = SaturatingAdd(met.count, 1);
    }
    if (met.count > 0) {
      errors = SaturatingAdd(errors, met.count);
      screen.SetText(Control::Label64, std::to_string(errors));
      keep_alive.Pump();
    }
    s = platform::CheckedAdd(s, 1);
  } while (s < size.steps && !state.StopFlag);
  return errors;
}

}  // namespace

namespace {

// x runs over [1, 257) in steps of 1/256, all exact in extended.
long double BurnArgument(std::int32_t argument) {
  return 1.0L + static_cast<long double>(argument % 65536) / 256.0L;
}

}  // namespace

// Neither inlined nor cloned: the workers call this one function, so a fault
// put into it from outside reaches everything they compute.
[[gnu::noipa]] long double FpuBurnValue(std::int32_t argument) {
  const long double x = BurnArgument(argument);
  const long double c = platform::X87Cos(x);
  return bench::NewtonSqrt(x) + c + platform::X87Exp(c);
}

long double FpuBurnReference(std::int32_t argument) {
  const long double x = BurnArgument(argument);
  const long double c = cosl(x);
  return sqrtl(x) + c + expl(c);
}

std::int64_t FpuBurnTest(platform::Screen& screen, const RunState& state, std::int32_t threads,
                         FpuBurnSize size, SecondFpuWork second, const StressSeams& seams,
                         Findings* findings, const std::vector<int>& processors) {
  Findings own;
  Findings& found = findings != nullptr ? *findings : own;
  if (seams.fpu_value == nullptr && second == nullptr) {
    const auto direct = [](std::int32_t a) { return FpuBurnValue(a); };
    return RunFpuBurn(screen, state, threads, size, direct, direct, seams, found, processors);
  }
  const FpuValueFunction value = seams.fpu_value != nullptr ? seams.fpu_value : FpuBurnValue;
  return RunFpuBurn(screen, state, threads, size, value, second != nullptr ? second : value, seams,
                    found, processors);
}

}  // namespace diag
