#pragma once
// What a report holds: each part that ran, read back from the text screen
// and the engine's state once the part is over. The text and the JSON output
// are both written from it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ResultRecord.h"

namespace report {

// The slots, rows and groups of a benchmark run are those a result file
// holds.
using results::Line;
using results::BenchRow;
using results::BenchGroup;
using results::Benchmark;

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

// The first wrong value a diagnostic row met.
struct FirstWrongValue {
  std::int32_t pass{};  // 1 for the run's first pass
  std::string check;    // the check that met it
  bool iteration{};     // where is an iteration of a compute test, not a byte offset
  std::int64_t where{};
  std::string expected;  // hexadecimal, "0x..."
  std::string found;
  std::string text;  // as the slot's hint gives it
};

struct DiagnosticRow {
  int row{};  // 1 .. 8, top to bottom
  std::string caption;
  std::string text;  // the slot's text
  std::int64_t errors_found{};
  std::optional<FirstWrongValue> first_wrong_value;
};

struct Diagnostic {
  std::vector<DiagnosticRow> rows;  // the rows that were selected
  std::int32_t passes{};
  bool stopped = false;  // ended by "Stop it" (Ctrl-C)
  std::string status;    // the diagnostic's status line
  std::int64_t errors_found{};
};

struct ReportData {
  std::string version;
  std::string time;  // when the run started, UTC, ISO 8601
  std::optional<CpuInfo> cpu_info;
  std::optional<RamInfo> ram_info;
  std::optional<Benchmark> benchmark;
  std::optional<Diagnostic> diagnostic;
  std::optional<std::string> error;  // as the error box shows it
};

}  // namespace report
