// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunRecord.h"

#include <ctime>

#include "Disturbance.h"
#include "HostName.h"
#include "MarkExplanation.h"
#include "RowTable.h"
#include "TopologyText.h"
#include "Version.h"

namespace results {

namespace {

// The speed is widened before the multiplication, so the product is formed in 64 bits whatever
// type the constant has.
Cache MakeCache(std::int32_t bytes, sysinfo::SizeSource source, std::int32_t speed) {
  return {bytes, sysinfo::SizeSourceKey(source), std::int64_t{speed} * sysinfo::kBytesPerMb};
}

}  // namespace

// Name, vendor, family and clocks come from the identification, the rest from the probe. Values
// are copied as they stand, except that speeds per MB become bytes per second.
Processor MakeProcessor(const sysinfo::ProbeResults& probe,
                        const sysinfo::Identification& identification) {
  Processor p;
  p.name = identification.Name;
  p.family_id = identification.FamilyId;
  p.vendor = identification.Vendor;
  p.features = probe.Features;
  p.logical_processors = probe.ProcessorCount;
  p.clock_hz = identification.ClockHz;
  p.loaded_clock_hz = identification.LoadedClockHz;
  p.l1 = MakeCache(probe.L1CacheSize, probe.L1Source, probe.L1CacheSpeed);
  p.l2 = MakeCache(probe.L2CacheSize, probe.L2Source, probe.L2CacheSpeed);
  p.cache_description_source = probe.DescriptionSource;
  p.memory_read_bytes_per_second = std::int64_t{probe.MemoryReadSpeed} * sysinfo::kBytesPerMb;
  p.memory_read_block_bytes = probe.MemoryReadBlockBytes;
  p.memory_write_bytes_per_second = std::int64_t{probe.MemoryWriteSpeed} * sysinfo::kBytesPerMb;
  p.topology = probe.Topology.processors;
  return p;
}

// Groups are filled first, by index, then each row is appended to its group, so rows keep the
// table's order within a group. Session also calls this for results that are not yet a complete
// run.
Benchmark MakeBenchmark(const bench::Results& results, bool explain) {
  Benchmark b;
  // Paired with kGroupTable by index: the order here must match the table's, and the table may
  // have no more than three entries.
  const std::array<std::int32_t, 3> scores = {results.AluScore, results.FpuScore, results.MtScore};
  for (std::size_t g = 0; g < bench::kGroupTable.size(); ++g) {
    BenchGroup& out = b.groups[g];
    out.key = bench::kGroupTable[g].key;
    out.caption = bench::kGroupTable[g].name;
    out.score = scores[g];
  }
  for (int row = 0; row < bench::kTimedRows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    const bench::RowDescription& d = bench::RowAt(row);
    const bench::RowLoss& loss = results.Losses[i];
    BenchRow out;
    out.key = d.key;
    out.caption = d.caption;
    out.mark = results.RowMark(i);
    out.lost_ratio = loss.lost;
    out.steal_ratio = loss.steal;
    out.disturbed = loss.Disturbed();
    out.elapsed_ms = results.ElapsedMs[i];
    out.worker_error = results.WorkerErrors[i];
    const bench::RowPlace& place = results.Places[i];
    out.processor = place.processor;
    // The key can be null, and a std::string must not be assigned a null pointer, so null becomes
    // an empty text.
    const char* type = platform::CoreTypeKey(place.core_type);
    out.core_type = type != nullptr ? type : "";
    if (explain)
      out.explanation = bench::ExplainMark(row, d.constant, results.ElapsedMs[i], results.MtWorkers,
                                           out.mark, results.WorkerErrors[i], place);
    // The group's value serves as the index, so a row of group 1 joins the caption and score taken
    // from kGroupTable[1].
    b.groups[static_cast<std::size_t>(d.group)].rows.push_back(std::move(out));
  }
  b.total_score = results.TotalScore;
  b.result_code = results.ResultCode;
  b.workers = results.MtWorkers;
  return b;
}

// Only the record's time text comes from `started`; everything else is read from the arguments or
// the host at the moment of the call.
ResultRecord MakeRecord(const std::string& program, std::chrono::system_clock::time_point started,
                        const sysinfo::ProbeResults& probe,
                        const sysinfo::Identification& identification,
                        const bench::Results& results, bool explain) {
  ResultRecord record;
  record.program = program;
  record.version = platform::kProgramVersion;
  record.time = IsoTime(started);
  record.host = platform::HostName();
  record.processor = MakeProcessor(probe, identification);
  record.benchmark = MakeBenchmark(results, explain);
  return record;
}

// Precise to the second, so two runs within one second get the same text, and ResultFileName the
// same name. gmtime_r fills the local `utc`, not a buffer shared between threads.
std::string IsoTime(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace results
