// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "Affinity.h"
#include "Checked.h"
#include "FinishedThreads.h"
#include "FloatingPoint.h"
#include "KeepAlive.h"
#include "Thread.h"

namespace diag {

namespace {

// What the calling thread tells the others and they tell it.
struct Shared {
  // Ends every thread's test at its next pump: "Stop it", or a failure.
  std::atomic<bool> stop{false};
  // Threads whose first round still runs; at 0 the row is over, which ends
  // the rounds the threads run beyond their first.
  std::atomic<int> first_rounds{0};
  bool RowOver() const { return first_rounds.load() <= 0; }
  std::atomic<bool> met_wrong{false};
  std::atomic<bool> failed{false};
  FinishedThreads finished;
};

// The screen of a thread other than the calling one: it shows nothing, and
// its pumps are where the thread's copy of the stop flag follows the run's
// (and, in a round beyond the thread's first, the end of the row).
class SilentScreen final : public platform::NullScreen {
 public:
  SilentScreen(RunState& state, const Shared& shared) : state_(state), shared_(shared) {}
  void SetExtraRound(bool extra) { extra_round_ = extra; }
  void Pump() override {
    if (shared_.stop.load(std::memory_order_relaxed) || (extra_round_ && shared_.RowOver()))
      state_.StopFlag = true;
  }

 private:
  RunState& state_;
  const Shared& shared_;
  bool extra_round_ = false;
};

// Ends the calling thread's test at a pump once another thread has failed:
// that thread's error is the one raised.
struct OtherThreadFailed {};

// The calling thread's screen: everything goes to the real one, and each
// pump passes a raised stop flag on, shows another thread's first wrong
// value and ends the test when another thread failed.
class LeadScreen final : public platform::ForwardingScreen {
 public:
  LeadScreen(platform::Screen& inner, const RunState& state, Shared& shared,
             const std::function<void()>& show_red)
      : ForwardingScreen(inner), state_(state), shared_(shared), show_red_(show_red) {}
  void Pump() override {
    if (!shown_red_ && shared_.met_wrong.load(std::memory_order_relaxed)) {
      shown_red_ = true;
      if (show_red_) show_red_();
    }
    ForwardingScreen::Pump();
    PassStopOn();
    if (shared_.failed.load(std::memory_order_relaxed)) throw OtherThreadFailed{};
  }

  void PassStopOn() {
    if (state_.StopFlag) shared_.stop.store(true, std::memory_order_relaxed);
  }

 private:
  const RunState& state_;
  Shared& shared_;
  const std::function<void()>& show_red_;
  bool shown_red_ = false;
};

// The calling thread's screen in a round beyond its first: the texts of
// that round are not shown (the row's first round has shown its own), and
// its pumps are the calling thread's, after which the round's copy of the
// stop flag follows the run's and the end of the row.
class ExtraRoundScreen final : public platform::NullScreen {
 public:
  ExtraRoundScreen(LeadScreen& lead, const RunState& state, RunState& round, const Shared& shared)
      : lead_(lead), state_(state), round_(round), shared_(shared) {}
  bool IsChecked(platform::Control c) const override { return lead_.IsChecked(c); }
  void Pump() override {
    lead_.Pump();
    if (state_.StopFlag || shared_.stop.load(std::memory_order_relaxed) || shared_.RowOver())
      round_.StopFlag = true;
  }
  void Post(std::function<void()> request) override { lead_.Post(std::move(request)); }

 private:
  LeadScreen& lead_;
  const RunState& state_;
  RunState& round_;
  const Shared& shared_;
};

// One thread other than the calling one.
class RowThread final : public platform::Thread {
 public:
  RowThread(const RunState& state, int row, std::int32_t pass, std::int32_t number, int processor,
            const ThreadTest& test, Shared& shared)
      : state_(state), test_(test), shared_(shared), processor_(processor) {
    findings_.emplace(row, pass, count_, first_,
                      [&shared] { shared.met_wrong.store(true, std::memory_order_relaxed); });
    findings_->SetThread(number);
    Start();
  }
  ~RowThread() override { WaitFor(); }

  // Read after WaitFor(); an error that ended the thread is its Failure().
  std::int64_t count() const { return count_; }
  const std::optional<WrongValue>& first() const { return first_; }
  const ProcessorCounts& errors_by_processor() const { return findings_->errors_by_processor(); }

 protected:
  void Execute() override {
    // An error ends the other threads' share of the row at their next pump.
    const FinishedThreads::Arrival arrival(shared_.finished, [this] {
      shared_.failed.store(true, std::memory_order_relaxed);
      shared_.stop.store(true, std::memory_order_relaxed);
    });
    const platform::PinnedThread pinned(processor_);
    platform::SetKernelFpuMode();
    SilentScreen screen(state_, shared_);
    // A thread started just before a stop that has reached the threads by
    // now begins its test with the flag raised, and the test ends at its
    // first look at it.
    screen.Pump();
    // The first round is the row's whole test, as on one thread. A thread
    // done before the calling one runs further rounds meanwhile, ended at
    // their next pump once the row is over, so no processor waits idle.
    for (bool first = true;; first = false) {
      screen.SetExtraRound(!first);
      test_(screen, state_, *findings_);
      if (first) --shared_.first_rounds;
      if (state_.StopFlag || shared_.stop.load() || shared_.RowOver()) break;
    }
  }

 private:
  RunState state_;
  const ThreadTest& test_;
  Shared& shared_;
  const int processor_;
  std::int64_t count_ = 0;
  std::optional<WrongValue> first_;
  std::optional<Findings> findings_;
};

}  // namespace

void RunOnThreads(std::int32_t threads, const std::vector<int>& processors,
                  platform::Screen& screen, RunState& state, Findings& findings,
                  const ThreadTest& test, const std::function<void()>& show_red) {
  if (threads <= 1) {
    test(screen, state, findings);
    return;
  }
  const auto processor = [&processors](std::int32_t k) {
    return processors.empty() ? -1 : processors[static_cast<std::size_t>(k) % processors.size()];
  };
  Shared shared;
  // The calling thread's first round, and one for each thread it starts.
  shared.first_rounds = 1;
  LeadScreen lead(screen, state, shared, show_red);
  const platform::PinnedThread pinned(processor(0));
  std::vector<std::unique_ptr<RowThread>> others;
  std::exception_ptr error;
  findings.SetThread(1);
  try {
    // Starting many threads takes a while: a pump after each start looks
    // for a stop, and once one came no further thread is started and the
    // calling thread runs no test of its own; the threads already started
    // see it at their next pump.
    for (std::int32_t k = 1; k < threads && !state.StopFlag; ++k) {
      ++shared.first_rounds;
      others.push_back(std::make_unique<RowThread>(state, findings.row(), findings.pass(), k + 1,
                                                   processor(k), test, shared));
      lead.Pump();
    }
    if (!state.StopFlag) {
      test(lead, state, findings);
      --shared.first_rounds;
    }
    // Done before another thread: further rounds, shown nowhere, until
    // every thread has finished its first.
    RunState round = state;
    ExtraRoundScreen quiet(lead, state, round, shared);
    while (!shared.RowOver() && !state.StopFlag && !shared.stop.load()) {
      round.StopFlag = false;
      test(quiet, round, findings);
    }
  } catch (const OtherThreadFailed&) {
    shared.stop.store(true, std::memory_order_relaxed);
  } catch (...) {
    error = std::current_exception();
    shared.stop.store(true, std::memory_order_relaxed);
  }
  // The others end their share of the row; a stop raised meanwhile
  // reaches them at the next pump.
  const MsClock tick_clock;
  KeepAlive keep_alive(lead, tick_clock);
  const int count = static_cast<int>(others.size());
  // Once a thread failed the calling thread pumps no more: the others end
  // at their own next pump.
  bool pumping = !error && !shared.failed.load();
  while (!shared.finished.WaitFor(count,
                                  pumping ? keep_alive.MsUntilDue() : KeepAlive::kKeepAliveMs)) {
    if (!pumping) continue;
    try {
      keep_alive.PumpIfDue();
    } catch (const OtherThreadFailed&) {
      pumping = false;
    } catch (...) {
      error = std::current_exception();
      shared.stop.store(true, std::memory_order_relaxed);
      pumping = false;
    }
  }
  for (const auto& other : others) {
    other->WaitFor();
    findings.Add(other->count(), other->first(), other->errors_by_processor());
    if (!error && other->Failure()) error = other->Failure();
  }
  findings.SetThread(0);
  // A wrong value met after the last pump still turns the row red.
  if (shared.met_wrong.load() && show_red) show_red();
  if (error) std::rethrow_exception(error);
}

std::int64_t RamBlockPerThread(std::int64_t elements, std::int32_t threads) {
  const std::int64_t share = elements / std::max<std::int32_t>(threads, 1);
  return std::max<std::int64_t>(share - share % 16, 16);
}

}  // namespace diag
