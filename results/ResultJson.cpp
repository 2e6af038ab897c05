#include "ResultJson.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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
    Json entry = {{"caption", row.caption},
                  {"text", row.text},
                  {"mark", row.mark},
                  {"lost_percent", row.lost_percent},
                  {"steal_percent", row.steal_percent},
                  {"disturbed", row.disturbed},
                  {"ms", row.ms},
                  {"elapsed_ms", row.elapsed_ms}};
    if (!row.explanation.empty()) entry["explanation"] = row.explanation;
    if (row.spread) entry["spread"] = SpreadJson(*row.spread);
    rows.push_back(std::move(entry));
  }
  return {{"caption", group.caption}, {"score", group.score}, {"rows", std::move(rows)}};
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
      lines.push_back({caption, value.get<std::string>()});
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

BenchGroup ReadGroup(const Reader& r, const Json& benchmark, const char* key,
                     const std::string& name) {
  const std::string path = std::string("benchmark.") + key + ".";
  const Json& g = r.Member(benchmark, key, "benchmark.");
  BenchGroup group;
  group.name = name;
  group.caption = r.String(g, "caption", path);
  group.score = r.Int(g, "score", path);
  const Json& rows = r.Member(g, "rows", path);
  if (!rows.is_array() || rows.size() != 8) r.NotAResultFile(path + "rows does not hold 8 rows");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string p = path + "rows[" + std::to_string(i) + "].";
    const Json& row = rows[i];
    BenchRow out;
    out.caption = r.String(row, "caption", p);
    out.text = r.String(row, "text", p);
    out.mark = r.Int(row, "mark", p);
    out.lost_percent = r.Number(row, "lost_percent", p);
    out.steal_percent = r.Number(row, "steal_percent", p);
    out.disturbed = r.Bool(row, "disturbed", p);
    out.ms = r.Int(row, "ms", p);
    out.elapsed_ms = r.OptionalInts(row, "elapsed_ms", p);
    if (row.contains("explanation")) out.explanation = r.String(row, "explanation", p);
    out.spread = r.OptionalSpread(row, p);
    group.rows.push_back(std::move(out));
  }
  return group;
}

constexpr std::array<const char*, 3> kGroupNames = {"ALU Speed", "FPU Speed", "Multi Thread Speed"};

}  // namespace

Json LinesJson(const std::vector<Line>& lines) {
  Json object = Json::object();
  for (const Line& l : lines) object[l.caption] = l.value;
  return object;
}

Json BenchmarkJson(const Benchmark& b) {
  Json doc = {{kGroupKeys[0], GroupJson(b.groups[0])},
              {kGroupKeys[1], GroupJson(b.groups[1])},
              {kGroupKeys[2], GroupJson(b.groups[2])},
              {"system_results", LinesJson(b.results)},
              {"total_score", b.total_score},
              {"checksum", b.checksum},
              {"status", b.status},
              {"disturbed", b.disturbed}};
  if (b.total_spread) doc["total_spread"] = SpreadJson(*b.total_spread);
  doc["workers"] = b.workers;
  return doc;
}

Json RecordJson(const ResultRecord& record) {
  return {{"program", record.program},
          {"version", record.version},
          {"time", record.time},
          {"format_version", record.format_version},
          {"cpu_info", LinesJson(record.cpu_info)},
          {"cpu_info_details", LinesJson(record.cpu_info_details)},
          {"benchmark", BenchmarkJson(record.benchmark)}};
}

std::string RecordText(const ResultRecord& record) {
  return RecordJson(record).dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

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
  record.cpu_info = r.Lines(doc, "cpu_info", "");
  if (doc.contains("cpu_info_details"))
    record.cpu_info_details = r.Lines(doc, "cpu_info_details", "");
  const Json& b = r.Member(doc, "benchmark", "");
  Benchmark& bench = record.benchmark;
  for (std::size_t g = 0; g < 3; ++g)
    bench.groups[g] = ReadGroup(r, b, kGroupKeys[g], kGroupNames[g]);
  bench.results = r.Lines(b, "system_results", "benchmark.");
  bench.total_score = r.Int(b, "total_score", "benchmark.");
  bench.checksum = r.String(b, "checksum", "benchmark.");
  bench.status = r.String(b, "status", "benchmark.");
  if (b.contains("workers")) bench.workers = r.Int(b, "workers", "benchmark.");
  const Json& disturbed = r.Member(b, "disturbed", "benchmark.");
  if (!disturbed.is_array()) r.NotAResultFile("benchmark.disturbed is not a list");
  for (const Json& line : disturbed) {
    if (!line.is_string()) r.NotAResultFile("benchmark.disturbed holds a value that is no text");
    bench.disturbed.push_back(line.get<std::string>());
  }
  if (b.contains("total_spread")) {
    const Json wrapper = {{"spread", b.at("total_spread")}};
    bench.total_spread = r.OptionalSpread(wrapper, "benchmark.total_");
  }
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
