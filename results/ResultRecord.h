// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a complete benchmark run leaves in a result file, as values: the
// processor (name, clock in hertz, cache sizes in bytes and where they came
// from, speeds in bytes per second), every row's mark, milliseconds and
// disturbance, the scores, the total, the result code, the program's version
// and the time. Both front ends make it from the engine's results in the
// same way (RunRecord.h); the captions travel beside the values for readers
// who want them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Topology.h"

namespace results {

// The version of the file format. A reader refuses a file of a newer one;
// version 1 files (captions as keys, texts as values) are still read, and so
// are version 2 files, whose rows also give their slowest time as "ms".
inline constexpr int kFormatVersion = 3;

// A text of the window with its key and caption: a hint of the CPU Info
// page, or (in version 1 files) a slot as it was shown.
struct Line {
  std::string key;  // "features"; in version 1 files the caption itself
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
  std::string key;         // "fibonachi_digits"
  std::string caption;     // "Fibonachi digits"
  std::int32_t mark{};     // the row's mark; the multi-thread rows' sums
  double lost_ratio{};     // share of its time lost to other programs or the host
  double steal_ratio{};    // share of its time stolen by the host
  bool disturbed = false;  // lost more than the run allows
  // The kernel's ms; a multi-thread row's, one per worker that finished.
  std::vector<std::int32_t> elapsed_ms;
  // The first error that ended one of the row's workers; "" when none did.
  std::string worker_error;
  // What the mark stands for, as the slot's hint says it (when asked for).
  std::string explanation;
  std::optional<Spread> spread;  // of the mark, when the run was repeated
  // The logical processor a single-thread row was held on, and its kind of
  // core: platform::CoreTypeKey's "performance" or "efficiency", or "" when unknown. -1 and ""
  // for a multi-thread row (its workers run on many), a row held on none,
  // and a row of a file written before they were kept.
  int processor = -1;
  std::string core_type;
  bool operator==(const BenchRow&) const = default;

  // The row's time as one figure: the kernel's, a multi-thread row's
  // slowest worker's; 0 when no kernel of the row ended normally.
  std::int32_t SlowestMs() const;
};

struct BenchGroup {
  std::string key;      // "alu", "fpu", "multi_thread"
  std::string caption;  // "ALU Speed", ...
  std::int32_t score{};
  // In run order. A result file written before a row was added lacks that
  // row: find a row by its key, not by its place.
  std::vector<BenchRow> rows;
  bool operator==(const BenchGroup&) const = default;
};

// The row of `group` with `key`, or none when the result lacks it.
const BenchRow* RowWithKey(const BenchGroup& group, std::string_view key);

struct Benchmark {
  std::array<BenchGroup, 3> groups;  // ALU, FPU, multi-thread
  std::int32_t total_score{};
  std::string result_code;             // letters only
  std::int32_t workers{};              // how many workers each multi-thread test started
  std::optional<Spread> total_spread;  // of the total, when the run was repeated
  bool operator==(const Benchmark&) const = default;
};

// Where a cache size came from: "measured" (the read speed's drop),
// "confirmed" (the processor's own size, where a drop agreed),
// "described" (the processor's own size alone), "none".
struct Cache {
  std::int64_t bytes{};
  std::string source;
  std::int64_t read_bytes_per_second{};
  bool operator==(const Cache&) const = default;
};

// The CPU Info page's figures as values; 0 and "" where nothing was found.
struct Processor {
  std::string name;                   // the processor name string
  std::string family_id;              // "x86 Family 6 Model 158 Stepping 10"
  std::string vendor;                 // "GenuineIntel"
  std::vector<std::string> features;  // the instruction sets that executed
  std::uint32_t logical_processors{};
  double clock_hz{};  // the time-stamp counter's rate
  std::optional<double> loaded_clock_hz;
  Cache l1;
  Cache l2;
  std::string cache_description_source;  // where the processor's own sizes came from
  std::int64_t memory_read_bytes_per_second{};
  // The block the memory read speed was taken on; 0 when not measured, and
  // in files from before it was kept (whose figure is of a 16 MB block).
  std::int64_t memory_read_block_bytes{};
  std::int64_t memory_write_bytes_per_second{};
  // Each logical processor the program could use; empty in files from
  // before it was kept.
  std::vector<platform::LogicalProcessor> topology;
  bool operator==(const Processor&) const = default;
};

struct ResultRecord {
  int format_version = kFormatVersion;
  std::string program;  // "velistra-report" or "velistra"
  std::string version;
  std::string time;  // when the run started, UTC, ISO 8601
  // The machine it ran on (its host name); "" when not known, as in files
  // written before records named it.
  std::string host;
  Processor processor;
  // Version 1 files: the CPU Info page's slots as they were shown (their
  // figures are texts); empty in version 2 records.
  std::vector<Line> cpu_info;
  // The hints of the CPU Info page (features, caches, clock).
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

// The rows that lost too much of their time, each as a line: "FPU Digit
// Pi: 12.5% of its time lost (stolen by the host: 8.0%)".
std::vector<std::string> DisturbedLines(const Benchmark& b);

// How the processor is named in headings: "Name [2446.164 Mhz]" (a version
// 1 file's CPU Name slot as it was shown).
std::string ProcessorHeading(const ResultRecord& r);

}  // namespace results
