#include "PrometheusOutput.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

#include "PrintableText.h"

namespace report {

namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

// Backslashes and line breaks escaped, and in a label value the double
// quote too, as the format asks.
std::string Escaped(std::string_view text, bool quotes) {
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
    auto [it, inserted] = index_.try_emplace(name, families_.size());
    if (inserted) families_.push_back({name, help, {}});
    families_[it->second].samples.push_back({std::move(labels), value});
  }
  void Add(const std::string& name, const std::string& help, double value) {
    Add(name, help, {}, value);
  }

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
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
  }

  std::vector<Family> families_;
  std::map<std::string, std::size_t> index_;
};

const std::string* Find(const std::vector<Line>& lines, std::string_view caption) {
  for (const Line& l : lines)
    if (l.caption == caption) return &l.value;
  return nullptr;
}

// A sample from the number a slot shows, times `scale` into the metric's
// base unit (rounded to a whole one: the slots show MHz to three places);
// none when the slot shows no number ("N/A" before the probing got to it).
void AddSlot(Metrics& m, const std::vector<Line>& lines, std::string_view caption,
             const std::string& name, const std::string& help, Labels labels, double scale = 1) {
  const std::string* text = Find(lines, caption);
  if (!text) return;
  if (const std::optional<double> v = LeadingNumber(*text))
    m.Add(name, help, std::move(labels), scale == 1 ? *v : std::round(*v * scale));
}

void AddCpuInfo(Metrics& m, const CpuInfo& info) {
  Labels identity;
  for (const auto& [caption, label] : {std::pair<const char*, const char*>{"CPU Name", "name"},
                                       {"Family Id", "family"},
                                       {"Vendor", "vendor"},
                                       {"Features", "features"},
                                       {"Core Number", "cores"}})
    if (const std::string* text = Find(info.slots, caption)) identity.emplace_back(label, *text);
  m.Add("velistra_cpu_info", "The processor as the CPU Info page names it; the value is always 1.",
        identity, 1);
  AddSlot(m, info.slots, "Core Speed", "velistra_cpu_core_speed_hertz",
          "Core Speed: the time-stamp counter's rate.", {}, 1e6);
  for (const char* level : {"L1", "L2"})
    AddSlot(m, info.slots, std::string("Core Cache ") + level, "velistra_cpu_cache_bytes",
            "Core Cache: the size of the cache level, in bytes.", {{"level", level}}, 1024);
  for (const char* slot : {"L1 Speed", "L2 Speed", "Mem read", "Mem write"})
    AddSlot(m, info.slots, slot, "velistra_cpu_transfer_speed_bytes_per_second",
            "Read and write speeds of the CPU Info page (its Mb/s are of 1048576 bytes).",
            {{"slot", slot}}, 1048576);
}

void AddRamInfo(Metrics& m, const RamInfo& info) {
  for (const char* figure : {"Virtual memory", "Virtual mem. in use", "Size of pagefile",
                             "Pagefile in use", "Physical memory", "Physical mem. in use"})
    AddSlot(m, info.slots, figure, "velistra_ram_bytes", "The Ram Info page's figures, in bytes.",
            {{"figure", figure}}, 1024);
  AddSlot(m, info.slots, "Physical memory load", "velistra_ram_physical_load_percent",
          "Physical memory load: the share of physical memory in use, in percent.", {});
  AddSlot(m, info.slots, "Core realtime clock", "velistra_ram_core_realtime_clock_hertz",
          "Core realtime clock of the Ram Info page.", {}, 1e6);
}

constexpr std::array<const char*, 3> kGroupLabels = {"alu", "fpu", "multi_thread"};

void AddBenchmark(Metrics& m, const Benchmark& b) {
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    for (const BenchRow& row : b.groups[g].rows) {
      const Labels labels = {{"group", kGroupLabels[g]}, {"row", row.caption}};
      m.Add("velistra_benchmark_mark",
            "A benchmark row's mark (the row's constant divided by its ms); for a "
            "multi-thread row the sum of its workers' marks.",
            labels, row.mark);
    }
  }
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    for (const BenchRow& row : b.groups[g].rows) {
      for (std::size_t w = 0; w < row.elapsed_ms.size(); ++w) {
        Labels labels = {{"group", kGroupLabels[g]}, {"row", row.caption}};
        if (g == 2) labels.emplace_back("worker", std::to_string(w + 1));
        m.Add("velistra_benchmark_kernel_seconds",
              "How long a benchmark row's kernel took (its mark divides milliseconds); one "
              "sample per worker that finished for a multi-thread row.",
              std::move(labels), row.elapsed_ms[w] / 1000.0);
      }
    }
  }
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    for (const BenchRow& row : b.groups[g].rows) {
      const Labels labels = {{"group", kGroupLabels[g]}, {"row", row.caption}};
      m.Add("velistra_benchmark_lost_ratio",
            "Share of a row's time lost to other programs or the host.", labels,
            row.lost_percent / 100.0);
    }
  }
  for (std::size_t g = 0; g < b.groups.size(); ++g) {
    for (const BenchRow& row : b.groups[g].rows) {
      const Labels labels = {{"group", kGroupLabels[g]}, {"row", row.caption}};
      m.Add("velistra_benchmark_disturbed",
            "1 when a row lost more than 5% of its time to other programs or the host.", labels,
            row.disturbed ? 1 : 0);
    }
  }
  for (std::size_t g = 0; g < b.groups.size(); ++g)
    m.Add("velistra_benchmark_score", "A group's score: the mean of its eight marks.",
          {{"group", kGroupLabels[g]}}, b.groups[g].score);
  m.Add("velistra_benchmark_total_score",
        "The total score, (ALU*0.75 + FPU*0.25)*0.35 + MULTI*0.65.", b.total_score);
  m.Add("velistra_benchmark_workers", "Workers each multi-thread test ran at once.", b.workers);
  m.Add("velistra_benchmark_disturbed_rows",
        "How many of the 24 rows lost more than 5% of their time.",
        static_cast<double>(b.disturbed.size()));
  m.Add("velistra_benchmark_checksum_info",
        "The run's letters-only checksum; the value is always 1.", {{"checksum", b.checksum}}, 1);
}

void AddDiagnostic(Metrics& m, const Diagnostic& d) {
  for (const DiagnosticRow& row : d.rows)
    m.Add("velistra_diagnostic_errors_found", "Wrong values a diagnostic row met.",
          {{"row", std::to_string(row.row)}, {"test", row.caption}},
          static_cast<double>(row.errors_found));
  m.Add("velistra_diagnostic_errors_found_all_rows", "Wrong values the diagnostic met in all.",
        static_cast<double>(d.errors_found));
  m.Add("velistra_diagnostic_passes", "Diagnostic passes made.", d.passes);
  m.Add("velistra_diagnostic_stopped", "1 when the diagnostic was stopped before its passes.",
        d.stopped ? 1 : 0);
}

// Seconds since 1970 of "2026-03-01T12:34:56Z", or nothing.
std::optional<double> EpochSeconds(const std::string& time) {
  std::tm t{};
  const char* end = strptime(time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t);
  if (!end || *end != '\0') return std::nullopt;
  return static_cast<double>(timegm(&t));
}

}  // namespace

std::string EscapedLabelValue(std::string_view value) {
  return Escaped(platform::PrintableText(value, true), true);
}

std::optional<double> LeadingNumber(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() &&
         ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' || text[end] == ','))
    ++end;
  std::string number(text.substr(0, end));
  for (char& c : number)
    if (c == ',') c = '.';
  double v = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), v);
  if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size())
    return std::nullopt;
  return v;
}

std::string PrometheusText(const ReportData& data) {
  Metrics m;
  m.Add("velistra_report_info", "The program that wrote these metrics; the value is always 1.",
        {{"version", data.version}}, 1);
  if (const std::optional<double> t = EpochSeconds(data.time))
    m.Add("velistra_report_timestamp_seconds", "When the report's run started, Unix time.", *t);
  if (data.cpu_info) AddCpuInfo(m, *data.cpu_info);
  if (data.ram_info) AddRamInfo(m, *data.ram_info);
  if (data.benchmark) AddBenchmark(m, *data.benchmark);
  if (data.diagnostic) AddDiagnostic(m, *data.diagnostic);
  m.Add("velistra_report_error",
        "1 when an error ended a run (the parts before it still give their samples).",
        data.error ? 1 : 0);
  return m.Text();
}

}  // namespace report
