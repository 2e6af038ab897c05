#include "JsonOutput.h"

namespace report {

using Json = nlohmann::ordered_json;

namespace {

// Slots keyed by their captions: each caption stands once on its page.
Json ByCaption(const std::vector<Line>& lines) {
  Json object = Json::object();
  for (const Line& l : lines) object[l.caption] = l.value;
  return object;
}

Json GroupJson(const BenchGroup& group) {
  Json rows = Json::array();
  for (const BenchRow& row : group.rows)
    rows.push_back({{"caption", row.caption},
                    {"text", row.text},
                    {"mark", row.mark},
                    {"lost_percent", row.lost_percent},
                    {"steal_percent", row.steal_percent},
                    {"disturbed", row.disturbed}});
  return {{"caption", group.caption}, {"score", group.score}, {"rows", std::move(rows)}};
}

Json BenchmarkJson(const Benchmark& b) {
  return {{"alu", GroupJson(b.groups[0])},
          {"fpu", GroupJson(b.groups[1])},
          {"multi_thread", GroupJson(b.groups[2])},
          {"system_results", ByCaption(b.results)},
          {"total_score", b.total_score},
          {"checksum", b.checksum},
          {"status", b.status},
          {"disturbed", b.disturbed}};
}

Json DiagnosticJson(const Diagnostic& d) {
  Json rows = Json::array();
  for (const DiagnosticRow& row : d.rows) {
    Json entry = {{"row", row.row},
                  {"caption", row.caption},
                  {"text", row.text},
                  {"errors_found", row.errors_found}};
    if (const auto& w = row.first_wrong_value)
      entry["first_wrong_value"] = {{"pass", w->pass},
                                    {"check", w->check},
                                    {w->iteration ? "iteration" : "byte_offset", w->where},
                                    {"expected", w->expected},
                                    {"found", w->found},
                                    {"text", w->text}};
    rows.push_back(std::move(entry));
  }
  return {{"rows", std::move(rows)},
          {"passes", d.passes},
          {"stopped", d.stopped},
          {"status", d.status},
          {"errors_found", d.errors_found}};
}

}  // namespace

Json ToJson(const ReportData& data) {
  Json doc = {{"program", "velistra-report"}, {"version", data.version}, {"time", data.time}};
  if (data.cpu_info) {
    doc["cpu_info"] = ByCaption(data.cpu_info->slots);
    doc["cpu_info_details"] = ByCaption(data.cpu_info->hints);
  }
  if (data.ram_info) {
    doc["ram_info"] = ByCaption(data.ram_info->slots);
    doc["ram_info_details"] = ByCaption(data.ram_info->hints);
  }
  if (data.benchmark) doc["benchmark"] = BenchmarkJson(*data.benchmark);
  if (data.diagnostic) doc["diagnostic"] = DiagnosticJson(*data.diagnostic);
  if (data.error) doc["error"] = *data.error;
  return doc;
}

}  // namespace report
