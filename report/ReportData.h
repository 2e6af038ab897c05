#pragma once
// What a report holds: each part that ran, read back from the text screen
// and the engine's state once the part is over. The text and the JSON output
// are both written from it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

// A slot as the window shows it: its caption and its text.
struct Line {
  std::string caption;
  std::string value;
  bool operator==(const Line&) const = default;
};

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

struct BenchRow {
  std::string caption;
  std::string text;     // the slot's text
  std::int32_t mark{};  // the row's mark; the multi-thread rows' sums
  double lost_percent{};   // of its time, to other programs or the host
  double steal_percent{};  // of its time, stolen by the host
  bool disturbed = false;  // lost more than the run allows
};

struct BenchGroup {
  std::string name;     // "ALU Speed", ...
  std::string caption;  // the group box's caption after the run ("ALU Speed: N Mark")
  std::vector<BenchRow> rows;
  std::int32_t score{};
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
