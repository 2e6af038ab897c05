#include "ResultRecord.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace results {

Spread SpreadOf(std::vector<double> values) {
  assert(!values.empty());
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  Spread s;
  s.runs = static_cast<std::int32_t>(n);
  s.min = values.front();
  s.max = values.back();
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  double sum = 0;
  for (const double v : values) sum += v;
  const double mean = sum / static_cast<double>(n);
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  // The sample's standard deviation (n - 1): a handful of runs stands for
  // all the runs the machine could make.
  const double deviation = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
  s.cv_percent = mean != 0 ? deviation / std::fabs(mean) * 100.0 : 0.0;
  return s;
}

Benchmark WithSpread(const std::vector<Benchmark>& runs) {
  assert(!runs.empty());
  Benchmark out = runs.back();
  for (std::size_t g = 0; g < out.groups.size(); ++g)
    for (std::size_t i = 0; i < out.groups[g].rows.size(); ++i) {
      std::vector<double> marks;
      for (const Benchmark& run : runs) marks.push_back(run.groups[g].rows[i].mark);
      out.groups[g].rows[i].spread = SpreadOf(std::move(marks));
    }
  std::vector<double> totals;
  for (const Benchmark& run : runs) totals.push_back(run.total_score);
  out.total_spread = SpreadOf(std::move(totals));
  return out;
}

}  // namespace results
