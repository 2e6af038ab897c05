#pragma once
// What a complete benchmark run leaves in a result file: the processor as
// the CPU Info page shows it (name, clock, caches, ...), every row's mark and
// milliseconds, the scores, the total, the checksum, the disturbed rows, the
// program's version and the time. Both front ends write it the same way.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace results {

// The version of the file format. A reader refuses a file of a newer one.
inline constexpr int kFormatVersion = 1;

// A slot as the window shows it: its caption and its text.
struct Line {
  std::string caption;
  std::string value;
  bool operator==(const Line&) const = default;
};

// A value over the runs of a repeated benchmark: median, smallest, largest,
// and the coefficient of variation (standard deviation over mean, in
// percent; 0 for a single run).
struct Spread {
  std::int32_t runs{};
  double median{};
  double min{};
  double max{};
  double cv_percent{};
  bool operator==(const Spread&) const = default;
};

struct BenchRow {
  std::string caption;
  std::string text;              // the slot's text
  std::int32_t mark{};           // the row's mark; the multi-thread rows' sums
  double lost_percent{};         // of its time, to other programs or the host
  double steal_percent{};        // of its time, stolen by the host
  bool disturbed = false;        // lost more than the run allows
  std::int32_t ms{};             // the kernel's time; a multi-thread test's slowest worker
  // The kernel's ms; a multi-thread row's, one per worker that finished.
  std::vector<std::int32_t> elapsed_ms;
  // What the mark stands for, as the slot's hint says it (when asked for).
  std::string explanation;
  std::optional<Spread> spread;  // of the mark, when the run was repeated
  bool operator==(const BenchRow&) const = default;
};

struct BenchGroup {
  std::string name;     // "ALU Speed", ...
  std::string caption;  // the group box's caption after the run ("ALU Speed: N Mark")
  std::vector<BenchRow> rows;
  std::int32_t score{};
  bool operator==(const BenchGroup&) const = default;
};

struct Benchmark {
  std::array<BenchGroup, 3> groups;  // ALU, FPU, multi-thread
  std::vector<Line> results;         // "System results", captions as shown
  std::int32_t total_score{};
  std::string checksum;
  std::string status;  // the status line
  // One line per disturbed row ("FPU Digit Pi: 12.5% of its time lost
  // (stolen by the host: 8.0%)"); empty for a clean run.
  std::vector<std::string> disturbed;
  std::optional<Spread> total_spread;  // of the total, when the run was repeated
  std::int32_t workers{};              // how many workers each multi-thread test started
  bool operator==(const Benchmark&) const = default;
};

// The keys of the three groups in a result file, in run order.
inline constexpr std::array<const char*, 3> kGroupKeys = {"alu", "fpu", "multi_thread"};

struct ResultRecord {
  int format_version = kFormatVersion;
  std::string program;  // "velistra-report" or "velistra"
  std::string version;
  std::string time;  // when the run started, UTC, ISO 8601
  std::vector<Line> cpu_info;
  std::vector<Line> cpu_info_details;
  Benchmark benchmark;
  bool operator==(const ResultRecord&) const = default;
};

// Median, smallest, largest and coefficient of variation of `values`
// (at least one).
Spread SpreadOf(std::vector<double> values);

// The runs of a repeated benchmark as one: the last run as it was shown,
// with each row's and the total's spread over all of them.
Benchmark WithSpread(const std::vector<Benchmark>& runs);

}  // namespace results
