// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultRecord.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "Disturbance.h"

namespace results {

std::int32_t BenchRow::SlowestMs() const {
  std::int32_t slowest = 0;
  for (const std::int32_t ms : elapsed_ms) slowest = std::max(slowest, ms);
  return slowest;
}

// Taking the vector by value lets the sort reorder a copy, so a caller that passes an lvalue keeps
// its run order.
Spread SpreadOf(std::vector<double> values) {
  assert(!values.empty());
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  Spread s;
  s.runs = static_cast<std::int32_t>(n);
  s.min = values.front();
  s.max = values.back();
  // Relies on the sort above: 10, 20, 40 gives 20, while 10, 20, 30, 40 gives (20 + 30) / 2 = 25.
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  double sum = 0;
  for (const double v : values) sum += v;
  const double mean = sum / static_cast<double>(n);
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  // The sample's standard deviation (n - 1): a handful of runs stands for
  // all the runs the machine could make.
  const double deviation = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
  // Marks 90 and 110 have mean 100 and squares 200, so the deviation is about 14.14 and this is
  // 14.14 percent. A mean of 0 would divide by zero, so it yields 0.
  s.cv_percent = mean != 0 ? deviation / std::fabs(mean) * 100.0 : 0.0;
  return s;
}

Benchmark WithSpread(const std::vector<Benchmark>& runs) {
  assert(!runs.empty());
  Benchmark out = runs.back();
  for (std::size_t g = 0; g < out.groups.size(); ++g)
    for (std::size_t i = 0; i < out.groups[g].rows.size(); ++i) {
      std::vector<double> marks;
      // Rows are matched by place, not by key, so every run must hold at least the last run's
      // rows, in the same order.
      for (const Benchmark& run : runs) marks.push_back(run.groups[g].rows[i].mark);
      out.groups[g].rows[i].spread = SpreadOf(std::move(marks));
    }
  std::vector<double> totals;
  for (const Benchmark& run : runs) totals.push_back(run.total_score);
  out.total_spread = SpreadOf(std::move(totals));
  return out;
}

}  // namespace results

namespace results {

const BenchRow* RowWithKey(const BenchGroup& group, std::string_view key) {
  for (const BenchRow& row : group.rows)
    if (row.key == key) return &row;
  // A pointer returned above points into the group's own rows and dangles once they are
  // reallocated or destroyed.
  return nullptr;
}

std::vector<std::string> DisturbedLines(const Benchmark& b) {
  std::vector<std::string> lines;
  for (std::size_t g = 0; g < b.groups.size(); ++g)
    for (const BenchRow& row : b.groups[g].rows) {
      if (!row.disturbed) continue;
      // The group is taken by place, so b.groups must follow the order of kGroupTable; the row
      // goes by key, since older files may lack rows.
      const int at = bench::RowOfKey(bench::kGroupTable[g].group, row.key);
      if (at >= 0)
        lines.push_back(bench::LossLine(at, bench::RowLoss{row.lost_ratio, row.steal_ratio}));
    }
  return lines;
}

std::string ProcessorHeading(const ResultRecord& r) {
  for (const Line& line : r.cpu_info)
    if (line.caption == "CPU Name") return line.value;
  // Without a positive clock the heading is the bare name, with no brackets.
  if (r.processor.clock_hz <= 0) return r.processor.name;
  char mhz[32];
  std::snprintf(mhz, sizeof mhz, "%.3f", r.processor.clock_hz / 1e6);
  return r.processor.name + " [" + mhz + " Mhz]";
}

}  // namespace results
