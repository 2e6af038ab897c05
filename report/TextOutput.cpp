// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextOutput.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "Disturbance.h"
#include "Findings.h"
#include "HardwareOutput.h"
#include "PrintableText.h"

namespace report {

namespace {

// A slot's line; a text of several lines (a hint) goes on indented further.
void WriteLine(std::ostream& out, const std::string& caption, const std::string& text) {
  std::string line = "  " + CaptionAndText(caption, text);
  std::string_view rest = line;
  for (std::size_t cut; (cut = rest.find('\n')) != std::string_view::npos;) {
    out << rest.substr(0, cut) << "\n    ";
    rest.remove_prefix(cut + 1);
  }
  out << rest << '\n';
}

void WriteLines(std::ostream& out, const std::vector<Line>& lines) {
  for (const Line& l : lines) WriteLine(out, l.caption, l.value);
}

void WriteCpuInfo(std::ostream& out, const CpuInfo& info) {
  out << "\nCPU Info\n";
  WriteLines(out, info.slots);
  if (info.hints.empty()) return;
  out << "\nCPU Info details\n";
  WriteLines(out, info.hints);
}

void WriteRamInfo(std::ostream& out, const RamInfo& info) {
  out << "\nRam Info\n";
  WriteLines(out, info.slots);
  if (info.hints.empty()) return;
  out << "\nRam Info details\n";
  WriteLines(out, info.hints);
}

std::string SpreadText(const results::Spread& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%.0f, %.0f, %.0f, %.1f%%", s.median, s.min, s.max,
                s.cv_percent);
  return text;
}

// --repeat: each row's marks over the runs.
void WriteSpread(std::ostream& out, const Benchmark& b) {
  out << "\nSpread over " << b.total_spread->runs
      << " runs (median, min, max, coefficient of variation)\n";
  for (std::size_t g = 0; g < b.groups.size(); ++g)
    for (std::size_t i = 0; i < b.groups[g].rows.size(); ++i)
      if (const std::optional<results::Spread>& spread = b.groups[g].rows[i].spread)
        out << "  " << bench::TimedRowName(bench::GroupRow(g, i)) << ": " << SpreadText(*spread)
            << '\n';
  out << "  Total Score: " << SpreadText(*b.total_spread) << '\n';
}

// A section of one line per row whose text `field` is not empty, or
// nothing when every row's is.
void WriteRowTexts(std::ostream& out, const Benchmark& b, const char* title,
                   std::string BenchRow::*field) {
  bool any = false;
  for (const BenchGroup& group : b.groups)
    for (const BenchRow& row : group.rows) any = any || !(row.*field).empty();
  if (!any) return;
  out << '\n' << title << '\n';
  for (const BenchGroup& group : b.groups)
    for (const BenchRow& row : group.rows)
      if (!(row.*field).empty()) WriteLine(out, group.caption + " " + row.caption, row.*field);
}

void WriteBenchmark(std::ostream& out, const BenchmarkPage& page, const Benchmark& b) {
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    out << '\n' << b.groups[g].caption << '\n';
    WriteLines(out, page.rows[g]);
  }
  out << "\nSystem results\n";
  for (const std::string& text : page.group_texts) out << "  " << text << '\n';
  WriteLines(out, page.results);
  // The status line's text starts with its own two blanks.
  out << page.status << '\n';
  if (b.total_spread) WriteSpread(out, b);
  // Each row's explanation (--explain), as its slot's hint gives it, and
  // the first error that ended a worker of a row where one did.
  WriteRowTexts(out, b, "What the marks stand for", &BenchRow::explanation);
  WriteRowTexts(out, b, "Workers that ended with an error", &BenchRow::worker_error);
  const std::vector<std::string> disturbed = results::DisturbedLines(b);
  if (disturbed.empty()) return;
  out << "\nDisturbed: " << disturbed.size() << " of " << bench::kTimedRows
      << " rows lost more than 5% of their time to other programs or the host\n";
  for (const std::string& line : disturbed) out << "  " << line << '\n';
}

// "floating-point rate: 43.2 GFLOP/s (AVX2 FMA, ...)", in tenths whatever
// the locale.
std::string RateText(const OperationRate& rate) {
  const auto tenths = static_cast<std::int64_t>(std::llround(rate.per_second / 1e8));
  const auto ms = static_cast<std::int64_t>(std::llround(rate.seconds * 1e3));
  return "floating-point rate: " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
         " GFLOP/s (" + rate.unit + ", " + std::to_string(rate.operations) + " operations in " +
         std::to_string(ms) + " ms; a fused multiply-add counts 2)";
}

// "time: 12.3 s on 2 threads, processors busy 98 %", in tenths whatever
// the locale.
std::string LoadText(const RowLoad& load) {
  const auto tenths = static_cast<std::int64_t>(std::llround(load.seconds * 10));
  const auto percent = static_cast<std::int64_t>(std::llround(load.busy_share * 100));
  return "time: " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s on " +
         std::to_string(load.threads) + (load.threads == 1 ? " thread" : " threads") +
         ", processors busy " + std::to_string(percent) + " %";
}

// "reproduced on processor 7 in 3 of 3 retests", "not reproduced on
// processor 7 (0 of 3)"; none ran: "not retested on processor 7 (...)".
std::string RetestText(int processor, const diag::Retest& retest) {
  const std::string where = "processor " + std::to_string(processor);
  if (retest.runs == 0) return "not retested on " + where + " (the run was stopped first)";
  const std::string of = std::to_string(retest.reproduced) + " of " + std::to_string(retest.runs);
  if (retest.reproduced == 0) return "not reproduced on " + where + " (" + of + ")";
  return "reproduced on " + where + " in " + of + (retest.runs == 1 ? " retest" : " retests");
}

// "12.3" in tenths whatever the locale.
std::string Tenths(double value) {
  const auto tenths = static_cast<std::int64_t>(std::llround(value * 10));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

void WriteDiagnostic(std::ostream& out, const Diagnostic& d) {
  out << "\nStability diagnostic\n";
  for (const DiagnosticRow& row : d.rows) {
    WriteLine(out, row.caption,
              row.text + " (errors found: " + std::to_string(row.errors_found) + ")");
    if (row.first_wrong_value)
      out << "    first wrong value: " << row.first_wrong_value->text << '\n';
    if (!row.errors_by_processor.empty())
      out << "    wrong values by processor: " << diag::ProcessorCountsText(row.errors_by_processor)
          << '\n';
    for (const auto& [processor, retest] : row.retests)
      out << "    retest: " << RetestText(processor, retest) << '\n';
    if (!row.hardware_reported.empty())
      out << "    hardware reported: " << row.hardware_reported << '\n';
    if (row.rate) out << "    " << RateText(*row.rate) << '\n';
    // A row the run never reached (after a stop or an error) has no load.
    if (row.load)
      out << "    " << LoadText(*row.load) << '\n';
    else
      out << "    not tested in this run\n";
  }
  out << "  Threads per row: " << d.threads << '\n'
      << "  Passes: " << d.passes << " (complete: " << d.complete_passes << ")\n"
      << "  Run time: " << Tenths(d.seconds) << " s";
  if (d.duration_seconds)
    out << " of " << *d.duration_seconds << " s given"
        << (d.time_up ? ", ended when the time was up" : "");
  out << '\n'
      << "  Seed of the random fill: " << d.seed << '\n'
      << "  Stopped by user: " << (d.stopped ? "yes" : "no") << '\n'
      << "  Status line: " << d.status << '\n'
      << "  Errors found: " << d.errors_found << '\n';
  WriteHardwareReports(out, d.hardware);
}

}  // namespace

std::string CaptionAndText(const std::string& caption, const std::string& text) {
  if (!caption.empty() && caption.back() == ':') return caption + " " + text;
  return caption + ": " + text;
}

void WriteText(const ReportData& data, std::ostream& out) {
  std::ostringstream text;
  text << "Velistra Multi Core " << data.record.version << " report, " << data.record.time << '\n';
  if (data.cpu_info) WriteCpuInfo(text, *data.cpu_info);
  if (data.ram_info) WriteRamInfo(text, *data.ram_info);
  if (data.parts.benchmark && data.benchmark_page)
    WriteBenchmark(text, *data.benchmark_page, data.record.benchmark);
  if (data.diagnostic) WriteDiagnostic(text, *data.diagnostic);
  // Whatever the texts hold (a processor name from a file, say), only the
  // line breaks of the report itself reach the terminal as controls.
  out << platform::PrintableText(text.str(), true);
}

}  // namespace report
