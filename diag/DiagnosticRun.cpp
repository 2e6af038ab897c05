// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiagnosticRun.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "Affinity.h"
#include "Checked.h"
#include "ProcessorTime.h"
#include "Processors.h"
#include "RowThreads.h"

namespace diag {

using platform::Control;

DiagnosticEnvironment::DiagnosticEnvironment() : DiagnosticEnvironment(DiagnosticSizes{}, {}) {}

DiagnosticEnvironment::DiagnosticEnvironment(const DiagnosticSizes& sizes, const StressSeams& seams,
                                             std::function<std::uint8_t()> processor_count) {
  // Every test keeps its own copy of what it needs: an environment is copied
  // about and outlives the place it was made in.
  // The cache rows time their own walks unless the sizes fix their speeds.
  const auto caches_of = [fixed = sizes.caches](const CacheParameters& found) {
    return fixed ? *fixed : found;
  };
  const auto speed = [fixed = sizes.caches.has_value()](std::int32_t given) {
    return fixed ? CacheSpeed(given) : CacheSpeed::Measured();
  };
  l1_write = [=](platform::Screen& s, const RunState& r, const CacheParameters& c, Findings&) {
    const CacheParameters p = caches_of(c);
    L1WriteTest(s, r, p.L1CacheSize, speed(p.L1CacheSpeed), seams);
  };
  l1_read = [=](platform::Screen& s, const RunState& r, const CacheParameters& c, Findings& f) {
    const CacheParameters p = caches_of(c);
    L1ReadTest(s, r, p.L1CacheSize, speed(p.L1CacheSpeed), seams, &f);
  };
  l2_write = [=](platform::Screen& s, const RunState& r, const CacheParameters& c, Findings&) {
    const CacheParameters p = caches_of(c);
    L2WriteTest(s, r, p.L2CacheSize, speed(p.L2CacheSpeed), seams);
  };
  l2_read = [=](platform::Screen& s, const RunState& r, const CacheParameters& c, Findings& f) {
    const CacheParameters p = caches_of(c);
    L2ReadTest(s, r, p.L2CacheSize, speed(p.L2CacheSpeed), seams, &f);
  };
  // The RAM rows run the checks after their steps, on a block of the same
  // size. A block larger than the usual 64 MiB makes a step last seconds: a
  // stop then ends the step in progress.
  const auto ram_size = [steps = sizes.ram_steps](const CacheParameters& c) {
    return RamTestSize{c.RamBlockElements, steps, c.RamBlockElements > kRamBlockElements};
  };
  ram_write = [=](platform::Screen& s, const RunState& r, const CacheParameters& c, Findings& f) {
    RamWriteTest(s, r, ram_size(c), seams);
    RamCheckTest(s, r, RowOf(&DiagnosticTests::ram_write).slot, RamCheck::kAddressesAndRandom,
                 c.RamBlockElements, seams, &f);
  };
  ram_read = [=](platform::Screen& s, const RunState& r, const CacheParameters& c, Findings& f) {
    RamReadTest(s, r, ram_size(c), seams, &f);
    RamCheckTest(s, r, RowOf(&DiagnosticTests::ram_read).slot, RamCheck::kWalkingBits,
                 c.RamBlockElements, seams, &f);
  };
  alu_burn = [=](platform::Screen& s, const RunState& r, const CacheParameters&, Findings& f) {
    AluFermaTest(s, r, sizes.alu, nullptr, seams, &f);
  };
  fpu_burn = [=](platform::Screen& s, const RunState& r, const CacheParameters& c, Findings& f) {
    std::int32_t threads = processor_count ? processor_count() : platform::ProcessorCount();
    FpuBurnSize fpu = sizes.fpu;
    if (c.Threads > 1) {
      threads = c.Threads;
      fpu.most_workers = c.Threads;
    }
    FpuBurnTest(s, r, threads, fpu, nullptr, seams, &f, c.WorkerProcessors);
  };
}

namespace {

// Timer2 runs for exactly as long as the run: also an error that ends the
// run stops the count, so the status line does not go on counting seconds
// for a run that no longer exists.
class ElapsedTimer {
 public:
  explicit ElapsedTimer(const DiagnosticEnvironment& env) : env_(env) { env_.enable_timer2(true); }
  ~ElapsedTimer() { env_.enable_timer2(false); }

 private:
  const DiagnosticEnvironment& env_;
};

// What the row found so far, on its slot's hint; and, once its test has
// returned, on the slot itself.
void ShowRowFindings(platform::Screen& screen, const RunState& state, std::size_t row) {
  // A row without a load in this run never started its test: "Stop it" came
  // before its turn. Its "Ok" is no result, and the hint says so.
  if (!state.Loads[row].has_value()) {
    screen.SetHint(kRowTable[row].slot,
                   "Not tested in this run: it was stopped before this row's turn.");
    return;
  }
  std::string hint = RowHintText(state.ErrorsFound[row], state.FirstWrongValue[row],
                                 state.ErrorsByProcessor[row], &state.Topology);
  if (const std::string hardware = RowHardwareText(state.Hardware, row); !hardware.empty())
    hint += (hint.empty() ? "" : " ") + ("Hardware reported while this row ran: " + hardware + ".");
  screen.SetHint(kRowTable[row].slot, hint);
}

// Whether the row has something to show in red: a wrong value, or a count
// of the hardware's reports that rose while it ran.
bool RowFoundFaults(const RunState& state, std::size_t row) {
  return state.ErrorsFound[row] != 0 || state.Hardware.RowHasFindings(row);
}

// Red once the row has met a wrong value in this run, the usual colour
// before.
void ShowRowColor(platform::Screen& screen, const RunState& state, std::size_t row) {
  screen.SetTextColor(kRowTable[row].slot, RowFoundFaults(state, row)
                                               ? platform::TextColor::kRed
                                               : platform::TextColor::kNormal);
}

// The RAM rows: memory errors the hardware reports while they run are
// theirs.
bool IsMemoryRow(std::size_t row) {
  return kRowTable[row].block == BlockKind::kRam;
}

// A test that returns with the stop flag raised was cut short by "Stop it"
// (the flag changes only at the pumps of the run, and the run lowered it at
// its start), and the slot says so instead of claiming the row was done.
void ShowRowResult(platform::Screen& screen, const RunState& state, std::size_t row) {
  ShowRowColor(screen, state, row);
  screen.SetText(kRowTable[row].slot, RowResultText(state.ErrorsFound[row], state.StopFlag));
  ShowRowFindings(screen, state, row);
}

// The FPU burn starts workers of its own; every other row runs on the
// threads of a full load itself.
bool StartsItsOwnWorkers(std::size_t row) {
  return kRowTable[row].own_workers;
}

// Whether the row's test runs on the calling thread alone.
bool OnOneThread(const CacheParameters& caches, std::size_t row) {
  return caches.Threads <= 1 && !StartsItsOwnWorkers(row);
}

// The row's test, on caches.Threads threads at once under full load, held
// on `processors` in turn; the FPU burn's workers likewise.
void RunRowTest(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                const DiagnosticEnvironment& env, std::size_t row, Findings& findings,
                const std::vector<int>& processors) {
  const DiagnosticEnvironment::Test& test = env.*kRowTable[row].test;
  if (StartsItsOwnWorkers(row)) {
    CacheParameters workers = caches;
    workers.WorkerProcessors = processors;
    test(screen, state, workers, findings);
    return;
  }
  if (OnOneThread(caches, row)) {
    test(screen, state, caches, findings);
    return;
  }
  CacheParameters share = caches;
  share.RamBlockElements = RamBlockPerThread(caches.RamBlockElements, caches.Threads);
  RunOnThreads(
      caches.Threads, processors, screen, state, findings,
      [&test, &share](platform::Screen& s, const RunState& r, Findings& f) {
        test(s, r, share, f);
      },
      [&screen, row] { screen.SetTextColor(kRowTable[row].slot, platform::TextColor::kRed); });
}

// The threads a row's test runs on at once: the full load's, or on one
// thread the FPU burn's up to four workers.
std::int32_t RowThreads(const CacheParameters& caches, std::size_t row) {
  return caches.Threads <= 1 && StartsItsOwnWorkers(row)
             ? std::min<std::int32_t>(platform::ProcessorCount(), 4)
             : std::max(caches.Threads, 1);
}

// The processors `threads` threads held on `processors` in turn use,
// ascending.
std::vector<int> ProcessorsInTurn(const std::vector<int>& processors, std::int32_t threads) {
  std::vector<int> used;
  for (std::size_t t = 0; t < static_cast<std::size_t>(threads) && !processors.empty(); ++t)
    used.push_back(processors[t % processors.size()]);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

// Adds the row's time and the program's processor time over it to the
// row's load, and names the processor a row on one thread was held on.
class RowTimer {
 public:
  RowTimer(std::optional<RowLoad>& load, std::int32_t threads, int processor,
           std::vector<int> processors)
      : load_(load),
        threads_(std::max(threads, 1)),
        processor_(processor),
        processors_(std::move(processors)),
        started_(std::chrono::steady_clock::now()),
        processor_started_(platform::ProcessProcessorNs()) {}
  ~RowTimer() {
    RowLoad& load = load_.has_value() ? *load_ : load_.emplace();
    load.threads = threads_;
    load.processor = processor_ >= 0 ? std::optional<int>(processor_) : std::nullopt;
    std::vector<int> all = load.processors;
    all.insert(all.end(), processors_.begin(), processors_.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    load.processors = std::move(all);
    load.nanoseconds =
        SaturatingAdd(load.nanoseconds, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now() - started_)
                                            .count());
    load.processor_nanoseconds = SaturatingAdd(
        load.processor_nanoseconds,
        std::max<std::int64_t>(platform::ProcessProcessorNs() - processor_started_, 0));
  }
  RowTimer(const RowTimer&) = delete;
  RowTimer& operator=(const RowTimer&) = delete;

 private:
  std::optional<RowLoad>& load_;
  const std::int32_t threads_;
  const int processor_;
  const std::vector<int> processors_;
  const std::chrono::steady_clock::time_point started_;
  const std::int64_t processor_started_;
};

void RunRow(platform::Screen& screen, RunState& state, const CacheParameters& caches,
            const DiagnosticEnvironment& env, HardwareWatch& watch, std::size_t row) {
  // The row's progress texts in the usual colour, or red when an earlier
  // pass of this run found wrong values in it; and red from the first wrong
  // value the test meets, which the next pump shows beside its progress.
  ShowRowColor(screen, state, row);
  Findings findings(kRowTable[row].number, platform::CheckedAdd(state.PassCount, 1),
                    state.ErrorsFound[row], state.FirstWrongValue[row],
                    [&screen, &state, row] { ShowRowColor(screen, state, row); });
  // Readings at the row's start and end bound what the row can be given.
  watch.Read();
  watch.SetRow(row, IsMemoryRow(row));
  findings.KeepRateIn(state.OperationRates[row]);
  findings.KeepProcessorCountsIn(state.ErrorsByProcessor[row]);
  try {
    // A row on one thread is held on one processor for as long as it runs,
    // chosen before its time starts (the choice watches the processors for
    // a moment); it is given back its processors afterwards.
    std::optional<platform::PinnedThread> held;
    std::vector<int> processors;
    if (OnOneThread(caches, row))
      held.emplace(env.placement.row_processor());
    else
      processors = env.placement.thread_processors();
    const std::int32_t threads = RowThreads(caches, row);
    const int held_on = held ? held->processor() : -1;
    const RowTimer timer(state.Loads[row], threads, held_on,
                         held ? (held_on >= 0 ? std::vector<int>{held_on} : std::vector<int>{})
                              : ProcessorsInTurn(processors, threads));
    RunRowTest(screen, state, caches, env, row, findings, processors);
  } catch (...) {
    watch.Read();
    watch.SetRow(std::nullopt, false);
    ShowRowFindings(screen, state, row);
    throw;
  }
  watch.Read();
  watch.SetRow(std::nullopt, false);
  ShowRowResult(screen, state, row);
}

// One retest of a row: its test alone on `processor`, on one thread (the
// FPU burn's workers all held there), with the block one thread of the pass
// had. What it finds is its own: the row's counts stay those of its passes.
// Whether it met a wrong value again; nothing when a stop cut it short.
std::optional<bool> RetestOnce(platform::Screen& screen, RunState& state,
                               const CacheParameters& caches, const DiagnosticEnvironment& env,
                               std::size_t row, int processor) {
  CacheParameters one = caches;
  one.RamBlockElements = RamBlockPerThread(caches.RamBlockElements, std::max(caches.Threads, 1));
  one.Threads = 1;
  one.WorkerProcessors = {processor};
  const platform::PinnedThread held(processor);
  if (held.processor() != processor) return std::nullopt;  // gone offline meanwhile
  std::int64_t count = 0;
  std::optional<WrongValue> first;
  Findings findings(kRowTable[row].number, platform::CheckedAdd(state.PassCount, 1), count, first);
  ProcessorCounts by_processor;
  findings.KeepProcessorCountsIn(by_processor);
  std::optional<OperationRate> rate;
  findings.KeepRateIn(rate);
  (env.*kRowTable[row].test)(screen, state, one, findings);
  if (state.StopFlag) return std::nullopt;
  return count > 0;
}

// After a pass: each row that met wrong values in it runs again
// env.retests times on each processor that met them, alone on it. A stop
// ends the retests; one it cut short is not counted, and a processor it
// left without any keeps an entry of no runs.
void RetestRows(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                const DiagnosticEnvironment& env,
                const std::array<ProcessorCounts, kRowCount>& before_pass) {
  for (std::size_t row = 0; row < kRowCount; ++row) {
    for (const auto& [processor, count] : state.ErrorsByProcessor[row]) {
      const auto earlier = before_pass[row].find(processor);
      if (processor < 0 || count <= (earlier == before_pass[row].end() ? 0 : earlier->second))
        continue;
      // A processor due for retests is named even when a stop leaves it none.
      state.Retests[row].try_emplace(processor);
      for (std::int32_t r = 1; r <= env.retests && !state.StopFlag; ++r) {
        screen.SetText(Control::Label64, "Retest " + std::to_string(r) + " of " +
                                             std::to_string(env.retests) + " on processor " +
                                             std::to_string(processor) + ": " +
                                             std::string(kRowTable[row].caption));
        screen.Pump();
        const std::optional<bool> again = RetestOnce(screen, state, caches, env, row, processor);
        if (!again) break;
        Retest& retest = state.Retests[row][processor];
        retest.runs = platform::CheckedAdd(retest.runs, 1);
        if (*again) retest.reproduced = platform::CheckedAdd(retest.reproduced, 1);
      }
      // The slot's own texts again: the retests wrote their progress there.
      // The pass ran the row to its end, whatever stopped the retests.
      ShowRowColor(screen, state, row);
      screen.SetText(kRowTable[row].slot, RowResultText(state.ErrorsFound[row], false));
      ShowRowFindings(screen, state, row);
    }
  }
}

void RunPass(platform::Screen& screen, RunState& state, const CacheParameters& caches,
             const DiagnosticEnvironment& env, HardwareWatch& watch) {
  const std::array<ProcessorCounts, kRowCount> before_pass = state.ErrorsByProcessor;
  screen.SetVisible(Control::Image2, false);
  screen.SetText(Control::Label64, "CPU is testing now!");
  if (state.PassCount > 0)
    screen.SetText(Control::Label64, std::to_string(state.PassCount) + " times test passed");
  screen.Pump();
  screen.SetText(Control::Button5, "Stop");
  for (std::size_t i = 0; i < kRowTable.size(); ++i) {
    // The box is read when the pass reaches the row.
    if (!screen.IsChecked(kRowTable[i].check_box)) continue;
    // After "Stop it" the rest of the pass runs no test (each would still
    // do its first step, a RAM block or a burn step on every thread); the
    // rows only show that the run was stopped.
    if (state.StopFlag)
      ShowRowResult(screen, state, i);
    else
      RunRow(screen, state, caches, env, watch, i);
  }
  if (!state.StopFlag) state.CompletePasses = platform::CheckedAdd(state.CompletePasses, 1);
  if (env.retests > 0 && !state.StopFlag) RetestRows(screen, state, caches, env, before_pass);
  state.PassCount = platform::CheckedAdd(state.PassCount, 1);
}

// A row that showed wrong values of the last run loses its red text and its
// hint when a new run starts. The new run's counts start from 0, so a row
// this run does not reach (unchecked, or after an error that ends the run)
// would otherwise keep a red count that belongs to no count of this run, and
// a report of the run would show it beside a count of 0. A row that showed
// "done: Ok" keeps it, as an unchecked row keeps its text: it claims nothing
// this run contradicts. A row the run reaches writes its own texts anyway.
void ClearRedRowsOfTheLastRun(platform::Screen& screen, const RunState& state) {
  for (std::size_t row = 0; row < kRowTable.size(); ++row) {
    if (!RowFoundFaults(state, row)) continue;
    const Control slot = kRowTable[row].slot;
    screen.SetTextColor(slot, platform::TextColor::kNormal);
    screen.SetText(slot, "");
    screen.SetHint(slot, "");
  }
}

std::int64_t TotalErrors(const RunState& state) {
  std::int64_t total = 0;
  for (const std::int64_t count : state.ErrorsFound) total = SaturatingAdd(total, count);
  return total;
}

}  // namespace

void StartDiagnostic(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                     const DiagnosticEnvironment& env) {
  ClearRedRowsOfTheLastRun(screen, state);
  state.ElapsedSeconds = 0;
  state.PassCount = 0;
  state.CompletePasses = 0;
  state.StopFlag = false;
  state.Retests = {};
  state.ErrorsFound = {};
  state.FirstWrongValue = {};
  state.ErrorsByProcessor = {};
  state.Hardware = {};
  // The hardware's reports are read at the run's start and end, at each
  // row's, and every few seconds at the pumps the tests make.
  HardwareWatch watch(env.hardware, state.Hardware,
                      [&screen, &state](std::size_t row) { ShowRowColor(screen, state, row); });
  WatchedScreen watched(screen, watch);
  watch.Read();
  state.OperationRates = {};
  state.Loads = {};
  ElapsedTimer timer(env);
  try {
    do {
      RunPass(watched, state, caches, env, watch);
    } while (screen.IsChecked(Control::CheckBox5) && !state.StopFlag);
  } catch (...) {
    watch.Read();
    throw;
  }
  watch.Read();
  // The tests' own counts on the status line are of one test call (or one
  // step); the run ends with the wrong values of all its rows and passes,
  // and what the hardware reported.
  const std::int64_t total = TotalErrors(state);
  const std::string hardware = HardwareFindingText(state.Hardware);
  std::string status = total > 0 ? "Errors found: " + std::to_string(total) : "";
  if (!hardware.empty())
    status += (total > 0 ? "; hardware reported: " : "Hardware reported: ") + hardware;
  if (!status.empty()) screen.SetText(Control::Label64, status);
}

void RequestStop(platform::Screen& screen, RunState& state) {
  if (state.StopFlag) return;
  state.StopFlag = true;
  screen.SetText(Control::Label64, "Test\"s stoped by user");
  screen.Pump();
}

void ShowElapsedTime(platform::Screen& screen, RunState& state) {
  state.ElapsedSeconds = platform::CheckedAdd<std::int64_t>(state.ElapsedSeconds, 1);
  screen.SetText(Control::Label64,
                 "Time elapsed: " + std::to_string(state.ElapsedSeconds) + " sec.");
  screen.Pump();
}

}  // namespace diag
