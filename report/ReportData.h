// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a report holds: each part that ran, as the engine's typed results
// (for the JSON, the metrics and the result file) and, for the text output,
// the texts the window would show.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Findings.h"
#include "HardwareWatch.h"
#include "ResultJson.h"
#include "ResultRecord.h"
#include "RunState.h"

namespace report {

using results::BenchGroup;
using results::Benchmark;
using results::BenchRow;
using results::Line;

// The texts a page shows, for the text output.
struct CpuInfo {
  std::vector<Line> slots;
  // The hints of the slots that have one (features, the two cache sizes).
  std::vector<Line> hints;
};

struct RamInfo {
  std::vector<Line> slots;
  // The hints of the slots in use that have one (figures that do not add up).
  std::vector<Line> hints;
};

// The Ram Info page's figures as values.
struct Memory {
  std::int64_t virtual_total_bytes{};
  std::int64_t virtual_in_use_bytes{};
  std::int64_t page_file_total_bytes{};
  std::int64_t page_file_in_use_bytes{};
  std::int64_t physical_total_bytes{};
  std::int64_t physical_in_use_bytes{};
  std::int32_t physical_load_percent{};
  double clock_hz{};
};

// The CPU Benchmark page's texts after a run: each group's rows (caption,
// slot), the group boxes, the score lines and the status line.
struct BenchmarkPage {
  std::array<std::vector<Line>, 3> rows;
  std::array<std::string, 3> group_texts;  // "ALU Speed: 23937 Mark"
  std::vector<Line> results;               // "ALU Score:" ... "Total Score:"
  std::string status;
};

// The first wrong value a diagnostic row met.
struct FirstWrongValue {
  std::int32_t pass{};  // 1 for the run's first pass
  std::string check;    // the check that met it
  bool iteration{};     // where is an iteration of a compute test, not a byte offset
  std::int64_t where{};
  std::string expected;  // hexadecimal, "0x..."
  std::string found;
  std::string text;  // as the slot's hint gives it
  // Of a row that ran on several threads, the one that met it (1 for the
  // first); 0 for a row on one thread.
  std::int32_t thread{};
  // expected XOR found, as hexadecimal of the values' width, and how many
  // bits it has set; none for a check of speed (a time has no bits).
  std::optional<std::string> differing_bits;
  std::int32_t differing_bit_count{};
  // The logical processor its check ran on, with what the machine tells of
  // its place; none when unknown.
  std::optional<platform::LogicalProcessor> processor;
};

// How fast a diagnostic row computed: the floating-point operations its
// test counted over the run (a fused multiply-add counts two) and their time.
struct OperationRate {
  std::string unit;  // "AVX2 FMA"
  std::int64_t operations{};
  double seconds{};
  double per_second{};
};

// How a diagnostic row ran over the run: on how many threads at once, its
// time, and the processor time the program used meanwhile; busy_share is
// that time over the threads' processors' (1 when each was kept busy).
struct RowLoad {
  std::int32_t threads{};
  double seconds{};
  double processor_seconds{};
  double busy_share{};
  // The logical processors its threads were held on, ascending; empty when
  // none could be held.
  std::vector<int> processors;
};

struct DiagnosticRow {
  int row{};        // 1 .. 8, top to bottom
  std::string key;  // "cache_l1_write"
  std::string caption;
  std::string text;  // the slot's text
  std::int64_t errors_found{};
  std::optional<FirstWrongValue> first_wrong_value;
  // The wrong values by the logical processor their checks ran on (-1:
  // unknown); they add up to errors_found.
  diag::ProcessorCounts errors_by_processor;
  // What the hardware's reports said while the row ran ("" for nothing).
  std::string hardware_reported;
  std::optional<OperationRate> rate;  // the FPU burn's vector chains
  std::optional<RowLoad> load;        // none for a row the run did not reach
  // Its retests by the processor they were held on.
  std::map<int, diag::Retest> retests;
};

struct Diagnostic {
  std::vector<DiagnosticRow> rows;  // the rows that were selected
  std::int32_t threads = 1;         // the threads each row ran on at once
  std::int32_t passes{};
  // The passes that ran to their end.
  std::int32_t complete_passes{};
  // The run's real time, and in whole seconds.
  double seconds{};
  std::int64_t elapsed_seconds{};
  bool stopped = false;  // ended by "Stop it" (Ctrl-C)
  // The duration the run was given, and whether it ended the run.
  std::optional<std::int64_t> duration_seconds;
  bool time_up = false;
  // The seed of the run's random fill, "0x" and 16 hexadecimal digits.
  std::string seed;
  std::int32_t retests_per_processor{};
  // Where each processor sits, for the labels of the findings.
  platform::Topology topology;
  std::string status;  // the diagnostic's status line
  std::int64_t errors_found{};
  diag::HardwareReport hardware;
};

struct ReportData {
  // When the run started.
  std::chrono::system_clock::time_point started{};
  // The record of the run as the engine session makes it: program, version
  // and time, and the parts the run reached (the processor once start-up
  // ran, the benchmark once a RUN did).
  results::ResultRecord record;
  results::RecordParts parts{false, false};
  std::optional<CpuInfo> cpu_info;
  std::optional<RamInfo> ram_info;
  std::optional<Memory> memory;
  std::optional<BenchmarkPage> benchmark_page;
  std::optional<Diagnostic> diagnostic;
  std::optional<std::string> error;  // as the error box shows it
};

}  // namespace report
