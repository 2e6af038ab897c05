// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultJson.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "InfoPages.h"
#include "RowTable.h"

namespace results {

namespace {

Json SpreadJson(const Spread& s) {
  return {{"runs", s.runs},
          {"median", s.median},
          {"min", s.min},
          {"max", s.max},
          {"cv_percent", s.cv_percent}};
}

Json GroupJson(const BenchGroup& group) {
  Json rows = Json::array();
  for (const BenchRow& row : group.rows) {
    Json entry = {{"key", row.key},
                  {"caption", row.caption},
                  {"mark", row.mark},
                  {"ms", row.ms},
                  {"elapsed_ms", row.elapsed_ms},
                  {"lost_ratio", row.lost_ratio},
                  {"steal_ratio", row.steal_ratio},
                  {"disturbed", row.disturbed}};
    if (!row.worker_error.empty()) entry["worker_error"] = row.worker_error;
    if (!row.explanation.empty()) entry["explanation"] = row.explanation;
    if (row.spread) entry["spread"] = SpreadJson(*row.spread);
    rows.push_back(std::move(entry));
  }
  return {{"caption", group.caption}, {"rows", std::move(rows)}};
}

// Reading back: every value the program uses is looked up through here, so
// that a missing or mistyped one names itself in the message.
class Reader {
 public:
  explicit Reader(const std::string& name) : name_(name) {}

  [[noreturn]] void NotAResultFile(const std::string& why) const {
    throw ResultFileError(name_ + ": not a result file of Velistra Multi Core (" + why + ")");
  }

  const Json& Member(const Json& object, const std::string& key, const std::string& path) const {
    if (!object.is_object() || !object.contains(key)) NotAResultFile(path + key + " is missing");
    return object.at(key);
  }
  std::string String(const Json& object, const std::string& key, const std::string& path) const {
    const Json& v = Member(object, key, path);
    if (!v.is_string()) NotAResultFile(path + key + " is not a text");
    return v.get<std::string>();
  }
  std::int32_t Int(const Json& object, const std::string& key, const std::string& path) const {
    const Json& v = Member(object, key, path);
    if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN ||
        v.get<std::int64_t>() > INT32_MAX)
      NotAResultFile(path + key + " is not a whole number");
    return v.get<std::int32_t>();
  }
  double Number(const Json& object, const std::string& key, const std::string& path) const {
    const Json& v = Member(object, key, path);
    if (!v.is_number()) NotAResultFile(path + key + " is not a number");
    return v.get<double>();
  }
  bool Bool(const Json& object, const std::string& key, const std::string& path) const {
    const Json& v = Member(object, key, path);
    if (!v.is_boolean()) NotAResultFile(path + key + " is not true or false");
    return v.get<bool>();
  }
  std::vector<Line> Lines(const Json& object, const std::string& key,
                          const std::string& path) const {
    const Json& v = Member(object, key, path);
    if (!v.is_object()) NotAResultFile(path + key + " is not an object");
    std::vector<Line> lines;
    for (const auto& [caption, value] : v.items()) {
      if (!value.is_string()) NotAResultFile(path + key + "." + caption + " is not a text");
      lines.push_back({caption, caption, value.get<std::string>()});
    }
    return lines;
  }
  // A list of whole numbers that older files may lack (then empty).
  std::vector<std::int32_t> OptionalInts(const Json& object, const std::string& key,
                                         const std::string& path) const {
    std::vector<std::int32_t> values;
    if (!object.contains(key)) return values;
    const Json& v = object.at(key);
    if (!v.is_array()) NotAResultFile(path + key + " is not a list");
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Json& n = v[i];
      if (!n.is_number_integer() || n.get<std::int64_t>() < INT32_MIN ||
          n.get<std::int64_t>() > INT32_MAX)
        NotAResultFile(path + key + "[" + std::to_string(i) + "] is not a whole number");
      values.push_back(n.get<std::int32_t>());
    }
    return values;
  }
  std::optional<Spread> OptionalSpread(const Json& object, const std::string& path) const {
    if (!object.contains("spread")) return std::nullopt;
    const Json& s = object.at("spread");
    const std::string p = path + "spread.";
    Spread spread{Int(s, "runs", p), Number(s, "median", p), Number(s, "min", p),
                  Number(s, "max", p), Number(s, "cv_percent", p)};
    if (spread.runs < 1) NotAResultFile(p + "runs is less than 1");
    return spread;
  }

 private:
  const std::string& name_;
};

std::vector<std::string> Texts(const Reader& r, const Json& object, const std::string& key,
                               const std::string& path) {
  const Json& v = r.Member(object, key, path);
  if (!v.is_array()) r.NotAResultFile(path + key + " is not a list");
  std::vector<std::string> texts;
  for (const Json& t : v) {
    if (!t.is_string()) r.NotAResultFile(path + key + " holds a value that is no text");
    texts.push_back(t.get<std::string>());
  }
  return texts;
}

std::int64_t Int64(const Reader& r, const Json& object, const std::string& key,
                   const std::string& path) {
  const Json& v = r.Member(object, key, path);
  if (!v.is_number_integer()) r.NotAResultFile(path + key + " is not a whole number");
  return v.get<std::int64_t>();
}

// A group's rows, each given its key from the row table: version 1 files
// name rows by caption only, and version 2 files must list the same rows.
void ReadRows(const Reader& r, const Json& g, int version, const std::string& path,
              std::size_t group, BenchGroup& out) {
  const Json& rows = r.Member(g, "rows", path);
  if (!rows.is_array() || rows.size() != 8) r.NotAResultFile(path + "rows does not hold 8 rows");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string p = path + "rows[" + std::to_string(i) + "].";
    const Json& row = rows[i];
    const bench::RowDescription& d = bench::RowAt(static_cast<int>(group * 8 + i));
    BenchRow b;
    b.key = d.key;
    b.caption = r.String(row, "caption", p);
    b.mark = r.Int(row, "mark", p);
    if (version == 1) {
      b.lost_ratio = r.Number(row, "lost_percent", p) / 100.0;
      b.steal_ratio = r.Number(row, "steal_percent", p) / 100.0;
    } else {
      if (r.String(row, "key", p) != d.key)
        r.NotAResultFile(p + "key is not \"" + std::string(d.key) + "\"");
      b.lost_ratio = r.Number(row, "lost_ratio", p);
      b.steal_ratio = r.Number(row, "steal_ratio", p);
      if (row.contains("worker_error")) b.worker_error = r.String(row, "worker_error", p);
    }
    b.disturbed = r.Bool(row, "disturbed", p);
    b.ms = r.Int(row, "ms", p);
    b.elapsed_ms = r.OptionalInts(row, "elapsed_ms", p);
    if (row.contains("explanation")) b.explanation = r.String(row, "explanation", p);
    b.spread = r.OptionalSpread(row, p);
    out.rows.push_back(std::move(b));
  }
}

BenchGroup ReadGroup(const Reader& r, const Json& benchmark, int version, std::size_t group) {
  const std::string key(bench::kGroupTable[group].key);
  const std::string path = "benchmark." + key + ".";
  const Json& g = r.Member(benchmark, key, "benchmark.");
  BenchGroup out;
  out.key = key;
  out.caption = bench::kGroupTable[group].name;
  if (version == 1) out.score = r.Int(g, "score", path);
  ReadRows(r, g, version, path, group, out);
  return out;
}

// Version 1: the CPU Info page's slots as they were shown, keyed by caption.
void ReadVersion1(const Reader& r, const Json& doc, ResultRecord& record) {
  record.cpu_info = r.Lines(doc, "cpu_info", "");
  if (doc.contains("cpu_info_details"))
    record.cpu_info_details = r.Lines(doc, "cpu_info_details", "");
  const Json& b = r.Member(doc, "benchmark", "");
  Benchmark& bench = record.benchmark;
  for (std::size_t g = 0; g < 3; ++g) bench.groups[g] = ReadGroup(r, b, 1, g);
  bench.total_score = r.Int(b, "total_score", "benchmark.");
  bench.result_code = r.String(b, "checksum", "benchmark.");
  if (b.contains("workers")) bench.workers = r.Int(b, "workers", "benchmark.");
}

Processor ReadProcessor(const Reader& r, const Json& doc) {
  const Json& p = r.Member(doc, "processor", "");
  const std::string path = "processor.";
  Processor out;
  out.name = r.String(p, "name", path);
  out.family_id = r.String(p, "family_id", path);
  out.vendor = r.String(p, "vendor", path);
  out.features = Texts(r, p, "features", path);
  out.logical_processors = static_cast<std::uint32_t>(r.Int(p, "logical_processors", path));
  out.clock_hz = r.Number(p, "clock_hz", path);
  if (p.contains("loaded_clock_hz")) out.loaded_clock_hz = r.Number(p, "loaded_clock_hz", path);
  for (auto [cache, level] : {std::pair{&out.l1, "l1"}, std::pair{&out.l2, "l2"}}) {
    const std::string l = level;
    cache->bytes = Int64(r, p, l + "_bytes", path);
    cache->source = r.String(p, l + "_source", path);
    cache->read_bytes_per_second = Int64(r, p, l + "_read_bytes_per_second", path);
  }
  out.cache_description_source = r.String(p, "cache_description_source", path);
  out.memory_read_bytes_per_second = Int64(r, p, "memory_read_bytes_per_second", path);
  out.memory_write_bytes_per_second = Int64(r, p, "memory_write_bytes_per_second", path);
  return out;
}

void ReadVersion2(const Reader& r, const Json& doc, ResultRecord& record) {
  record.processor = ReadProcessor(r, doc);
  const Json& b = r.Member(doc, "benchmark", "");
  Benchmark& bench = record.benchmark;
  for (std::size_t g = 0; g < 3; ++g) {
    bench.groups[g] = ReadGroup(r, b, 2, g);
    bench.groups[g].score = r.Int(b, std::string(bench::kGroupTable[g].score_key), "benchmark.");
  }
  bench.total_score = r.Int(b, "total_score", "benchmark.");
  bench.result_code = r.String(b, "result_code", "benchmark.");
  bench.workers = r.Int(b, "workers", "benchmark.");
}

}  // namespace

Json ProcessorJson(const Processor& p) {
  Json doc = {{"name", p.name},
              {"family_id", p.family_id},
              {"vendor", p.vendor},
              {"features", p.features},
              {"logical_processors", p.logical_processors},
              {"clock_hz", p.clock_hz}};
  if (p.loaded_clock_hz) doc["loaded_clock_hz"] = *p.loaded_clock_hz;
  for (const auto& [cache, level] : {std::pair{&p.l1, "l1"}, std::pair{&p.l2, "l2"}}) {
    const std::string l = level;
    doc[l + "_bytes"] = cache->bytes;
    doc[l + "_source"] = cache->source;
    doc[l + "_read_bytes_per_second"] = cache->read_bytes_per_second;
  }
  doc["cache_description_source"] = p.cache_description_source;
  doc["memory_read_bytes_per_second"] = p.memory_read_bytes_per_second;
  doc["memory_write_bytes_per_second"] = p.memory_write_bytes_per_second;
  Json captions = Json::object();
  for (const sysinfo::PageSlot& slot : sysinfo::kCpuInfoPage)
    captions[std::string(slot.key)] = slot.caption;
  doc["captions"] = std::move(captions);
  return doc;
}

Json BenchmarkJson(const Benchmark& b) {
  Json doc = Json::object();
  for (std::size_t g = 0; g < b.groups.size(); ++g)
    doc[std::string(bench::kGroupTable[g].key)] = GroupJson(b.groups[g]);
  for (std::size_t g = 0; g < b.groups.size(); ++g)
    doc[std::string(bench::kGroupTable[g].score_key)] = b.groups[g].score;
  doc["total_score"] = b.total_score;
  doc["result_code"] = b.result_code;
  doc["workers"] = b.workers;
  if (b.total_spread) doc["total_spread"] = SpreadJson(*b.total_spread);
  return doc;
}

Json RecordJson(const ResultRecord& record) {
  return {{"program", record.program},
          {"version", record.version},
          {"time", record.time},
          {"format_version", record.format_version},
          {"processor", ProcessorJson(record.processor)},
          {"benchmark", BenchmarkJson(record.benchmark)}};
}

std::string RecordText(const ResultRecord& record) {
  return RecordJson(record).dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

namespace {

void ReadTotalSpread(const Reader& r, const Json& b, Benchmark& bench) {
  if (!b.contains("total_spread")) return;
  const Json wrapper = {{"spread", b.at("total_spread")}};
  bench.total_spread = r.OptionalSpread(wrapper, "benchmark.total_");
}

}  // namespace

ResultRecord ParseRecord(std::string_view text, const std::string& name) {
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    if (text.empty()) throw ResultFileError(name + ": truncated (the file is empty)");
    // The parser stops at the end of the text when the JSON is cut short.
    if (e.byte >= text.size())
      throw ResultFileError(name + ": truncated (the JSON document ends early)");
    throw ResultFileError(name + ": not JSON (" + std::string(e.what()) + ")");
  }
  const Reader r(name);
  if (!doc.is_object()) r.NotAResultFile("the JSON is no object");
  ResultRecord record;
  record.program = r.String(doc, "program", "");
  if (record.program != "velistra-report" && record.program != "velistra")
    r.NotAResultFile("program is \"" + record.program + "\"");
  record.format_version = r.Int(doc, "format_version", "");
  if (record.format_version > kFormatVersion)
    throw ResultFileError(name + ": format version " + std::to_string(record.format_version) +
                          " comes from a newer program; this one reads up to version " +
                          std::to_string(kFormatVersion));
  if (record.format_version < 1) r.NotAResultFile("format_version is less than 1");
  record.version = r.String(doc, "version", "");
  record.time = r.String(doc, "time", "");
  if (record.format_version == 1)
    ReadVersion1(r, doc, record);
  else
    ReadVersion2(r, doc, record);
  ReadTotalSpread(r, r.Member(doc, "benchmark", ""), record.benchmark);
  // What this program holds of the file is in this version's shape now.
  record.format_version = kFormatVersion;
  return record;
}

ResultRecord LoadRecord(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ResultFileError(path + ": cannot be read: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ResultFileError(path + ": cannot be read: " + std::strerror(errno));
  return ParseRecord(text.str(), path);
}

}  // namespace results
