// SPDX-License-Identifier: GPL-3.0-or-later
// How repeatable the measurements are on this machine, and why not.
//
//   repeatability bench N     N whole `velistra-report --bench --json` runs in
//                             separate processes, a control loop interleaved
//                             with them; per row and for the total: median,
//                             min, max and coefficient of variation, and the
//                             control's CV over the same time window.
//   repeatability startup N   N start-ups (`velistra-report --json`): the L1
//                             and L2 shown with their source, Mem read, the
//                             clock and its error against the counter's rate,
//                             the clock under load, and the start-up time.
//   repeatability scaling R   each multi-thread kernel alone, as two threads of
//                             this process and as two processes at once, R
//                             times each: two-worker efficiency (the sum of
//                             the two marks over twice the mark alone).
//
// The report is the one built beside this program unless VELISTRA_REPORT
// names another. A neighbour for the "busy" figures is started by hand (for
// instance `stress-ng --cpu 1`).

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Affinity.h"
#include "Clock.h"
#include "FloatingPoint.h"
#include "MultiThreadGroup.h"
#include "RowRunner.h"

extern char** environ;

namespace {

using Json = nlohmann::json;

std::string ReportBinary(const char* self) {
  if (const char* env = std::getenv("VELISTRA_REPORT")) return env;
  std::string dir = self;
  dir = dir.substr(0, dir.rfind('/') + 1);
  return dir + "../report/velistra-report";
}

// Runs the report with `args` and returns its standard output and the wall
// time in seconds.
std::pair<std::string, double> RunReport(const std::string& binary,
                                         const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) std::exit(3);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", binary.c_str());
    std::exit(3);
  }
  close(out[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return {text, wall};
}

struct Stats {
  double median, min, max, cv;
};

Stats StatsOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  double mean = 0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(n);
  double var = 0;
  for (double x : v) var += (x - mean) * (x - mean);
  var = n > 1 ? var / static_cast<double>(n - 1) : 0;
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back(), mean != 0 ? std::sqrt(var) / mean * 100 : 0};
}

// The controls, timed like a row (tick clock, whole ms) on one processor.
// The chain of dependent integer steps waits on each step's latency, which
// a busy neighbour on the same physical core hardly changes; the first ALU
// kernel run in this process is bound by how many instructions the core
// issues, which such a neighbour (another tenant on the host's sibling
// hyperthread) takes away. Between them they tell the host's noise apart
// from ours.
std::int32_t ThroughputControlMs() {
  const platform::PinnedThread pinned;
  return bench::AluRows()[0].kernel();
}

std::int32_t ControlLoopMs() {
  const platform::PinnedThread pinned;
  std::uint64_t x = 1;
  const std::uint32_t start = platform::TickClock();
  for (std::int64_t i = 0; i < 150'000'000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    asm volatile("" : "+r"(x));
  }
  return platform::ElapsedMs(start, platform::TickClock());
}

int Bench(const std::string& binary, int runs) {
  std::map<std::string, std::vector<double>> rows;  // "ALU Fibonachi digits" -> marks
  std::vector<std::string> order;
  std::vector<double> totals, control, throughput;
  std::vector<int> disturbed_runs;
  auto control_round = [&] {
    for (int i = 0; i < 3; ++i) control.push_back(ControlLoopMs());
    throughput.push_back(ThroughputControlMs());
  };
  control_round();
  for (int run = 1; run <= runs; ++run) {
    const auto [out, wall] = RunReport(binary, {"--bench", "--json"});
    control_round();
    Json doc;
    try {
      doc = Json::parse(out);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "run %d: no JSON (%s)\n", run, e.what());
      return 3;
    }
    const Json& b = doc["benchmark"];
    for (const char* group : {"alu", "fpu", "multi_thread"}) {
      for (const Json& row : b[group]["rows"]) {
        const std::string name = std::string(group) + " " + row["caption"].get<std::string>();
        if (!rows.count(name)) order.push_back(name);
        rows[name].push_back(row["mark"].get<double>());
      }
    }
    totals.push_back(b["total_score"].get<double>());
    bool disturbed = false;
    for (const char* group : {"alu", "fpu", "multi_thread"})
      for (const Json& row : b[group]["rows"])
        disturbed = disturbed || row["disturbed"].get<bool>();
    std::printf("run %d: total %d, %.1f s%s\n", run, b["total_score"].get<int>(), wall,
                disturbed ? ", marked disturbed" : "");
    if (disturbed) disturbed_runs.push_back(run);
    std::fflush(stdout);
  }
  const Stats c = StatsOf(control);
  std::printf("\n%-36s %9s %9s %9s %7s\n", "row (marks)", "median", "min", "max", "CV %");
  double worst = 0;
  for (const std::string& name : order) {
    const Stats s = StatsOf(rows[name]);
    worst = std::max(worst, s.cv);
    std::printf("%-36s %9.0f %9.0f %9.0f %7.2f\n", name.c_str(), s.median, s.min, s.max, s.cv);
  }
  const Stats t = StatsOf(totals);
  std::printf("%-36s %9.0f %9.0f %9.0f %7.2f\n", "total", t.median, t.min, t.max, t.cv);
  std::printf("%-36s %9.0f %9.0f %9.0f %7.2f  (ms, %zu loops)\n", "control", c.median, c.min, c.max,
              c.cv, control.size());
  const Stats tc = StatsOf(throughput);
  std::printf("%-36s %9.0f %9.0f %9.0f %7.2f  (ms, %zu runs in this process)\n",
              "control: Fibonachi digits kernel", tc.median, tc.min, tc.max, tc.cv,
              throughput.size());
  std::printf(
      "\nworst row CV %.2f %% = %.1f x the control's; total CV %.2f %%; runs marked "
      "disturbed: %zu of %d\n",
      worst, c.cv > 0 ? worst / c.cv : 0.0, t.cv, disturbed_runs.size(), runs);

  // Two-worker efficiency: each multi-thread row's sum against twice the
  // single-thread mark of the same kernel, medians of the runs.
  std::printf("\ntwo-worker efficiency (MT sum / 2 x single mark, medians):\n");
  for (int row = bench::kMtFirstRow; row < bench::kTimedRows; ++row) {
    const bench::RowDescription& d = bench::RowAt(row);
    const std::string caption(d.caption);
    const std::string mt = std::string(bench::GroupOf(row).key) + " " + caption;
    const std::string single = std::string(bench::GroupOf(d.single_row).key) + " " + caption;
    if (!rows.count(mt) || !rows.count(single)) continue;
    std::printf("  %-32s %.3f\n", caption.c_str(),
                StatsOf(rows[mt]).median / (2 * StatsOf(rows[single]).median));
  }
  return 0;
}

double TscMhzFromKernel() {
  // The kernel's own figure, when its log is readable: "tsc: Detected N MHz".
  FILE* p = popen("dmesg 2>/dev/null | grep -o 'tsc: Detected [0-9.]* MHz' | head -n 1", "r");
  if (p == nullptr) return 0;
  char line[128] = {};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  double mhz = 0;
  if (got) std::sscanf(line, "tsc: Detected %lf", &mhz);
  return mhz;
}

int Startup(const std::string& binary, int runs) {
  const double tsc = TscMhzFromKernel();
  std::printf("counter's rate from the kernel: %.3f MHz\n", tsc);
  std::printf("%3s %-11s %-26s %-11s %-26s %11s %10s %8s %9s %7s\n", "#", "L1", "L1 source", "L2",
              "L2 source", "Mem read", "clock", "error %", "loaded", "time s");
  std::vector<double> times;
  for (int run = 1; run <= runs; ++run) {
    const auto [out, wall] = RunReport(binary, {"--json"});
    Json doc = Json::parse(out);
    const Json& p = doc["processor"];
    const double mhz = p["clock_hz"].get<double>() / 1e6;
    const double loaded = p.value("loaded_clock_hz", 0.0) / 1e6;
    const auto kbyte = [&](const char* key) {
      return std::to_string(p[key].get<std::int64_t>() / 1024) + " Kbyte";
    };
    std::printf(
        "%3d %-11s %-26s %-11s %-26s %6lld Mb/s %10.3f %8.4f %9.1f %7.2f\n", run,
        kbyte("l1_bytes").c_str(), p["l1_source"].get<std::string>().c_str(),
        kbyte("l2_bytes").c_str(), p["l2_source"].get<std::string>().c_str(),
        static_cast<long long>(p["memory_read_bytes_per_second"].get<std::int64_t>() / 1048576),
        mhz, tsc > 0 ? (mhz - tsc) / tsc * 100 : 0.0, loaded, wall);
    std::fflush(stdout);
    times.push_back(wall);
  }
  const Stats t = StatsOf(times);
  std::printf("start-up time: median %.2f s, min %.2f s, max %.2f s\n", t.median, t.min, t.max);
  return 0;
}

// One kernel on one processor; its mark.
std::int32_t MarkOn(const bench::Row& test, int cpu) {
  const platform::PinnedThread pinned(cpu);
  platform::SetKernelFpuMode();
  return test.constant / std::max<std::int32_t>(1, test.kernel());
}

int Scaling(int repeats) {
  const std::vector<int> cpus = platform::AllowedProcessors();
  if (cpus.size() < 2) {
    std::fprintf(stderr, "needs two processors\n");
    return 2;
  }
  std::printf("%-22s %10s %12s %12s %10s %10s\n", "kernel", "alone", "2 threads", "2 processes",
              "eff. thr", "eff. proc");
  const bench::MtTests& tests = bench::DefaultMtTests();
  for (std::size_t t = 0; t < tests.size(); ++t) {
    std::vector<double> alone, threads, processes;
    for (int r = 0; r < repeats; ++r) {
      alone.push_back(MarkOn(tests[t], cpus[0]));

      std::atomic<std::int32_t> other{0};
      std::atomic<int> ready{0};
      std::int32_t mine = 0;
      std::thread second([&] {
        ++ready;
        while (ready.load() < 2) {
        }
        other = MarkOn(tests[t], cpus[1]);
      });
      ++ready;
      while (ready.load() < 2) {
      }
      mine = MarkOn(tests[t], cpus[0]);
      second.join();
      threads.push_back(mine + other.load());

      int go[2], back[2];
      if (pipe(go) != 0 || pipe(back) != 0) return 3;
      const pid_t child = fork();
      if (child == 0) {
        char c;
        if (read(go[0], &c, 1) != 1) _exit(1);
        const std::int32_t mark = MarkOn(tests[t], cpus[1]);
        if (write(back[1], &mark, sizeof mark) != sizeof mark) _exit(1);
        _exit(0);
      }
      if (write(go[1], "x", 1) != 1) return 3;
      mine = MarkOn(tests[t], cpus[0]);
      std::int32_t theirs = 0;
      if (read(back[0], &theirs, sizeof theirs) != sizeof theirs) return 3;
      waitpid(child, nullptr, 0);
      for (int fd : {go[0], go[1], back[0], back[1]}) close(fd);
      processes.push_back(mine + theirs);
    }
    const double a = StatsOf(alone).median;
    const double th = StatsOf(threads).median;
    const double pr = StatsOf(processes).median;
    std::printf("%-22s %10.0f %12.0f %12.0f %10.3f %10.3f\n",
                std::string(bench::RowAt(bench::kMtFirstRow + static_cast<int>(t)).caption).c_str(),
                a, th, pr, th / (2 * a), pr / (2 * a));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: repeatability bench N | startup N | scaling R\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int n = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string binary = ReportBinary(argv[0]);
  if (mode == "bench") return Bench(binary, n);
  if (mode == "startup") return Startup(binary, n);
  if (mode == "scaling") return Scaling(n);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
