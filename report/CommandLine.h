// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of velistra-report.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Parts.h"

namespace report {

inline constexpr int kExitOk = 0;
inline constexpr int kExitWrongValues = 1;  // the diagnostic counted wrong values, or the
                                            // hardware reported faults during it
inline constexpr int kExitUsage = 2;
inline constexpr int kExitRunError = 3;  // an error ended a run
// The report could not be written (standard output full, closed or gone);
// it outranks every other status, since the caller has no report to go by.
inline constexpr int kExitWriteError = 4;
// The result of a complete benchmark run could not be saved; the report
// itself was written. Every other status outranks it.
inline constexpr int kExitNotSaved = 5;

inline constexpr const char* kProgramName = "velistra-report";

struct Options {
  bool memory = false;
  bool bench = false;
  bool diag = false;
  bool json = false;
  bool prometheus = false;  // --format prometheus
  bool explain = false;     // each benchmark row's mark explained
  DiagnosticSelection selection;
  bool ram_size_given = false;  // --ram-size was on the command line
  std::string ram_size_text;    // as it was typed
  // --processors all: every processor the program may use, one thread each.
  bool all_processors = false;
  // A complete benchmark run is saved as a result file unless --no-save.
  bool save = true;
  // --bench --repeat N: the benchmark N times, with each row's spread.
  std::int32_t repeat = 1;
  // --compare A [B]: the result files to compare; with one, B is a fresh
  // run.
  std::vector<std::string> compare;
};

// Writes a usage error to `err` as the command line reports it: what is
// wrong, then where to read more. Returns kExitUsage.
int UsageError(std::ostream& err, const std::string& message);

// Writes `text` to `out` and flushes it; false when not every byte was
// taken (the reason, when the system gave one, in `error`).
bool WriteOut(std::ostream& out, const std::string& text, int& error);

// Writes the line that says the report was lost to `err`, with the reason
// `write_errno` when there is one. Returns kExitWriteError.
int ReportNotWritten(std::ostream& err, int write_errno);

// Fills `options`, or answers for the whole program: --help and --version
// write their text to `out` and give kExitOk (kExitWriteError when it
// could not be written, as for any report); a usage error writes one line
// saying what is wrong and one pointing to --help to `err` and gives
// kExitUsage.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options,
                                    std::ostream& out, std::ostream& err);

}  // namespace report
