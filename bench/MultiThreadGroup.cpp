#include "MultiThreadGroup.h"

#include <memory>
#include <string>
#include <vector>

#include "AppError.h"
#include "Checked.h"
#include "FloatingPoint.h"
#include "Thread.h"

namespace bench {

using platform::Control;

namespace {

// What the workers of one run share: the window, the sums, the tests, and
// whether a sum would have overflowed.
struct MtContext {
  platform::Screen& screen;
  Results& results;
  const MtTests& tests;
  std::atomic<bool> sum_overflowed{false};
};

// The common body of the eight worker classes.
class TMtWorker : public platform::Thread {
 public:
  explicit TMtWorker(MtContext& context) : context_(context) {}

 protected:
  void RunTest(std::size_t test) {
    platform::SetKernelFpuMode();
    platform::ClearFpuExceptions();
    const Row& row = context_.tests[test];
    const std::int32_t mark = Mark(row.constant, row.kernel());  // may throw: worker ends

    // One atomic addition, checked: a sum that would not fit 32 bits is
    // reported to the run instead of wrapping.
    std::atomic<std::int32_t>& sum = context_.results.MtSum[test];
    std::int32_t seen = sum.load(std::memory_order_relaxed);
    std::int32_t next;
    do {
      if (__builtin_add_overflow(seen, mark, &next)) {
        context_.sum_overflowed.store(true);
        return;
      }
    } while (!sum.compare_exchange_weak(seen, next, std::memory_order_relaxed));

    // The window thread shows the sum as it stands when it gets to it; the
    // worker does not wait for that.
    platform::Screen& screen = context_.screen;
    const Control slot = row.slot;
    screen.Post([&screen, &sum, slot] { screen.SetText(slot, std::to_string(sum.load())); });
  }

 private:
  MtContext& context_;
};

// The worker classes, one per test.
#define VELISTRA_WORKER(name, test)                                      \
  class name final : public TMtWorker {                                  \
   public:                                                               \
    explicit name(MtContext& context) : TMtWorker(context) { Start(); } \
                                                                         \
   protected:                                                            \
    void Execute() override { RunTest(test); }                           \
  };
VELISTRA_WORKER(first, 0)
VELISTRA_WORKER(doublle, 1)
VELISTRA_WORKER(trinity, 2)
VELISTRA_WORKER(four, 3)
VELISTRA_WORKER(fives, 4)
VELISTRA_WORKER(sixs, 5)
VELISTRA_WORKER(sevens, 6)
VELISTRA_WORKER(aghts, 7)
#undef VELISTRA_WORKER

std::unique_ptr<TMtWorker> CreateWorker(std::size_t test, MtContext& context) {
  switch (test) {
    case 0: return std::make_unique<first>(context);
    case 1: return std::make_unique<doublle>(context);
    case 2: return std::make_unique<trinity>(context);
    case 3: return std::make_unique<four>(context);
    case 4: return std::make_unique<fives>(context);
    case 5: return std::make_unique<sixs>(context);
    case 6: return std::make_unique<sevens>(context);
    default: return std::make_unique<aghts>(context);
  }
}

// A test's workers; all of them are waited for before any is destroyed, also
// when an error leaves the test early.
class WorkerSet {
 public:
  ~WorkerSet() { WaitForAll(); }
  void Add(std::unique_ptr<TMtWorker> w) { workers_.push_back(std::move(w)); }
  TMtWorker& Last() { return *workers_.back(); }
  void WaitForAll() {
    for (auto& w : workers_) w->WaitFor();
  }

 private:
  std::vector<std::unique_ptr<TMtWorker>> workers_;
};

std::string MtScoreLabel(int workers) { return "MT Score " + std::to_string(workers) + "T:"; }

}  // namespace

void RunMultiThreadGroup(platform::Screen& screen, Results& results, std::uint8_t processors,
                         const MtTests& tests) {
  for (auto& sum : results.MtSum) sum.store(0);
  results.MtScore = 0;
  screen.SetText(Control::Panel42, "");
  screen.Pump();

  MtContext context{screen, results, tests};
  const int n = processors;
  for (std::size_t test = 0; test < tests.size(); ++test) {
    WorkerSet workers;
    for (int k = 1; k <= n; ++k) {
      workers.Add(CreateWorker(test, context));
      workers.Last().SetPriorityNormal();
      screen.SetText(tests[test].slot, std::to_string(k));
      if (test == 0 && k % 2 == 0) screen.SetText(Control::Label54, MtScoreLabel(k));
      screen.Pump();
    }
    if (test == 0 && n % 2 == 1) screen.SetText(Control::Label54, MtScoreLabel(n));
    workers.WaitForAll();
    if (context.sum_overflowed.load()) platform::ThrowIntegerOverflow();
  }

  std::array<std::int32_t, 8> sums{};
  for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = results.MtSum[i].load();
  results.MtScore = GroupScore(sums);
  screen.SetText(Control::GroupBox3, "Multi Thread Speed: " + std::to_string(results.MtScore));
}

}  // namespace bench
