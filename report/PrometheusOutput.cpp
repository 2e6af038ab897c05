// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrometheusOutput.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "PrintableText.h"
#include "RowTable.h"

namespace report {

namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

// Backslashes and line breaks escaped, and in a label value the double
// quote too, as the format asks.
std::string Escaped(std::string_view text, bool quotes) {
  // One pass over the text, so a backslash added as an escape is never escaped again. With quotes
  // set, a"b becomes a\"b; without it the quote stays as it is.
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '"' && quotes)
      out += "\\\"";
    else
      out += c;
  }
  return out;
}

// The metrics in the order they were first given a sample; each metric's
// samples stay together under its HELP and TYPE lines, as the format asks.
class Metrics {
 public:
  void Add(const std::string& name, const std::string& help, Labels labels, double value) {
    // The size is read before the push below, so a new name is mapped to the very position its
    // family is about to take.
    auto [it, inserted] = index_.try_emplace(name, families_.size());
    // Help text counts only with a name's first sample; later calls under that name add a sample
    // and their help is ignored.
    if (inserted) families_.push_back({name, help, {}});
    families_[it->second].samples.push_back({std::move(labels), value});
  }
  void Add(const std::string& name, const std::string& help, double value) {
    Add(name, help, {}, value);
  }

  // A sample without labels is written as name and value with no braces; with labels it reads like
  // velistra_report_error{run="info"} 0.
  std::string Text() const {
    std::string text;
    for (const Family& f : families_) {
      text += "# HELP " + f.name + " " + Escaped(f.help, false) + "\n";
      text += "# TYPE " + f.name + " gauge\n";
      for (const Sample& s : f.samples) {
        text += f.name;
        if (!s.labels.empty()) {
          text += '{';
          for (std::size_t i = 0; i < s.labels.size(); ++i) {
            if (i > 0) text += ',';
            text += s.labels[i].first + "=\"" + EscapedLabelValue(s.labels[i].second) + '"';
          }
          text += '}';
        }
        text += ' ' + Number(s.value) + '\n';
      }
    }
    return text;
  }

 private:
  struct Sample {
    Labels labels;
    double value;
  };
  struct Family {
    std::string name;
    std::string help;
    std::vector<Sample> samples;
  };

  // The shortest text that reads back as the same double, whatever the
  // locale's decimal separator.
  static std::string Number(double v) {
    // The format spells these values NaN, +Inf and -Inf, while std::to_chars would write nan and
    // inf.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    // The shortest form of a double needs far fewer than 64 characters, so the conversion cannot
    // run out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    // std::to_chars writes no terminating null, so the string is cut at the pointer it returns.
    return std::string(buffer, result.ptr);
  }

  // Families are only ever appended, so the positions kept in index_ stay valid while the vector
  // grows; pointers to its elements would not.
  std::vector<Family> families_;
  std::map<std::string, std::size_t> index_;
};

void AddProcessor(Metrics& m, const results::Processor& p, const std::string& run) {
  // Labels carry only what stays the same from run to run on one machine,
  // so each machine keeps one series.
  std::string features;
  // Joins the features with a comma and a blank, none before the first; a processor without
  // features gets an empty label value.
  for (const std::string& f : p.features) features += (features.empty() ? "" : ", ") + f;
  m.Add("velistra_cpu_info", "The processor as its record names it; the value is always 1.",
        {{"run", run},
         {"name", p.name},
         {"family", p.family_id},
         {"vendor", p.vendor},
         {"features", features},
         {"logical_processors", std::to_string(p.logical_processors)}},
        1);
  // A speed of 0 gives no sample at all, so a figure that was not obtained does not appear as a
  // measured zero. The caches and transfer speeds below follow the same rule.
  if (p.clock_hz > 0)
    m.Add("velistra_cpu_core_speed_hertz", "Core Speed: the time-stamp counter's rate.",
          {{"run", run}}, std::round(p.clock_hz));
  if (p.loaded_clock_hz)
    m.Add("velistra_cpu_loaded_clock_hertz", "The core's own clock under load.", {{"run", run}},
          std::round(*p.loaded_clock_hz));
  // Pairs each cache with its level label, so L1 and L2 become two samples of one metric; a level
  // with 0 bytes is left out.
  for (const auto& [cache, level] : {std::pair{&p.l1, "L1"}, std::pair{&p.l2, "L2"}})
    if (cache->bytes > 0)
      m.Add("velistra_cpu_cache_bytes", "Core Cache: the size of the cache level, in bytes.",
            {{"run", run}, {"level", level}}, static_cast<double>(cache->bytes));
  // The slot names are label values and so part of each series' identity; changing one starts a
  // new series.
  const std::pair<const char*, std::int64_t> speeds[] = {
      {"L1 Speed", p.l1.read_bytes_per_second},
      {"L2 Speed", p.l2.read_bytes_per_second},
      {"Mem read", p.memory_read_bytes_per_second},
      {"Mem write", p.memory_write_bytes_per_second}};
  for (const auto& [slot, speed] : speeds)
    if (speed > 0)
      m.Add("velistra_cpu_transfer_speed_bytes_per_second",
            "Read and write speeds of the CPU Info page, in bytes per second.",
            {{"run", run}, {"slot", slot}}, static_cast<double>(speed));
}

void AddMemory(Metrics& m, const Memory& memory, const std::string& run) {
  // All six figures are written, zeros included, unlike the processor's speeds: nothing in use is
  // a valid reading here.
  const std::pair<const char*, std::int64_t> figures[] = {
      {"Virtual memory", memory.virtual_total_bytes},
      {"Virtual mem. in use", memory.virtual_in_use_bytes},
      {"Size of pagefile", memory.page_file_total_bytes},
      {"Pagefile in use", memory.page_file_in_use_bytes},
      {"Physical memory", memory.physical_total_bytes},
      {"Physical mem. in use", memory.physical_in_use_bytes}};
  for (const auto& [figure, bytes] : figures)
    m.Add("velistra_ram_bytes", "The Ram Info page's figures, in bytes.",
          {{"run", run}, {"figure", figure}}, static_cast<double>(bytes));
  m.Add("velistra_ram_physical_load_percent",
        "Physical memory load: the share of physical memory in use, in percent.", {{"run", run}},
        memory.physical_load_percent);
  // The clock can be missing while the other figures are there, so it alone depends on being above
  // 0.
  if (memory.clock_hz > 0)
    m.Add("velistra_ram_core_realtime_clock_hertz", "Core realtime clock of the Ram Info page.",
          {{"run", run}}, std::round(memory.clock_hz));
}

// A benchmark row's labels: its group's key and its own (a multi-thread row
// has the key of the row whose kernel it runs, so the group tells them apart).
Labels RowLabels(std::size_t group, std::size_t row) {
  // The group is checked before it indexes kGroupTable, and the row against that group's own
  // count. Outside these bounds both labels are empty strings instead of a read past the tables.
  const bool known =
      group < bench::kGroupTable.size() &&
      row < static_cast<std::size_t>(bench::GroupRowCount(bench::kGroupTable[group].group));
  return {{"group", known ? std::string(bench::kGroupTable[group].key) : ""},
          {"row", known ? std::string(bench::RowAt(bench::GroupRow(group, row)).key) : ""}};
}

// "the mean of its eight marks" while the groups have one count of rows
// (in words up to twelve), "the mean of its rows' marks" once they differ.
std::string GroupScoreHelp() {
  // The index is the count itself, so "no" stands at 0 and "twelve" at 12; a count of 13 or more
  // is written in digits.
  constexpr std::array<std::string_view, 13> kWords = {"no",   "one",    "two",   "three", "four",
                                                       "five", "six",    "seven", "eight", "nine",
                                                       "ten",  "eleven", "twelve"};
  const int count = bench::GroupRowCount(bench::kGroupTable[0].group);
  bool one_count = true;
  // One group with another count turns the flag off for good. Counts of 8, 8 and 8 give "its eight
  // marks", while 8, 8 and 4 give "its rows' marks".
  for (const bench::GroupDescription& g : bench::kGroupTable)
    one_count = one_count && bench::GroupRowCount(g.group) == count;
  std::string marks = "its rows' marks";
  if (one_count)
    marks = "its " +
            (static_cast<std::size_t>(count) < kWords.size()
                 ? std::string(kWords[static_cast<std::size_t>(count)])
                 : std::to_string(count)) +
            " marks";
  return "A group's score: the mean of " + marks + ".";
}

void AddBenchmark(Metrics& m, const Benchmark& b, double started) {
  // The rows are labelled by key; their captions are here once.
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    // The position in the report's group is also the row's position in the row table's group,
    // since RowLabels looks up the key by these two indexes. Both must keep the same order.
    for (std::size_t i = 0; i < b.groups[g].rows.size(); ++i) {
      Labels labels = RowLabels(g, i);
      // The caption is added to this metric only. The mark and time series are identified by keys
      // alone, so a reworded caption does not break them.
      labels.emplace_back("caption", b.groups[g].rows[i].caption);
      m.Add("velistra_benchmark_row_info",
            "A benchmark row's caption on the page, by its group and key; the value is always 1.",
            std::move(labels), 1);
    }
  }
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    for (std::size_t i = 0; i < b.groups[g].rows.size(); ++i)
      m.Add("velistra_benchmark_mark",
            "A benchmark row's mark (the row's constant divided by its ms); for a "
            "multi-thread row the sum of its workers' marks.",
            RowLabels(g, i), b.groups[g].rows[i].mark);
  }
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    for (std::size_t i = 0; i < b.groups[g].rows.size(); ++i) {
      const BenchRow& row = b.groups[g].rows[i];
      // A row without measured times gives no sample here, though its mark and lost ratio are
      // still written.
      for (std::size_t w = 0; w < row.elapsed_ms.size(); ++w) {
        Labels labels = RowLabels(g, i);
        // Index 2 is the multi-thread group, whose rows can hold several times. Without this label
        // they would be one series given more than once. Numbers start at 1 and follow the order
        // of the list.
        if (g == 2) labels.emplace_back("worker", std::to_string(w + 1));
        // The times are kept in milliseconds and written in seconds, so 1500 becomes 1.5.
        m.Add("velistra_benchmark_kernel_seconds",
              "How long a benchmark row's kernel took (its mark divides milliseconds); one "
              "sample per worker that finished for a multi-thread row.",
              std::move(labels), row.elapsed_ms[w] / 1000.0);
      }
    }
  }
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    for (std::size_t i = 0; i < b.groups[g].rows.size(); ++i) {
      // The two ratios are not added; the larger one counts, so 0.02 and 0.06 give 0.06.
      const BenchRow& row = b.groups[g].rows[i];
      m.Add("velistra_benchmark_lost_ratio",
            "Share of a row's time lost to other programs or the host.", RowLabels(g, i),
            std::max(row.lost_ratio, row.steal_ratio));
    }
  }
  // The flag is taken from the row as it stands and not worked out again from the ratio written
  // above.
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    for (std::size_t i = 0; i < b.groups[g].rows.size(); ++i)
      m.Add("velistra_benchmark_disturbed",
            "1 when a row lost more than 5% of its time to other programs or the host.",
            RowLabels(g, i), b.groups[g].rows[i].disturbed ? 1 : 0);
  }
  for (std::size_t g = 0; g < b.groups.size(); ++g)
    m.Add("velistra_benchmark_score", GroupScoreHelp(), {{"group", b.groups[g].key}},
          b.groups[g].score);
  // The value arrives already computed and only the help text repeats the formula, so a change of
  // weights must be made here too. By that formula ALU 100, FPU 200 and MULTI 300 give 125*0.35 +
  // 195 = 238.75.
  m.Add("velistra_benchmark_total_score",
        "The total score, (ALU*0.75 + FPU*0.25)*0.35 + MULTI*0.65.", b.total_score);
  m.Add("velistra_benchmark_workers", "Workers each multi-thread test ran at once.", b.workers);
  m.Add("velistra_benchmark_last_run_timestamp_seconds",
        "When the benchmark's run started, Unix time.", started);
  // The count in the help text follows kTimedRows, so it stays right when rows are added to the
  // table.
  m.Add("velistra_benchmark_disturbed_rows",
        "How many of the " + std::to_string(bench::kTimedRows) +
            " rows lost more than 5% of their time.",
        static_cast<double>(results::DisturbedLines(b).size()));
}

// A processor's labels: its number ("unknown" when the check's processor
// was not known), and its core and package where the machine tells them.
Labels ProcessorLabels(const std::string& row, int processor, const platform::Topology& topology) {
  // Negative numbers stand for an unknown processor and are never looked up. The result is also
  // null for a number the topology does not list.
  const platform::LogicalProcessor* where = processor >= 0 ? topology.Find(processor) : nullptr;
  // A core or package the machine does not tell becomes an empty value, which Prometheus treats
  // like a label that is not there.
  const auto id = [](const std::optional<int>& v) { return v ? std::to_string(*v) : ""; };
  // Processor 5 on core 2 of package 0 gives "5", "2" and "0"; processor -1 gives "unknown" and
  // two empty values.
  return {{"row", row},
          {"processor", processor >= 0 ? std::to_string(processor) : "unknown"},
          {"core", where != nullptr ? id(where->core) : ""},
          {"package", where != nullptr ? id(where->package) : ""}};
}

// The metric's name of a kind of the hardware's counts.
const char* CounterKindKey(platform::CounterKind kind) {
  // There is no default case, so a compiler can warn when a new kind is added without a name. The
  // return after the switch covers values outside the enumeration.
  switch (kind) {
    case platform::CounterKind::kCorrectedMemory:
      return "corrected_memory";
    case platform::CounterKind::kUncorrectedMemory:
      return "uncorrected_memory";
    case platform::CounterKind::kMachineCheck:
      return "machine_check";
    case platform::CounterKind::kCoreThrottle:
      return "core_throttle";
    case platform::CounterKind::kPackageThrottle:
      return "package_throttle";
  }
  return "unknown";
}

void AddDiagnostic(Metrics& m, const Diagnostic& d, double started) {
  // The rows are labelled by key; their numbers and captions are here once.
  for (const DiagnosticRow& row : d.rows)
    m.Add("velistra_diagnostic_row_info",
          "A diagnostic row's number (1 on top) and caption on the page, by its key; the value "
          "is always 1.",
          {{"row", row.key}, {"number", std::to_string(row.row)}, {"caption", row.caption}}, 1);
  // This is the row's whole count; the metric after it splits the count by processor.
  for (const DiagnosticRow& row : d.rows)
    m.Add("velistra_diagnostic_errors_found", "Wrong values a diagnostic row met.",
          {{"row", row.key}}, static_cast<double>(row.errors_found));
  // One sample per row and processor that ran it, 0 included, so that "no
  // wrong values" and "not tested there" differ.
  for (const DiagnosticRow& row : d.rows) {
    // A map keeps one entry per processor, so none is written twice for a row, and puts the
    // samples in order of processor number.
    std::map<int, std::int64_t> counts;
    if (row.load)
      for (const int p : row.load->processors) counts[p] = 0;
    // Must come after the zeros, which would otherwise wipe out the counts. A row that ran on
    // processors 0, 1 and 2 and met 4 wrong values on 1 gives 0, 4 and 0.
    for (const auto& [p, count] : row.errors_by_processor) counts[p] = count;
    for (const auto& [p, count] : counts)
      m.Add("velistra_diagnostic_wrong_values",
            "Wrong values a diagnostic row met on a logical processor; 0 for each processor the "
            "row ran on without meeting one.",
            ProcessorLabels(row.key, p, d.topology), static_cast<double>(count));
  }
  // Only processors with an entry in retests give a sample, so a missing series means no retest
  // there. The next metric walks the same entries, so each runs count has its reproduced count
  // under equal labels.
  for (const DiagnosticRow& row : d.rows)
    for (const auto& [p, retest] : row.retests)
      m.Add("velistra_diagnostic_retests",
            "Retests of a row alone on a processor that met wrong values in a pass.",
            ProcessorLabels(row.key, p, d.topology), retest.runs);
  for (const DiagnosticRow& row : d.rows)
    for (const auto& [p, retest] : row.retests)
      m.Add("velistra_diagnostic_retest_reproduced",
            "Retests of a row on a processor that met wrong values again.",
            ProcessorLabels(row.key, p, d.topology), retest.reproduced);
  for (const DiagnosticRow& row : d.rows) {
    // A row without a recorded load gives neither time nor busy share, rather than zeros that
    // would look measured.
    if (!row.load) continue;
    // Used by two metrics, so it is copied into each call and must not be moved into the first.
    const Labels labels = {{"row", row.key}};
    m.Add("velistra_diagnostic_row_seconds", "How long a diagnostic row ran, over its passes.",
          labels, row.load->seconds);
    m.Add("velistra_diagnostic_row_busy_ratio",
          "The program's processor time over a row, per processor its threads had.", labels,
          row.load->busy_share);
  }
  // The counts the machine keeps per processor (machine checks, core
  // throttling) per processor, the others per controller or package.
  for (const diag::WatchedCounter& c : d.hardware.counters)
    m.Add("velistra_diagnostic_hardware_events",
          "How far a count of the hardware's own reports rose while the diagnostic ran, by kind "
          "and where the machine counts it.",
          {{"kind", CounterKindKey(c.kind)}, {"where", c.where}}, static_cast<double>(c.rise));
  m.Add("velistra_diagnostic_threads", "Threads each diagnostic row ran on at once.", d.threads);
  // The sum comes from CollectDiagnostic, which adds up the selected rows and stops at the type's
  // limit instead of wrapping.
  m.Add("velistra_diagnostic_errors_found_all_rows", "Wrong values the diagnostic met in all.",
        static_cast<double>(d.errors_found));
  m.Add("velistra_diagnostic_passes", "Diagnostic passes made.", d.passes);
  m.Add("velistra_diagnostic_complete_passes",
        "Diagnostic passes that ran to their end (a stop or the end of the time cut none short).",
        d.complete_passes);
  m.Add("velistra_diagnostic_seconds", "How long the diagnostic ran.", d.seconds);
  m.Add("velistra_diagnostic_last_run_timestamp_seconds",
        "When the diagnostic's run started, Unix time.", started);
  // The seed is a label and not the value because a sample is a double, which holds whole numbers
  // exactly only up to 2^53, while a seed has 64 bits.
  m.Add("velistra_diagnostic_seed_info",
        "The seed of the run's random fill (--seed repeats its patterns); the value is always 1.",
        {{"seed", d.seed}}, 1);
  // Stays 0 when the duration ended the run, since CollectDiagnostic sets stopped only if the time
  // was not up.
  m.Add("velistra_diagnostic_stopped", "1 when the diagnostic was stopped before its passes.",
        d.stopped ? 1 : 0);
}

}  // namespace

std::string EscapedLabelValue(std::string_view value) {
  // Escaping comes last, so that it also covers whatever PrintableText puts into the text.
  return Escaped(platform::PrintableText(value, true), true);
}

namespace {

// What the report ran, for the label of the series every report has.
std::string ReportRun(const ReportData& data) {
  // The case of both must be tested first; either of the tests below would also match it and name
  // only half of the run.
  if (data.parts.benchmark && data.diagnostic) return "benchmark_diagnostic";
  if (data.parts.benchmark) return "benchmark";
  if (data.diagnostic) return "diagnostic";
  return "info";
}

}  // namespace

// Builds the whole text in memory and writes nothing itself. The order of the calls below is the
// order of the metrics in the result.
std::string PrometheusText(const ReportData& data) {
  // The series every report has carry what it ran: a benchmark's file and a
  // diagnostic's, side by side in one textfile folder, never give the same
  // series twice.
  const std::string run = ReportRun(data);
  // The cast drops the fraction, so a start at 1.9 s after the epoch is given as 1.
  const auto started = static_cast<double>(
      std::chrono::duration_cast<std::chrono::seconds>(data.started.time_since_epoch()).count());
  Metrics m;
  m.Add("velistra_report_info", "The program that wrote these metrics; the value is always 1.",
        {{"run", run}, {"version", data.record.version}, {"host", data.record.host}}, 1);
  m.Add("velistra_report_timestamp_seconds", "When the report's run started, Unix time.",
        {{"run", run}}, started);
  if (data.parts.processor) AddProcessor(m, data.record.processor, run);
  // Memory depends on whether figures exist, not on a flag in parts; before the page's first
  // refresh there are none, and its metrics are absent.
  if (data.memory) AddMemory(m, *data.memory, run);
  if (data.parts.benchmark) AddBenchmark(m, data.record.benchmark, started);
  if (data.diagnostic) AddDiagnostic(m, *data.diagnostic, started);
  // Written on each report, with 0 for success, so that a query can tell a run without error from
  // a report that was never made.
  m.Add("velistra_report_error",
        "1 when an error ended a run (the parts before it still give their samples).",
        {{"run", run}}, data.error ? 1 : 0);
  return m.Text();
}

}  // namespace report
