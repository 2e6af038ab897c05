// SPDX-License-Identifier: GPL-3.0-or-later
#include "Findings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Affinity.h"
#include "DifferingBits.h"

namespace diag {

// Turns typed values into Bits, collects wrong values through Findings and words them for a row's
// slot and hint. A test reports through Wrong or one of the Add overloads, which write through
// pointers to the object's own fields or to the run state's. Each raises the row's count, books it
// under a processor, keeps the first wrong value and calls Counted last. Nothing here locks, so
// threads must not report to the same Findings at once.
Bits Bits32(std::int32_t value) {
  return {static_cast<std::uint32_t>(value), 0, 32};
}

Bits Bits64(std::int64_t value) {
  return {static_cast<std::uint64_t>(value), 0, 64};
}

// Width 0 makes HexText print a decimal time and BitsThatDiffer return nothing.
Bits Milliseconds(std::int64_t ms) {
  return {static_cast<std::uint64_t>(ms), 0, 0};
}

Bits Bits80(long double value) {
  // The 80-bit format: the 64-bit significand, then sign and exponent; the
  // bytes after the tenth are padding.
  static_assert(std::numeric_limits<long double>::digits == 64);
  Bits bits{0, 0, 80};
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof bytes);
  // Relies on the little-endian layout: 1.0L gives low 0x8000000000000000 and high 0x3FFF. The
  // padding is never copied into the result, so it cannot make equal values differ.
  std::memcpy(&bits.low, bytes, 8);
  std::memcpy(&bits.high, bytes + 8, 2);
  return bits;
}

std::string HexText(const Bits& bits) {
  // The longest text is a time of 20 digits with " ms" and the terminator, 24 bytes.
  char text[32];
  if (bits.width == 0)
    std::snprintf(text, sizeof text, "%llu ms", static_cast<unsigned long long>(bits.low));
  else if (bits.width == 80)
    std::snprintf(text, sizeof text, "0x%04X%016llX", unsigned{bits.high},
                  static_cast<unsigned long long>(bits.low));
  else if (bits.width == 32)
    std::snprintf(text, sizeof text, "0x%08llX",
                  static_cast<unsigned long long>(bits.low & 0xFFFFFFFFu));
  else
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits.low));
  return text;
}

std::string WrongValueText(const WrongValue& wrong, const platform::Topology* topology) {
  std::string where;
  if (wrong.place == Place::kByteOffset) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "byte offset 0x%llX",
                  static_cast<unsigned long long>(wrong.where));
    where = offset;
  } else {
    where = "iteration " + std::to_string(wrong.where);
  }
  const std::string thread =
      wrong.thread > 0 ? ", thread " + std::to_string(wrong.thread) : std::string();
  std::string processor;
  // A processor the topology does not list, or a call without a topology, falls back to the bare
  // number.
  if (wrong.processor >= 0) {
    const platform::LogicalProcessor* known =
        topology != nullptr ? topology->Find(wrong.processor) : nullptr;
    processor = ", " + (known != nullptr ? platform::ProcessorPlaceText(*known)
                                         : "processor " + std::to_string(wrong.processor));
  }
  std::string bits;
  // A speed finding holds times, so it gets no bit list.
  if (const std::optional<DifferingBits> d = BitsThatDiffer(wrong.expected, wrong.found);
      d && d->count > 0)
    bits = " (" + DifferingBitsText(*d) + ")";
  return "row " + std::to_string(wrong.row) + ", pass " + std::to_string(wrong.pass) + thread +
         processor + ", " + wrong.check + ": " + where + ", expected " + HexText(wrong.expected) +
         ", found " + HexText(wrong.found) + bits;
}

std::string ProcessorCountsText(const ProcessorCounts& counts) {
  std::string text;
  // The map sorts -1 first, so the loop passes over it and the unknown count is appended
  // afterwards.
  for (const auto& [processor, count] : counts)
    if (processor >= 0)
      text += (text.empty() ? "" : ", ") + ("processor " + std::to_string(processor)) + ": " +
              std::to_string(count);
  if (const auto unknown = counts.find(-1); unknown != counts.end())
    text += (text.empty() ? "" : ", ") + std::string("processor unknown: ") +
            std::to_string(unknown->second);
  return text;
}

std::string RowResultText(std::int64_t count, bool stopped) {
  const std::string how = stopped ? "stopped: " : "done: ";
  if (count == 0) return how + "Ok";
  return how + std::to_string(count) + (count == 1 ? " error" : " errors");
}

std::string RowHintText(std::int64_t count, const std::optional<WrongValue>& first,
                        const ProcessorCounts& by_processor, const platform::Topology* topology) {
  if (count == 0) return "";
  std::string hint = "Wrong values found: " + std::to_string(count);
  if (!by_processor.empty()) hint += " (" + ProcessorCountsText(by_processor) + ")";
  hint += ".";
  // The first value can be missing although the count is not zero, when Add was given only a
  // number.
  if (first) hint += " First: " + WrongValueText(*first, topology) + ".";
  return hint;
}

// Only a wrong value asks where the thread runs: the checks' loops that
// meet none pay nothing for it.
void Findings::Wrong(const char* check, Place place, std::int64_t where, Bits expected,
                     Bits found) {
  // Asked once, so the count and the kept value name the same processor even if the thread moves
  // meanwhile.
  const int processor = platform::CurrentProcessor();
  const std::int64_t before = *count_;
  *count_ = SaturatingAdd(*count_, 1);
  CountOn(processor, 1);
  if (!first_->has_value())
    *first_ = WrongValue{row_, pass_, check, place, where, expected, found, thread_, processor};
  Counted(before);
}

void Findings::Add(std::int64_t count, const std::optional<WrongValue>& first) {
  // A call without a positive count changes nothing, and its first value is dropped too.
  if (count <= 0) return;
  const std::int64_t before = *count_;
  *count_ = SaturatingAdd(*count_, count);
  CountOn(platform::CurrentProcessor(), count);
  KeepFirst(first);
  Counted(before);
}

void Findings::Add(std::int64_t count, const std::optional<WrongValue>& first,
                   const ProcessorCounts& by_processor) {
  if (count <= 0) return;
  const std::int64_t before = *count_;
  *count_ = SaturatingAdd(*count_, count);
  std::int64_t covered = 0;
  for (const auto& [processor, n] : by_processor) {
    // Trims the parts so that they never exceed count. With count 5 and parts 3 and 4, the second
    // is cut to 2; with a single part of 3, the remaining 2 go under -1 below.
    const std::int64_t part = std::min(n, count - covered);
    if (part <= 0) continue;
    CountOn(processor, part);
    covered += part;
  }
  if (covered < count) CountOn(-1, count - covered);
  KeepFirst(first);
  Counted(before);
}

// Keeps an earlier first value if there is one. A copied value gets this object's row and pass,
// because a worker thread may leave both at 0, while its thread and processor stay as reported.
void Findings::KeepFirst(const std::optional<WrongValue>& first) {
  if (first_->has_value() || !first) return;
  *first_ = *first;
  (*first_)->row = row_;
  (*first_)->pass = pass_;
}

void Findings::CountOn(int processor, std::int64_t count) {
  // The first report for a processor creates its entry at zero.
  std::int64_t& counted = (*by_processor_)[processor];
  counted = SaturatingAdd(counted, count);
}

void Findings::Rate(const char* unit, std::int64_t operations, std::int64_t ns) {
  // Sums operations and time separately, so longer calls weigh more in PerSecond: two calls of
  // 1000 operations in 500 ns each give 2000 in 1000 ns, or 2e9 per second. The unit is that of
  // the latest call.
  OperationRate& rate = rate_->has_value() ? **rate_ : rate_->emplace();
  rate.unit = unit;
  rate.operations = SaturatingAdd(rate.operations, operations);
  rate.nanoseconds = SaturatingAdd(rate.nanoseconds, ns);
}

// Callers pass the count from before their own addition, which is positive, so zero here means the
// count has just left 0. Running last lets the callback see the updated count and first value.
void Findings::Counted(std::int64_t before) {
  if (before == 0 && first_met_) first_met_();
}

}  // namespace diag
