// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A result as JSON: the same document velistra-report prints for a
// benchmark run with --json, with the file format's version. Reading a file
// back checks everything it uses, so a file that is not a result file, is
// cut short or comes from a newer program is refused with one clear message.

#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "InfoPages.h"
#include "ResultRecord.h"

namespace results {

using Json = nlohmann::ordered_json;

// A result file that cannot be used; what() names the file and says why.
class ResultFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A page's captions by the keys of the figures they stand beside.
Json CaptionsJson(std::span<const sysinfo::PageSlot> page);
// One logical processor of processor.topology: its number, package, die,
// core, thread within the core, siblings, core type, capacity, microcode
// and highest clock; what the machine did not tell is null. The report
// names the processor a wrong value was met on with the same object.
Json LogicalProcessorJson(const platform::LogicalProcessor& processor);
// The "processor" object: the CPU Info page's figures as values, and the
// page's captions by the values' keys.
Json ProcessorJson(const Processor& processor);
// The "benchmark" object: the three groups with their rows, the scores,
// the total, the result code, and each spread when the run was repeated.
Json BenchmarkJson(const Benchmark& benchmark);
// Which parts of a record a run reached: a result file has both; a report
// has those it ran.
struct RecordParts {
  bool processor = true;
  bool benchmark = true;
};
// The whole file: program, version, time, format version and the parts.
Json RecordJson(const ResultRecord& record, RecordParts parts = {});
// JSON as this program writes it, to files and to standard output:
// indented, ending with a line break, text that is not UTF-8 replaced, and
// the control characters a dump leaves as they are (DEL, U+0080..U+009F)
// escaped, so that none reaches a terminal.
std::string JsonText(const Json& doc);
// The file's text: the JSON, indented, ending with a line break.
std::string RecordText(const ResultRecord& record);

// Reads a file's text back; `name` is how messages name the file. Throws
// ResultFileError.
ResultRecord ParseRecord(std::string_view text, const std::string& name);
// Reads the file at `path`: an ordinary file of at most 16 MiB. Throws
// ResultFileError.
ResultRecord LoadRecord(const std::string& path);

}  // namespace results
