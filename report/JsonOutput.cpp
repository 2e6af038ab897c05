#include "JsonOutput.h"

#include "ResultJson.h"

namespace report {

using Json = nlohmann::ordered_json;

namespace {

// Slots keyed by their captions: each caption stands once on its page.
Json ByCaption(const std::vector<Line>& lines) {
  return results::LinesJson(lines);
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
  // With a benchmark run the JSON output is a result file too.
  if (data.benchmark) doc["format_version"] = results::kFormatVersion;
  if (data.cpu_info) {
    doc["cpu_info"] = ByCaption(data.cpu_info->slots);
    doc["cpu_info_details"] = ByCaption(data.cpu_info->hints);
  }
  if (data.ram_info) {
    doc["ram_info"] = ByCaption(data.ram_info->slots);
    doc["ram_info_details"] = ByCaption(data.ram_info->hints);
  }
  if (data.benchmark) doc["benchmark"] = results::BenchmarkJson(*data.benchmark);
  if (data.diagnostic) doc["diagnostic"] = DiagnosticJson(*data.diagnostic);
  if (data.error) doc["error"] = *data.error;
  return doc;
}

}  // namespace report
