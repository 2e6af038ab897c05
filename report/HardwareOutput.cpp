// SPDX-License-Identifier: GPL-3.0-or-later
#include "HardwareOutput.h"

#include <cstdint>
#include <string>

#include "DiagnosticRun.h"

namespace report {
namespace {

using platform::CounterKind;
using platform::HardwareSource;
using Json = nlohmann::ordered_json;

// Turns one diag::HardwareReport into text lines, through WriteHardwareReports, or into JSON,
// through HardwareJson. Both walk this array, so its order is the order of the sources in the text
// and in the JSON's not_available list. Sources that count events find their counts through
// kSourceCounts, and EndsOf reduces the counters of one kind to a single start and end.
// Temperatures and clocks have no such counts and are written from their own lists. No state is
// kept between calls.
constexpr HardwareSource kSources[] = {
    HardwareSource::kMemoryErrors, HardwareSource::kMachineChecks, HardwareSource::kThermalThrottle,
    HardwareSource::kTemperatures, HardwareSource::kClocks};

// The counts of each source and the word the report gives each.
struct SourceCount {
  HardwareSource source;
  CounterKind kind;
  const char* word;
};
// A source may have several rows, which share one text line in this order. HardwareJson walks the
// same rows for its rises, so a kind added here shows up in both outputs.
constexpr SourceCount kSourceCounts[] = {
    {HardwareSource::kMemoryErrors, CounterKind::kCorrectedMemory, "corrected"},
    {HardwareSource::kMemoryErrors, CounterKind::kUncorrectedMemory, "uncorrected"},
    {HardwareSource::kMachineChecks, CounterKind::kMachineCheck, "exceptions"},
    {HardwareSource::kThermalThrottle, CounterKind::kCoreThrottle, "core"},
    {HardwareSource::kThermalThrottle, CounterKind::kPackageThrottle, "package"},
};

// The enum value is the index, so the report's array needs an entry for every source passed in.
bool Available(const diag::HardwareReport& h, HardwareSource source) {
  return h.available[static_cast<std::size_t>(source)];
}

// A kind's count at the run's first and last reading, summed as Rise()
// sums: nothing when the reports had no count of the kind.
struct Ends {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};
// Adding a whole count to its own details would count events twice. The first pass finds out if
// the kind has a whole; the second sums the wholes alone, or the details when there is no whole. A
// whole of 3 -> 5 with details 1 -> 2 and 2 -> 3 gives 3 -> 5, not 6 -> 10.
std::optional<Ends> EndsOf(const diag::HardwareReport& h, CounterKind kind) {
  bool any = false, has_whole = false;
  for (const diag::WatchedCounter& c : h.counters)
    if (c.kind == kind) {
      any = true;
      has_whole |= !c.detail;
    }
  // Having no counter is kept apart from a count of zero: callers leave the kind out here, but
  // show 0 -> 0 for a counter that stayed at zero.
  if (!any) return std::nullopt;
  Ends ends;
  for (const diag::WatchedCounter& c : h.counters)
    if (c.kind == kind && c.detail != has_whole) {
      // Garbage counts near 2^64 hold at the maximum instead of wrapping.
      if (__builtin_add_overflow(ends.first, c.first, &ends.first)) ends.first = UINT64_MAX;
      if (__builtin_add_overflow(ends.last, c.last, &ends.last)) ends.last = UINT64_MAX;
    }
  return ends;
}

}  // namespace

std::string CelsiusText(std::int64_t millidegrees) {
  const bool negative = millidegrees < 0;
  // Tenths, rounded towards zero: the reading's own precision is a degree
  // or less on most sensors.
  const std::int64_t tenths = (negative ? -millidegrees : millidegrees) / 100;
  // -1250 gives 12 tenths and "-1.2 C". -50 gives 0 tenths, and the sign is dropped so that it
  // doesn't read "-0.0 C".
  return std::string(negative && tenths > 0 ? "-" : "") + std::to_string(tenths / 10) + "." +
         std::to_string(tenths % 10) + " C";
}

void WriteHardwareReports(std::ostream& out, const diag::HardwareReport& h) {
  out << "  Hardware reports (read " << h.readings << (h.readings == 1 ? " time" : " times")
      << "):\n";
  for (const HardwareSource source : kSources) {
    out << "    " << platform::HardwareSourceCaption(source) << ": ";
    if (!Available(h, source)) {
      out << "not available\n";
      continue;
    }
    if (source == HardwareSource::kTemperatures) {
      out << "highest\n";
      for (const diag::WatchedTemperature& t : h.temperatures)
        out << "      " << t.sensor << " " << t.input << ": " << CelsiusText(t.highest_millidegrees)
            << '\n';
      continue;
    }
    if (source == HardwareSource::kClocks) {
      out << "kHz, lowest / highest / last\n";
      for (const diag::WatchedClock& c : h.clocks)
        out << "      cpu" << c.processor << ": " << c.lowest_khz << " / " << c.highest_khz << " / "
            << c.last_khz << '\n';
      continue;
    }
    std::string counts;
    // Two throttle kinds join as "core 0 -> 2, package 0 -> 1". The comma depends on the text so
    // far, not on the row, so a skipped first kind leaves no stray comma.
    for (const SourceCount& sc : kSourceCounts) {
      if (sc.source != source) continue;
      if (const std::optional<Ends> ends = EndsOf(h, sc.kind))
        counts += (counts.empty() ? "" : ", ") + std::string(sc.word) + " " +
                  std::to_string(ends->first) + " -> " + std::to_string(ends->last);
    }
    out << counts << " (start -> end)\n";
  }
  const std::string findings = diag::HardwareFindingText(h);
  out << "  Hardware findings: " << (findings.empty() ? "none" : findings) << '\n';
}

Json HardwareJson(const diag::HardwareReport& h) {
  // Json::array() makes an empty list come out as [] where a default Json would be null.
  Json not_available = Json::array();
  for (const HardwareSource source : kSources)
    if (!Available(h, source)) not_available.push_back(platform::HardwareSourceKey(source));
  Json rises = Json::object();
  // A kind without counters gets no key, which tells it apart from a kind whose rise is 0.
  for (const SourceCount& sc : kSourceCounts)
    if (EndsOf(h, sc.kind)) rises[platform::CounterKey(sc.kind)] = h.Rise(sc.kind);
  Json counts = Json::array();
  for (const diag::WatchedCounter& c : h.counters) {
    Json by_row = Json::object();
    // The bound is tested before kRowTable is indexed; a row number outside the table has no key
    // to be listed under.
    for (const auto& [row, rise] : c.rise_in_row)
      if (rise > 0 && row < diag::kRowCount) by_row[std::string(diag::kRowTable[row].key)] = rise;
    // Wholes and details are both listed, so a reader adding up rises has to go by "part" and not
    // mix the two.
    counts.push_back({{"kind", platform::CounterKey(c.kind)},
                      {"where", c.where},
                      {"part", c.detail},
                      {"start", c.first},
                      {"end", c.last},
                      {"rise", c.rise},
                      {"rise_by_row", std::move(by_row)}});
  }
  Json temperatures = Json::array();
  for (const diag::WatchedTemperature& t : h.temperatures)
    temperatures.push_back({{"sensor", t.sensor},
                            {"input", t.input},
                            {"highest_millidegrees_celsius", t.highest_millidegrees}});
  Json clocks = Json::array();
  for (const diag::WatchedClock& c : h.clocks)
    clocks.push_back({{"processor", c.processor},
                      {"lowest_khz", c.lowest_khz},
                      {"highest_khz", c.highest_khz},
                      {"last_khz", c.last_khz}});
  return {{"readings", h.readings},
          {"not_available", std::move(not_available)},
          {"findings", diag::HardwareFindingText(h)},
          {"rises", std::move(rises)},
          {"counts", std::move(counts)},
          {"temperatures", std::move(temperatures)},
          {"processor_clocks", std::move(clocks)}};
}

}  // namespace report
