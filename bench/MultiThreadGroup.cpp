// SPDX-License-Identifier: GPL-3.0-or-later
#include "MultiThreadGroup.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Affinity.h"
#include "AppError.h"
#include "Checked.h"
#include "FloatingPoint.h"
#include "Thread.h"

namespace bench {

using platform::Control;

// What the workers of one run share: the window, the sums, the tests, the
// processors they are spread over, and whether a sum would have overflowed.
struct MtContext {
  platform::Screen& screen;
  Results& results;
  const MtTests& tests;
  const MachineSampler& sample;
  std::vector<int> processors;  // worker k runs on processors[k % size]
  std::atomic<bool> sum_overflowed{false};
  std::mutex losses{};  // guards results.Losses and ElapsedMs while workers report
};

void TMtWorker::Execute() {
  // Each worker on a processor of its own, so that workers never share one
  // while another stands idle.
  const std::vector<int>& cpus = context_.processors;
  const platform::PinnedThread pinned(
      cpus.empty() ? -1 : cpus[static_cast<std::size_t>(index_) % cpus.size()]);
  platform::SetKernelFpuMode();
  platform::ClearFpuExceptions();
  const Row& row = context_.tests[test_];
  const std::size_t timed = static_cast<std::size_t>(kMtFirstRow) + test_;
  const MachineSample before = context_.sample(pinned.processor());
  const std::int32_t elapsed = row.kernel();
  const RowLoss loss = LossBetween(before, context_.sample(pinned.processor()));
  {
    // The test's loss is its worst worker's.
    const std::lock_guard lock(context_.losses);
    RowLoss& worst = context_.results.Losses[timed];
    worst.lost = std::max(worst.lost, loss.lost);
    worst.steal = std::max(worst.steal, loss.steal);
  }
  const std::int32_t mark = Mark(row.constant, elapsed);  // may throw: worker ends
  {
    const std::lock_guard lock(context_.losses);
    context_.results.ElapsedMs[timed].push_back(elapsed);
  }

  // One atomic addition, checked: a sum that would not fit 32 bits is
  // reported to the run instead of wrapping.
  std::atomic<std::int32_t>& sum = context_.results.MtSum[timed];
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

namespace {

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
  // The first error that ended one of the workers, in start order; "".
  std::string FirstFailure() const {
    for (const auto& w : workers_)
      if (const std::optional<std::string> text = w->FailureText()) return *text;
    return {};
  }

 private:
  std::vector<std::unique_ptr<TMtWorker>> workers_;
};

std::string MtScoreLabel(int workers) {
  return "MT Score " + std::to_string(workers) + "T:";
}

}  // namespace

void RunMultiThreadGroup(platform::Screen& screen, Results& results, std::uint8_t processors,
                         const MtTests& tests, const MachineSampler& sample,
                         const Placement& placement) {
  CheckGroupRows(Group::kMultiThread, tests);
  for (std::size_t t = 0; t < tests.size(); ++t) results.MtSum[kMtFirstRow + t].store(0);
  results.MtScore = 0;
  screen.SetText(RowAt(kMtFirstRow).slot, "");
  screen.Pump();

  for (std::size_t t = 0; t < tests.size(); ++t) {
    results.Losses[kMtFirstRow + t] = RowLoss{};
    results.ElapsedMs[kMtFirstRow + t].clear();
    results.WorkerErrors[kMtFirstRow + t].clear();
  }
  results.MtWorkers = processors;
  MtContext context{screen, results, tests, sample, placement.worker_processors(), {}, {}};
  const int n = processors;
  for (std::size_t test = 0; test < tests.size(); ++test) {
    // The test's workers are of the class its row names.
    const WorkerClass& worker = RowAt(kMtFirstRow + static_cast<int>(test)).worker;
    WorkerSet workers;
    for (int k = 1; k <= n; ++k) {
      workers.Add(worker.start(context, test, k - 1));
      workers.Last().SetPriorityNormal();
      screen.SetText(tests[test].slot, std::to_string(k));
      if (test == 0 && k % 2 == 0) screen.SetText(Control::Label54, MtScoreLabel(k));
      screen.Pump();
    }
    if (test == 0 && n % 2 == 1) screen.SetText(Control::Label54, MtScoreLabel(n));
    workers.WaitForAll();
    results.WorkerErrors[kMtFirstRow + test] = workers.FirstFailure();
    if (context.sum_overflowed.load()) platform::ThrowIntegerOverflow();
  }

  results.MtScore = GroupScore(results.GroupMarks(Group::kMultiThread));
  screen.SetText(GroupAt(Group::kMultiThread).group_box,
                 SpeedCaption(Group::kMultiThread, results.MtScore));
}

}  // namespace bench
