// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessorTime.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Gets processor time from two sources: the system's CPU-time clocks, for the calling thread and
// the whole process, and per-processor tick counters parsed from a stat text. ReadProcStat loads
// the file and leaves the parsing to ParseProcStat; TicksPerSecond gives the rate that turns those
// ticks into seconds.
std::int64_t ClockNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

std::int64_t ThreadProcessorNs() {
  return ClockNs(CLOCK_THREAD_CPUTIME_ID);
}

std::int64_t ProcessProcessorNs() {
  return ClockNs(CLOCK_PROCESS_CPUTIME_ID);
}

std::map<int, ProcessorTicks> ParseProcStat(std::string_view text) {
  std::map<int, ProcessorTicks> cpus;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The line is consumed before any check, so each continue below moves on to the next one; a
    // last line without a newline empties the text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // "cpu0 user nice system idle iowait irq softirq steal guest guest_nice";
    // the first line ("cpu ") is the sum of all and is skipped.
    if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') continue;
    line.remove_prefix(3);
    int cpu = 0;
    auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), cpu);
    if (ec != std::errc()) continue;
    line.remove_prefix(static_cast<std::size_t>(p - line.data()));
    std::uint64_t field[8] = {};
    int count = 0;
    while (count < 8) {
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      if (line.empty()) break;
      auto [q, err] = std::from_chars(line.data(), line.data() + line.size(), field[count]);
      if (err != std::errc()) break;
      line.remove_prefix(static_cast<std::size_t>(q - line.data()));
      ++count;
    }
    if (count < 7) continue;  // older kernels lack steal; fewer fields is not this file
    ProcessorTicks t;
    // Idle and iowait, fields 3 and 4, stay out: "cpu0 10 1 5 100 2 3 4 6" gives busy 10+1+5+3+4 =
    // 23 and steal 6.
    t.busy = field[0] + field[1] + field[2] + field[5] + field[6];
    t.steal = count >= 8 ? field[7] : 0;
    cpus[cpu] = t;
  }
  return cpus;
}

std::map<int, ProcessorTicks> ReadProcStat(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseProcStat(text.str());
}

long TicksPerSecond() {
  // Asked of the system once, at the first call; a failed answer is not positive and reads as 100.
  static const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 ? ticks : 100;
}

}  // namespace platform
