// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the diagnostic without the window, on the real tests:
//  --pass    one pass with every row, as "Test it" runs it: each row's wall
//            and processor time, the longest stretch without a pump in each
//            row, the peak memory;
//  --stop    each row alone, stopped after --stop-after ms as "Stop it"
//            would (inside a pump): how long the row takes to return, and
//            how far its progress had come (the time of one step);
//  --faults  each fault of the fault table under each row alone, at the real
//            block sizes (cache speeds 100 and --fault-steps RAM, ALU and FPU
//            steps, so that it ends in minutes): which rows catch it, and the
//            slot's text, colour and hint.
// The cache sizes are the start-up probing's unless --l1 / --l2 say
// otherwise. The cache rows time their own walks, as in the program, unless
// --sweep-speeds (the speeds the probing measured on blocks of those sizes)
// or --l1-speed / --l2-speed fix their speeds. The RAM block is 64M unless
// --ram-size says. --rows picks the rows (1 .. 8, e.g. 1-4 or 1,3,5).
// --threads N (or all) runs each row under full load, as velistra-report
// --threads does; --pass then also gives each row's processor time over its
// wall time and threads, and each processor's busy share over the row as
// /proc/stat counts it (other programs' work included).
// Usage: diagnostic_pass [--pass] [--stop] [--faults] [--rows 1-8] [--l1 32K]
//          [--l2 512K] [--sweep-speeds] [--l1-speed N] [--l2-speed N]
//          [--ram-size 64M] [--stop-after MS] [--fault-steps N] [--threads N|all]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Affinity.h"
#include "DiagnosticRun.h"
#include "FaultModels.h"
#include "FloatingPoint.h"
#include "ProbeResults.h"
#include "ProcessorTime.h"
#include "Processors.h"
#include "SizeText.h"
#include "Startup.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Control;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Processor time of the whole process (the FPU burn's workers too), in ms.
double ProcessCpuMs() {
  return static_cast<double>(platform::ProcessProcessorNs()) / 1e6;
}

const char* const kRowNames[] = {"L1 write",  "L1 read",  "L2 write", "L2 read",
                                 "RAM write", "RAM read", "ALU burn", "FPU burn"};

// Checks the rows it is told to, remembers texts, hints and colours, and
// times the pumps: the longest gap between two pumps of the current row,
// and the moment a stop was raised.
class TimingScreen : public platform::Screen {
 public:
  void SetText(Control c, std::string text) override {
    if (c == current_slot && !stop_raised) text_cpu_ms.push_back(ProcessCpuMs());
    texts[c] = std::move(text);
  }
  std::string Text(Control c) const override {
    const auto it = texts.find(c);
    return it == texts.end() ? std::string() : it->second;
  }
  bool IsChecked(Control c) const override {
    for (std::size_t i = 0; i < diag::kRowCount; ++i)
      if (diag::kRowTable[i].check_box == c) return rows[i];
    return false;  // "Repeat checked"
  }
  void SetTextColor(Control c, platform::TextColor color) override { colors[c] = color; }
  void SetHint(Control c, std::string text) override { hints[c] = std::move(text); }
  void SetPicture(Control, const platform::Picture&) override {}
  void SetVisible(Control, bool) override {}
  void Pump() override {
    const auto now = Clock::now();
    longest_gap =
        std::max(longest_gap, std::chrono::duration<double, std::milli>(now - last_pump).count());
    last_pump = now;
    ++pumps;
    if (state != nullptr && !state->StopFlag && stop_after_ms >= 0 &&
        MsSince(row_start) >= stop_after_ms) {
      state->StopFlag = true;
      stopped = now;
      stop_raised = true;
      progress_at_stop = texts[current_slot];
    }
  }
  void Post(std::function<void()>) override {}

  void StartRow() {
    row_start = last_pump = Clock::now();
    longest_gap = 0;
    pumps = 0;
  }

  std::array<bool, diag::kRowCount> rows{};
  std::map<Control, std::string> texts, hints;
  std::map<Control, platform::TextColor> colors;
  Clock::time_point row_start = Clock::now(), last_pump = Clock::now(), stopped;
  Control current_slot = diag::kRowTable[0].slot;
  std::vector<double> text_cpu_ms;  // processor time at each progress text before a stop
  std::string progress_at_stop;
  double longest_gap = 0;
  long pumps = 0;
  diag::RunState* state = nullptr;
  double stop_after_ms = -1;
  bool stop_raised = false;
};

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The time of one row run alone through "Test it"'s frame, the longest gap
// between pumps and the screen afterwards.
struct RowRun {
  double ms;
  double cpu_ms;
  double longest_gap_ms;
  long pumps;
  double stop_latency_ms = -1;
  // Each processor's busy share over the row, by /proc/stat.
  std::map<int, double> processor_busy;
};

RowRun RunRow(std::size_t row, TimingScreen& screen, diag::RunState& state,
              const diag::CacheParameters& caches, const diag::DiagnosticEnvironment& env) {
  screen.rows = {};
  screen.rows[row] = true;
  screen.state = &state;
  screen.stop_raised = false;
  screen.current_slot = diag::kRowTable[row].slot;
  const auto ticks_before = platform::ReadProcStat();
  const double cpu_start = ProcessCpuMs();
  const auto start = Clock::now();
  screen.StartRow();
  diag::StartDiagnostic(screen, state, caches, env);
  RowRun run{MsSince(start), ProcessCpuMs() - cpu_start, screen.longest_gap, screen.pumps, -1, {}};
  const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& [cpu, after] : platform::ReadProcStat()) {
    const auto b = ticks_before.find(cpu);
    if (b == ticks_before.end() || run.ms <= 0) continue;
    run.processor_busy[cpu] =
        static_cast<double>(after.busy - b->second.busy) / (run.ms / 1000 * ticks_per_second);
  }
  // The gap from the last pump to the end of the row counts too.
  run.longest_gap_ms = std::max(run.longest_gap_ms, MsSince(screen.last_pump));
  if (screen.stop_raised) run.stop_latency_ms = MsSince(screen.stopped);
  return run;
}

// A size such as 32K or 64M; anything else ends the program.
std::int64_t ParseBytes(const char* text) {
  const std::optional<std::int64_t> bytes = platform::ParseSize(text);
  if (!bytes) {
    std::fprintf(stderr, "not a size: %s (e.g. 32K, 64M)\n", text);
    std::exit(2);
  }
  return *bytes;
}

// The probing's speed on a block of bytes bytes (a power of two from 2 KB).
std::int32_t SweepSpeed(const sysinfo::ProbeResults& probe, std::int64_t bytes) {
  for (int k = 0; k < sysinfo::kSweepSteps; ++k)
    if (sysinfo::BlockBytes(k) == bytes) return probe.BlockReadSpeeds[static_cast<std::size_t>(k)];
  std::fprintf(stderr, "no block of %lld bytes in the sweep\n", static_cast<long long>(bytes));
  std::exit(2);
}

// "1-4", "1,3,5": rows 1 .. 8.
std::array<bool, diag::kRowCount> ParseRows(const char* text) {
  std::array<bool, diag::kRowCount> rows{};
  const std::string list = text;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string part = list.substr(at, end - at);
    const std::size_t dash = part.find('-');
    const int first = std::atoi(part.c_str());
    const int last = dash == std::string::npos ? first : std::atoi(part.c_str() + dash + 1);
    for (int r = first; r <= last; ++r) {
      if (r < 1 || r > static_cast<int>(diag::kRowCount)) {
        std::fprintf(stderr, "no row %d\n", r);
        std::exit(2);
      }
      rows[static_cast<std::size_t>(r - 1)] = true;
    }
    at = end + 1;
  }
  return rows;
}

class QuietScreen : public TimingScreen {
 public:
  void Pump() override {}
};

}  // namespace

int main(int argc, char** argv) {
  bool pass = false, stop = false, faults = false, sweep_speeds = false;
  std::array<bool, diag::kRowCount> rows = diag::kEveryRow;
  std::int64_t l1 = 0, l2 = 0, l1_speed = 0, l2_speed = 0, ram = diag::kRamBlockElements * 8;
  double stop_after = 1500;
  int fault_steps = 2;
  std::int32_t threads = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto next = [&] {
      if (i + 1 >= argc) std::exit(2);
      return argv[++i];
    };
    if (a == "--pass")
      pass = true;
    else if (a == "--stop")
      stop = true;
    else if (a == "--faults")
      faults = true;
    else if (a == "--l1")
      l1 = ParseBytes(next());
    else if (a == "--l2")
      l2 = ParseBytes(next());
    else if (a == "--sweep-speeds")
      sweep_speeds = true;
    else if (a == "--rows")
      rows = ParseRows(next());
    else if (a == "--l1-speed")
      l1_speed = std::atoll(next());
    else if (a == "--l2-speed")
      l2_speed = std::atoll(next());
    else if (a == "--ram-size")
      ram = ParseBytes(next());
    else if (a == "--stop-after")
      stop_after = std::atof(next());
    else if (a == "--fault-steps")
      fault_steps = std::atoi(next());
    else if (a == "--threads") {
      const std::string n = next();
      threads = n == "all" ? static_cast<std::int32_t>(platform::AllowedProcessors().size())
                           : std::atoi(n.c_str());
      if (threads < 1) return 2;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (!pass && !stop && !faults) pass = true;

  platform::SetKernelFpuMode();
  // The cache parameters as start-up finds them, sizes as asked.
  QuietScreen probe_screen;
  sysinfo::ProbeResults probe;
  sysinfo::StartupEnvironment startup;
  startup.feature_probe = [](platform::Screen&) { return sysinfo::FeatureLine{}; };
  sysinfo::RunStartupProbing(probe_screen, probe, startup);
  std::printf("start-up found L1 %d bytes at %d Mb/s, L2 %d bytes at %d Mb/s\n", probe.L1CacheSize,
              probe.L1CacheSpeed, probe.L2CacheSize, probe.L2CacheSpeed);
  diag::CacheParameters caches{probe.L1CacheSize, probe.L1CacheSpeed, probe.L2CacheSize,
                               probe.L2CacheSpeed, ram / 8};
  if (l1 != 0) {
    caches.L1CacheSize = static_cast<std::int32_t>(l1);
    caches.L1CacheSpeed = SweepSpeed(probe, l1);
  }
  if (l2 != 0) {
    caches.L2CacheSize = static_cast<std::int32_t>(l2);
    caches.L2CacheSpeed = SweepSpeed(probe, l2);
  }
  if (l1_speed != 0) caches.L1CacheSpeed = static_cast<std::int32_t>(l1_speed);
  if (l2_speed != 0) caches.L2CacheSpeed = static_cast<std::int32_t>(l2_speed);
  // Fixed speeds when asked for; else the cache rows time their own walks.
  diag::DiagnosticSizes sizes;
  if (sweep_speeds || l1_speed != 0 || l2_speed != 0) sizes.caches = caches;
  if (sizes.caches)
    std::printf("measuring with L1 %d bytes at %d Mb/s, L2 %d bytes at %d Mb/s (fixed speeds), ",
                caches.L1CacheSize, caches.L1CacheSpeed, caches.L2CacheSize, caches.L2CacheSpeed);
  else
    std::printf("measuring with L1 %d bytes, L2 %d bytes (each row timing its own walk), ",
                caches.L1CacheSize, caches.L2CacheSize);
  caches.Threads = threads;
  std::printf("RAM block %lld MiB, %d processors, %d threads per row\n",
              static_cast<long long>(ram >> 20), int{platform::ProcessorCount()}, threads);
  std::fflush(stdout);

  if (pass) {
    std::printf("\none pass, every row (each row through \"Test it\"):\n");
    const long rss_before = PeakRssKb();
    const diag::DiagnosticEnvironment env(sizes, {});
    double total = 0, total_cpu = 0;
    for (std::size_t row = 0; row < diag::kRowCount; ++row) {
      if (!rows[row]) continue;
      TimingScreen screen;
      diag::RunState state;
      const RowRun run = RunRow(row, screen, state, caches, env);
      total += run.ms;
      total_cpu += run.cpu_ms;
      const diag::RowLoad& load = *state.Loads[row];
      std::printf(
          "  %-9s %9.0f ms wall, %9.0f ms processor (%.1f %% of %d processors), %7ld pumps, "
          "longest without a pump %6.1f ms, %s\n",
          kRowNames[row], run.ms, run.cpu_ms, load.Share() * 100, load.threads, run.pumps,
          run.longest_gap_ms, screen.Text(diag::kRowTable[row].slot).c_str());
      std::printf("            processors busy (/proc/stat):");
      for (const auto& [cpu, busy] : run.processor_busy)
        std::printf(" cpu%d %.1f %%", cpu, busy * 100);
      std::printf("\n");
      std::fflush(stdout);
    }
    std::printf(
        "  whole pass %.1f s wall, %.1f s processor; peak memory %ld KiB (before the pass %ld "
        "KiB)\n",
        total / 1000, total_cpu / 1000, PeakRssKb(), rss_before);
  }

  if (stop) {
    std::printf("\neach row alone, \"Stop it\" at the first pump %.0f ms into the row:\n",
                stop_after);
    const diag::DiagnosticEnvironment env(sizes, {});
    for (std::size_t row = 0; row < diag::kRowCount; ++row) {
      if (!rows[row]) continue;
      TimingScreen screen;
      screen.stop_after_ms = stop_after;
      diag::RunState state;
      const RowRun run = RunRow(row, screen, state, caches, env);
      if (run.stop_latency_ms < 0)
        std::printf("  %-9s ended after %.0f ms, before the stop\n", kRowNames[row], run.ms);
      else {
        std::printf(
            "  %-9s returned %7.1f ms after the stop (row ran %.0f ms, %.0f ms processor; "
            "progress at the stop \"%s\"",
            kRowNames[row], run.stop_latency_ms, run.ms, run.cpu_ms,
            screen.progress_at_stop.c_str());
        // The steps that ran whole: from one progress text to the next.
        // (L1 write shows 0% before step 1.)
        const std::vector<double>& t = screen.text_cpu_ms;
        const std::size_t first = row == 0 ? 1 : 0;
        if (row < 4 && t.size() >= first + 2) {
          const std::size_t steps = t.size() - 1 - first;
          std::printf("; %zu whole steps, %.1f ms processor per step", steps,
                      (t.back() - t[first]) / static_cast<double>(steps));
        }
        std::printf(")\n");
      }
      std::fflush(stdout);
    }
  }

  if (faults) {
    sizes.caches = caches;
    sizes.caches->L1CacheSpeed = 100;
    sizes.caches->L2CacheSpeed = 100;
    sizes.ram_steps = fault_steps;
    sizes.alu.steps = fault_steps;
    sizes.fpu.steps = fault_steps;
    std::printf("\nfaults, each under each row alone (cache speeds 100, %d RAM/ALU/FPU steps):\n",
                fault_steps);
    for (const testing_support::Fault& fault : testing_support::FaultTable()) {
      std::printf("  %s:\n", fault.name);
      for (std::size_t row = 0; row < diag::kRowCount; ++row) {
        if (!rows[row]) continue;
        const diag::DiagnosticEnvironment env(sizes, fault.seams());
        TimingScreen screen;
        diag::RunState state;
        const RowRun run = RunRow(row, screen, state, caches, env);
        const Control slot = diag::kRowTable[row].slot;
        if (state.ErrorsFound[row] == 0) continue;
        std::printf("    %-9s caught it (%.0f ms): \"%s\"%s; hint \"%s\"\n", kRowNames[row], run.ms,
                    screen.Text(slot).c_str(),
                    screen.colors[slot] == platform::TextColor::kRed ? " in red" : "",
                    screen.hints[slot].c_str());
        std::fflush(stdout);
      }
    }
  }
}
