// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonOutput.h"

#include "HardwareOutput.h"
#include "InfoPages.h"
#include "ResultJson.h"

namespace report {

using Json = nlohmann::ordered_json;

namespace {

// Builds the report's JSON document by laying the memory and diagnostic parts over the record that
// results::RecordJson makes. ToJson is the entry point; it calls MemoryJson and DiagnosticJson
// only for parts that are present, and DiagnosticJson takes its hardware section from
// HardwareJson. The JSON type keeps insertion order, so the order of the statements here is the
// order of keys in the output.
Json MemoryJson(const Memory& m) {
  return {{"virtual_total_bytes", m.virtual_total_bytes},
          {"virtual_in_use_bytes", m.virtual_in_use_bytes},
          {"page_file_total_bytes", m.page_file_total_bytes},
          {"page_file_in_use_bytes", m.page_file_in_use_bytes},
          {"physical_total_bytes", m.physical_total_bytes},
          {"physical_in_use_bytes", m.physical_in_use_bytes},
          {"physical_load_percent", m.physical_load_percent},
          {"clock_hz", m.clock_hz},
          {"captions", results::CaptionsJson(sysinfo::kRamInfoPage)}};
}

// Each row starts with five fixed keys and gains others only when it has something to put in them,
// so a reader must treat those as optional. The run's own values follow after the rows and are
// always written.
Json DiagnosticJson(const Diagnostic& d) {
  Json rows = Json::array();
  for (const DiagnosticRow& row : d.rows) {
    Json entry = {{"row", row.row},
                  {"key", row.key},
                  {"caption", row.caption},
                  {"text", row.text},
                  {"errors_found", row.errors_found}};
    // The position's key says how to read it: "iteration" when the flag is set, otherwise
    // "byte_offset". This step has to come before the ones below that add to the same object, or
    // its assignment would wipe out what they wrote.
    if (const auto& w = row.first_wrong_value)
      entry["first_wrong_value"] = {{"pass", w->pass},
                                    {"check", w->check},
                                    {w->iteration ? "iteration" : "byte_offset", w->where},
                                    {"expected", w->expected},
                                    {"found", w->found},
                                    {"text", w->text}};
    // Written only for thread numbers above 0; with 0 the key is absent.
    if (const auto& w = row.first_wrong_value; w && w->thread > 0)
      entry["first_wrong_value"]["thread"] = w->thread;
    // Unlike the thread, the processor key is present for every first wrong value, as null when
    // the processor isn't known.
    if (const auto& w = row.first_wrong_value)
      entry["first_wrong_value"]["processor"] =
          w->processor ? results::LogicalProcessorJson(*w->processor) : Json(nullptr);
    if (row.errors_found > 0) {
      Json by_processor = Json::object();
      // JSON keys are strings, so processor 3 becomes "3"; a negative number stands for errors
      // that couldn't be tied to a processor.
      for (const auto& [processor, count] : row.errors_by_processor)
        by_processor[processor < 0 ? "unknown" : std::to_string(processor)] = count;
      entry["errors_by_processor"] = std::move(by_processor);
    }
    if (const auto& w = row.first_wrong_value; w && w->differing_bits) {
      entry["first_wrong_value"]["differing_bits"] = *w->differing_bits;
      entry["first_wrong_value"]["differing_bit_count"] = w->differing_bit_count;
    }
    if (!row.hardware_reported.empty()) entry["hardware_reported"] = row.hardware_reported;
    if (const auto& r = row.rate)
      entry["rate"] = {{"unit", r->unit},
                       {"operations", r->operations},
                       {"seconds", r->seconds},
                       {"operations_per_second", r->per_second}};
    if (const auto& l = row.load)
      entry["load"] = {{"threads", l->threads},
                       {"seconds", l->seconds},
                       {"processor_seconds", l->processor_seconds},
                       {"busy_share", l->busy_share},
                       {"processors", l->processors}};
    if (!row.retests.empty()) {
      Json retests = Json::array();
      for (const auto& [processor, retest] : row.retests) {
        // A processor the topology doesn't list still keeps its retest result, described by its
        // bare number, as in {"number": 5}.
        const platform::LogicalProcessor* where = d.topology.Find(processor);
        retests.push_back({{"processor", where != nullptr ? results::LogicalProcessorJson(*where)
                                                          : Json{{"number", processor}}},
                           {"runs", retest.runs},
                           {"reproduced", retest.reproduced}});
      }
      entry["retest"] = std::move(retests);
    }
    rows.push_back(std::move(entry));
  }
  // duration_seconds is null, not left out, when no duration is set.
  return {{"rows", std::move(rows)},
          {"threads", d.threads},
          {"passes", d.passes},
          {"complete_passes", d.complete_passes},
          {"elapsed_seconds", d.elapsed_seconds},
          {"seconds", d.seconds},
          {"duration_seconds", d.duration_seconds ? Json(*d.duration_seconds) : Json(nullptr)},
          {"time_up", d.time_up},
          {"seed", d.seed},
          {"retests_per_processor", d.retests_per_processor},
          {"stopped", d.stopped},
          {"status", d.status},
          {"errors_found", d.errors_found},
          {"hardware_reports", HardwareJson(d.hardware)}};
}

}  // namespace

// The record comes first because it creates the document; the later parts are added to its top
// level, and an error is added beside them without replacing them.
Json ToJson(const ReportData& data) {
  // The shape of a result file, with the parts that ran: a benchmark run's
  // JSON is a result file.
  Json doc = results::RecordJson(data.record, data.parts);
  if (data.memory) doc["memory"] = MemoryJson(*data.memory);
  if (data.diagnostic) doc["diagnostic"] = DiagnosticJson(*data.diagnostic);
  if (data.error) doc["error"] = *data.error;
  return doc;
}

}  // namespace report
