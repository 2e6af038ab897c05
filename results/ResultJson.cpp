// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultJson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "InfoPages.h"
#include "RowTable.h"
#include "Topology.h"
#include "TopologyText.h"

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
                  {"elapsed_ms", row.elapsed_ms},
                  {"lost_ratio", row.lost_ratio},
                  {"steal_ratio", row.steal_ratio},
                  {"disturbed", row.disturbed},
                  {"processor", row.processor},
                  {"core_type", row.core_type.empty() ? Json(nullptr) : Json(row.core_type)}};
    if (!row.worker_error.empty()) entry["worker_error"] = row.worker_error;
    if (!row.explanation.empty()) entry["explanation"] = row.explanation;
    if (row.spread) entry["spread"] = SpreadJson(*row.spread);
    rows.push_back(std::move(entry));
  }
  return {{"caption", group.caption}, {"rows", std::move(rows)}};
}

constexpr double kAnyFinite = std::numeric_limits<double>::infinity();
constexpr double kLargestMark = INT32_MAX;
constexpr double kLowestClockHz = 1e6;
constexpr double kHighestClockHz = 1e11;

// A bound as a message gives it: "1", "2147483647", "0.5".
std::string Figure(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, ec == std::errc() ? end : text);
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
  // A whole number from `low` to `high`. Numbers beyond 2^63 are kept
  // apart from the signed ones, which they would otherwise wrap into.
  std::int64_t Whole(const Json& v, const std::string& what, std::int64_t low,
                     std::int64_t high) const {
    if (!v.is_number_integer()) NotAResultFile(what + " is not a whole number");
    const bool beyond = v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX;
    if (beyond || v.get<std::int64_t>() < low || v.get<std::int64_t>() > high)
      NotAResultFile(what + " is not within " + std::to_string(low) + " to " +
                     std::to_string(high));
    return v.get<std::int64_t>();
  }
  std::int32_t Int(const Json& object, const std::string& key, const std::string& path,
                   std::int32_t low = INT32_MIN, std::int32_t high = INT32_MAX) const {
    return static_cast<std::int32_t>(Whole(Member(object, key, path), path + key, low, high));
  }
  std::int64_t Int64(const Json& object, const std::string& key, const std::string& path) const {
    return Whole(Member(object, key, path), path + key, 0, INT64_MAX);
  }
  // A finite number from `low` to `high` (any finite number above `low`
  // when `high` is infinite).
  double Number(const Json& object, const std::string& key, const std::string& path, double low,
                double high = kAnyFinite) const {
    const Json& v = Member(object, key, path);
    if (!v.is_number()) NotAResultFile(path + key + " is not a number");
    // -0 is 0: a figure shown as "-0" would be a sign the program never made.
    const double n = v.get<double>() == 0 ? 0.0 : v.get<double>();
    if (!std::isfinite(n) || n < low || n > high)
      NotAResultFile(path + key +
                     (high == kAnyFinite
                          ? " is not a finite number of at least " + Figure(low)
                          : " is not a number from " + Figure(low) + " to " + Figure(high)));
    return n;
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
  // A list of whole numbers from 0 (times in ms) that older files may lack
  // (then empty).
  std::vector<std::int32_t> OptionalInts(const Json& object, const std::string& key,
                                         const std::string& path) const {
    std::vector<std::int32_t> values;
    if (!object.contains(key)) return values;
    const Json& v = object.at(key);
    if (!v.is_array()) NotAResultFile(path + key + " is not a list");
    for (std::size_t i = 0; i < v.size(); ++i) {
      values.push_back(static_cast<std::int32_t>(
          Whole(v[i], path + key + "[" + std::to_string(i) + "]", 0, INT32_MAX)));
    }
    return values;
  }
  std::optional<Spread> OptionalSpread(const Json& object, const std::string& path) const {
    if (!object.contains("spread")) return std::nullopt;
    const Json& s = object.at("spread");
    const std::string p = path + "spread.";
    const std::int32_t runs = Int(s, "runs", p);
    if (runs < 1) NotAResultFile(p + "runs is less than 1");
    // A spread of marks lies where marks do, its median between its ends.
    const Spread spread{runs, Number(s, "median", p, 0, kLargestMark),
                        Number(s, "min", p, 0, kLargestMark), Number(s, "max", p, 0, kLargestMark),
                        Number(s, "cv_percent", p, 0)};
    if (!(spread.min <= spread.median && spread.median <= spread.max))
      NotAResultFile(p + "median is not between min and max");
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

// A kind of core named by its key: "performance" or "efficiency".
platform::CoreType CoreTypeOf(const Reader& r, const Json& object, const std::string& path) {
  const std::optional<platform::CoreType> type =
      platform::CoreTypeOfKey(r.String(object, "core_type", path));
  if (!type) r.NotAResultFile(path + "core_type is not \"performance\", \"efficiency\" or null");
  return *type;
}

// Rows of version 1 files stand in table order, one for each row. Later
// files name each row by its key: they are taken by key, whatever their
// order, and a row of this program that a file lacks (one written before
// the row was added) stays missing rather than shifting its neighbours.
void ReadRows(const Reader& r, const Json& g, int version, const std::string& path,
              std::size_t group, BenchGroup& out) {
  const Json& rows = r.Member(g, "rows", path);
  const bench::Group which = bench::kGroupTable[group].group;
  const int count = bench::GroupRowCount(which);
  if (!rows.is_array()) r.NotAResultFile(path + "rows is not a list");
  if (version == 1 ? rows.size() != static_cast<std::size_t>(count)
                   : rows.size() > static_cast<std::size_t>(count))
    r.NotAResultFile(path + "rows does not hold " + std::to_string(count) + " rows");
  std::vector<std::pair<int, BenchRow>> taken;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string p = path + "rows[" + std::to_string(i) + "].";
    const Json& row = rows[i];
    int at = bench::GroupRow(group, i);
    if (version != 1) {
      at = bench::RowOfKey(which, r.String(row, "key", p));
      if (at < 0) r.NotAResultFile(p + "key names no row of this group");
      for (const auto& [before, unused] : taken)
        if (before == at) r.NotAResultFile(p + "key names a row given before");
    }
    const bench::RowDescription& d = bench::RowAt(at);
    BenchRow b;
    b.key = d.key;
    b.caption = r.String(row, "caption", p);
    b.mark = r.Int(row, "mark", p, 0);
    if (version == 1) {
      b.lost_ratio = r.Number(row, "lost_percent", p, 0, 100) / 100.0;
      b.steal_ratio = r.Number(row, "steal_percent", p, 0, 100) / 100.0;
    } else {
      b.lost_ratio = r.Number(row, "lost_ratio", p, 0, 1);
      b.steal_ratio = r.Number(row, "steal_ratio", p, 0, 1);
      if (row.contains("worker_error")) b.worker_error = r.String(row, "worker_error", p);
    }
    b.disturbed = r.Bool(row, "disturbed", p);
    b.elapsed_ms = r.OptionalInts(row, "elapsed_ms", p);
    // Files of earlier versions also give the slowest time alone, and
    // version 1 files only that.
    if (row.contains("ms")) {
      const std::int32_t ms = r.Int(row, "ms", p, 0);
      if (b.elapsed_ms.empty() && ms > 0)
        b.elapsed_ms.push_back(ms);
      else if (!b.elapsed_ms.empty() && ms != b.SlowestMs())
        r.NotAResultFile(p + "ms is not the slowest of elapsed_ms");
    }
    if (row.contains("explanation")) b.explanation = r.String(row, "explanation", p);
    b.spread = r.OptionalSpread(row, p);
    // Where the row ran: files written before it was kept lack it.
    if (row.contains("processor"))
      b.processor = r.Int(row, "processor", p, -1, platform::kProcessorNumberLimit - 1);
    if (row.contains("core_type") && !row.at("core_type").is_null()) {
      b.core_type = platform::CoreTypeKey(CoreTypeOf(r, row, p));
      if (b.processor < 0) r.NotAResultFile(p + "core_type is given for no processor");
    }
    taken.emplace_back(at, std::move(b));
  }
  std::sort(taken.begin(), taken.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  for (auto& [at, row] : taken) out.rows.push_back(std::move(row));
}

BenchGroup ReadGroup(const Reader& r, const Json& benchmark, int version, std::size_t group) {
  const std::string key(bench::kGroupTable[group].key);
  const std::string path = "benchmark." + key + ".";
  const Json& g = r.Member(benchmark, key, "benchmark.");
  BenchGroup out;
  out.key = key;
  out.caption = bench::kGroupTable[group].name;
  if (version == 1) out.score = r.Int(g, "score", path, 0);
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
  bench.total_score = r.Int(b, "total_score", "benchmark.", 0);
  bench.result_code = r.String(b, "checksum", "benchmark.");
  if (b.contains("workers")) bench.workers = r.Int(b, "workers", "benchmark.", 0);
}

// A value the machine did not tell is null.
std::optional<std::int64_t> OptionalWhole(const Reader& r, const Json& object,
                                          const std::string& key, const std::string& path,
                                          std::int64_t high) {
  const Json& v = r.Member(object, key, path);
  if (v.is_null()) return std::nullopt;
  return r.Whole(v, path + key, 0, high);
}

platform::LogicalProcessor ReadLogicalProcessor(const Reader& r, const Json& l,
                                                const std::string& path) {
  platform::LogicalProcessor out;
  out.number = r.Int(l, "number", path, 0, platform::kProcessorNumberLimit - 1);
  for (auto [field, key] : {std::pair{&out.package, "package"}, std::pair{&out.die, "die"},
                            std::pair{&out.core, "core"}, std::pair{&out.thread, "thread"},
                            std::pair{&out.capacity, "capacity"}})
    if (const auto v = OptionalWhole(r, l, key, path, INT32_MAX)) *field = static_cast<int>(*v);
  const Json& siblings = r.Member(l, "siblings", path);
  if (!siblings.is_array()) r.NotAResultFile(path + "siblings is not a list");
  for (const Json& s : siblings)
    out.siblings.push_back(
        static_cast<int>(r.Whole(s, path + "siblings[]", 0, platform::kProcessorNumberLimit - 1)));
  const Json& type = r.Member(l, "core_type", path);
  if (!type.is_null()) out.core_type = CoreTypeOf(r, l, path);
  if (!r.Member(l, "microcode", path).is_null()) out.microcode = r.String(l, "microcode", path);
  out.max_khz = OptionalWhole(r, l, "max_khz", path, INT64_MAX);
  return out;
}

Processor ReadProcessor(const Reader& r, const Json& doc) {
  const Json& p = r.Member(doc, "processor", "");
  const std::string path = "processor.";
  Processor out;
  out.name = r.String(p, "name", path);
  out.family_id = r.String(p, "family_id", path);
  out.vendor = r.String(p, "vendor", path);
  out.features = Texts(r, p, "features", path);
  out.logical_processors = static_cast<std::uint32_t>(r.Int(p, "logical_processors", path, 0));
  // A clock the program measured lies between 1 MHz and 100 GHz; 0 where
  // none was.
  out.clock_hz = r.Number(p, "clock_hz", path, 0, kHighestClockHz);
  if (out.clock_hz != 0 && out.clock_hz < kLowestClockHz)
    r.NotAResultFile(path + "clock_hz is not 0 or a number from " + Figure(kLowestClockHz) +
                     " to " + Figure(kHighestClockHz));
  if (p.contains("loaded_clock_hz"))
    out.loaded_clock_hz = r.Number(p, "loaded_clock_hz", path, kLowestClockHz, kHighestClockHz);
  for (auto [cache, level] : {std::pair{&out.l1, "l1"}, std::pair{&out.l2, "l2"}}) {
    const std::string l = level;
    cache->bytes = r.Int64(p, l + "_bytes", path);
    cache->source = r.String(p, l + "_source", path);
    cache->read_bytes_per_second = r.Int64(p, l + "_read_bytes_per_second", path);
  }
  out.cache_description_source = r.String(p, "cache_description_source", path);
  out.memory_read_bytes_per_second = r.Int64(p, "memory_read_bytes_per_second", path);
  if (p.contains("memory_read_block_bytes"))
    out.memory_read_block_bytes = r.Int64(p, "memory_read_block_bytes", path);
  out.memory_write_bytes_per_second = r.Int64(p, "memory_write_bytes_per_second", path);
  if (p.contains("topology")) {
    const Json& topology = p["topology"];
    if (!topology.is_array()) r.NotAResultFile(path + "topology is not a list");
    for (std::size_t i = 0; i < topology.size(); ++i)
      out.topology.push_back(
          ReadLogicalProcessor(r, topology[i], path + "topology[" + std::to_string(i) + "]."));
  }
  return out;
}

void ReadVersion2(const Reader& r, const Json& doc, ResultRecord& record) {
  record.processor = ReadProcessor(r, doc);
  const Json& b = r.Member(doc, "benchmark", "");
  Benchmark& bench = record.benchmark;
  for (std::size_t g = 0; g < 3; ++g) {
    bench.groups[g] = ReadGroup(r, b, 2, g);
    bench.groups[g].score = r.Int(b, std::string(bench::kGroupTable[g].score_key), "benchmark.", 0);
  }
  bench.total_score = r.Int(b, "total_score", "benchmark.", 0);
  bench.result_code = r.String(b, "result_code", "benchmark.");
  bench.workers = r.Int(b, "workers", "benchmark.", 0);
}

}  // namespace

Json CaptionsJson(std::span<const sysinfo::PageSlot> page) {
  Json captions = Json::object();
  for (const sysinfo::PageSlot& slot : page) captions[std::string(slot.key)] = slot.caption;
  return captions;
}

namespace {

template <typename T>
Json OrNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

Json LogicalProcessorJson(const platform::LogicalProcessor& p) {
  const char* type = platform::CoreTypeKey(p.core_type);
  return {{"number", p.number},
          {"package", OrNull(p.package)},
          {"die", OrNull(p.die)},
          {"core", OrNull(p.core)},
          {"thread", OrNull(p.thread)},
          {"siblings", p.siblings},
          {"core_type", type != nullptr ? Json(type) : Json(nullptr)},
          {"capacity", OrNull(p.capacity)},
          {"microcode", OrNull(p.microcode)},
          {"max_khz", OrNull(p.max_khz)}};
}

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
  doc["memory_read_block_bytes"] = p.memory_read_block_bytes;
  doc["memory_write_bytes_per_second"] = p.memory_write_bytes_per_second;
  doc["topology"] = Json::array();
  for (const platform::LogicalProcessor& l : p.topology)
    doc["topology"].push_back(LogicalProcessorJson(l));
  doc["captions"] = CaptionsJson(sysinfo::kCpuInfoPage);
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

Json RecordJson(const ResultRecord& record, RecordParts parts) {
  Json doc = {{"program", record.program},
              {"version", record.version},
              {"time", record.time},
              {"format_version", record.format_version}};
  if (!record.host.empty()) doc["host"] = record.host;
  if (parts.processor) doc["processor"] = ProcessorJson(record.processor);
  if (parts.benchmark) doc["benchmark"] = BenchmarkJson(record.benchmark);
  return doc;
}

std::string JsonText(const Json& doc) {
  const std::string dumped = doc.dump(2, ' ', false, Json::error_handler_t::replace);
  std::string text;
  text.reserve(dumped.size() + 1);
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto byte = static_cast<unsigned char>(dumped[i]);
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    // The dump is well-formed UTF-8 whose structure is ASCII: C2 is always
    // the lead byte of a character in a string, and C2 80..C2 9F is
    // U+0080..U+009F. The dump escapes C0 only; these and DEL would reach a
    // terminal that shows the output as they are.
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", next);
      text += escape;
      ++i;
    } else if (byte == 0x7F) {
      text += "\\u007f";
    } else {
      text += dumped[i];
    }
  }
  text += '\n';
  return text;
}

std::string RecordText(const ResultRecord& record) {
  return JsonText(RecordJson(record));
}

namespace {

void ReadTotalSpread(const Reader& r, const Json& b, Benchmark& bench) {
  if (!b.contains("total_spread")) return;
  const Json wrapper = {{"spread", b.at("total_spread")}};
  bench.total_spread = r.OptionalSpread(wrapper, "benchmark.total_");
}

}  // namespace

namespace {

// Bounds no result file comes near (it is tens of kilobytes, a few levels
// deep, its largest object some twenty keys, its texts a few lines), so that a file made to exhaust
// the reader is refused before it can: the nesting before the stack runs
// out, the keys of one object before their look-ups take minutes (an ordered
// object finds a key by going through the others), the values before the
// document outgrows memory.
constexpr std::size_t kLargestFile = 16 << 20;
constexpr int kDeepestNesting = 64;
constexpr std::size_t kMostKeys = 256;
constexpr std::size_t kMostValues = 100000;
// The parser copies a text as it reads it and again into the document: a
// text the size of the file would take three times the file's memory.
constexpr std::size_t kLongestText = 64 * 1024;

// The length in bytes of the longest text (between double quotes, escapes
// counted as written) in JSON `text`; a text cut short counts up to the end.
std::size_t LongestText(std::string_view text) {
  std::size_t longest = 0;
  std::size_t start = 0;
  bool inside = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!inside) {
      if (text[i] == '"') inside = true, start = i + 1;
    } else if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      inside = false;
      longest = std::max(longest, i - start);
    }
  }
  return inside ? std::max(longest, text.size() - start) : longest;
}

// The parser's message, at most one short line of it.
std::string Shortened(std::string text) {
  constexpr std::size_t kLongest = 160;
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

Json ParseBounded(std::string_view text, const Reader& r, const std::string& name) {
  // The JSON reader takes a NUL byte for the end of its input: the bytes
  // after one would go unread, so a document must end the file.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    r.NotAResultFile("a NUL byte at byte " + std::to_string(nul));
  if (LongestText(text) > kLongestText)
    r.NotAResultFile("a text of more than " + std::to_string(kLongestText) + " bytes");
  std::vector<std::size_t> keys(2);  // of the open object at each depth
  std::size_t values = 0;
  const Json::parser_callback_t bounds = [&](int depth, Json::parse_event_t event, Json&) {
    const auto level = static_cast<std::size_t>(depth);
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (depth >= kDeepestNesting)
          r.NotAResultFile("values nested deeper than " + std::to_string(kDeepestNesting) +
                           " levels");
        // Its keys are reported one level deeper.
        if (keys.size() < level + 2) keys.resize(level + 2);
        keys[level + 1] = 0;
        [[fallthrough]];
      case Json::parse_event_t::value:
        if (++values > kMostValues)
          r.NotAResultFile("more than " + std::to_string(kMostValues) + " values");
        break;
      case Json::parse_event_t::key:
        if (++keys[level] > kMostKeys)
          r.NotAResultFile("an object of more than " + std::to_string(kMostKeys) + " keys");
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), bounds);
  } catch (const Json::parse_error& e) {
    if (text.empty()) throw ResultFileError(name + ": truncated (the file is empty)");
    // The parser stops at the end of the text when the JSON is cut short.
    if (e.byte >= text.size())
      throw ResultFileError(name + ": truncated (the JSON document ends early)");
    throw ResultFileError(name + ": not JSON (" + Shortened(e.what()) + ")");
  } catch (const Json::out_of_range&) {
    // 1e309, or an integer of more digits than a double holds: the parser
    // refuses it rather than keep an infinity.
    r.NotAResultFile("a number beyond the range of a double");
  }
}

// What a file that is not an ordinary file is, for the message.
std::string Kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

 private:
  int fd_;
};

// The whole text of a result file. Only an ordinary file of at most
// kLargestFile bytes is read: a FIFO would wait for a writer, a device may
// never end, and a file of /proc gives its size as 0, so the size is checked
// before the reading and again while it goes on.
std::string ReadResultFile(const std::string& path) {
  const auto unreadable = [&path](int error) {
    return ResultFileError(path + ": cannot be read: " + std::strerror(error));
  };
  const ResultFileError too_large(path + ": too large for a result file (more than " +
                                  std::to_string(kLargestFile >> 20) + " MiB)");
  // O_NONBLOCK: opening a FIFO does not wait for a writer; O_NOCTTY: a
  // terminal named here never becomes this program's.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw unreadable(errno);
  const Descriptor closes(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw unreadable(errno);
  if (S_ISDIR(st.st_mode)) throw ResultFileError(path + ": is a directory");
  if (!S_ISREG(st.st_mode))
    throw ResultFileError(path + ": is not a regular file (" + Kind(st.st_mode) + ")");
  if (st.st_size > static_cast<off_t>(kLargestFile)) throw too_large;
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw unreadable(errno);
    if (n == 0) return text;
    if (text.size() + static_cast<std::size_t>(n) > kLargestFile) throw too_large;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

ResultRecord ParseRecord(std::string_view text, const std::string& name) {
  const Reader r(name);
  const Json doc = ParseBounded(text, r, name);
  if (!doc.is_object()) r.NotAResultFile("the JSON is no object");
  ResultRecord record;
  record.program = r.String(doc, "program", "");
  if (record.program != "velistra-report" && record.program != "velistra")
    r.NotAResultFile("program is \"" + Shortened(record.program) + "\"");
  record.format_version = r.Int(doc, "format_version", "");
  if (record.format_version > kFormatVersion)
    throw ResultFileError(name + ": format version " + std::to_string(record.format_version) +
                          " comes from a newer program; this one reads up to version " +
                          std::to_string(kFormatVersion));
  if (record.format_version < 1) r.NotAResultFile("format_version is less than 1");
  record.version = r.String(doc, "version", "");
  record.time = r.String(doc, "time", "");
  if (doc.contains("host")) record.host = r.String(doc, "host", "");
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
  return ParseRecord(ReadResultFile(path), path);
}

}  // namespace results
