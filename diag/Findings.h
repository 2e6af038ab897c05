// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the diagnostic's tests find. Per row the run keeps the count of wrong
// values (64-bit and saturating: a count that cannot go higher stays at its
// maximum instead of ending the run) and the first wrong value met: where it
// was, what was expected and what was found. A test adds to them while it
// runs, so an error that ends a test loses nothing it found before.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "Topology.h"

namespace diag {

inline constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

// count + more for two counts (never negative), held at kMaxCount.
constexpr std::int64_t SaturatingAdd(std::int64_t count, std::int64_t more) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(count, more, &sum)) return kMaxCount;
  return sum;
}

// A value as a test wrote or computed it: a 32- or 64-bit integer, or the
// ten bytes of an extended float (sign and exponent in `high`); or, for a
// check of speed, a time in milliseconds (width 0).
struct Bits {
  std::uint64_t low = 0;
  std::uint16_t high = 0;
  int width = 64;  // 32, 64 or 80; 0 for milliseconds
  bool operator==(const Bits&) const = default;
};
Bits Bits32(std::int32_t value);
Bits Bits64(std::int64_t value);
Bits Bits80(long double value);
Bits Milliseconds(std::int64_t ms);  // ms >= 0

// "0x" and width / 4 upper-case hexadecimal digits; a time as its
// milliseconds in decimal and " ms".
std::string HexText(const Bits& bits);

// Where a wrong value was met: a byte offset in a memory test's block, or
// the iteration of a compute test (counted from 1 over the test's call).
enum class Place { kByteOffset, kIteration };

struct WrongValue {
  int row = 0;            // the row's number (DiagnosticRows.h), 1 for the top row
  std::int32_t pass = 0;  // 1 for the run's first pass
  std::string check;      // the check that met it ("reading", "walking ones", ...)
  Place place = Place::kByteOffset;
  std::int64_t where = 0;
  Bits expected;
  Bits found;
  // Of a row that ran on several threads, the one that met it (1 for the
  // first); 0 for a row on one thread.
  std::int32_t thread = 0;
  // The logical processor the check that met it ran on, as the system
  // numbers them; -1 when unknown.
  int processor = -1;
  bool operator==(const WrongValue&) const = default;
};

// Wrong values per logical processor: each is counted under the processor
// its check ran on when it met the value (-1: unknown). The counts of a row
// add up to the row's count.
using ProcessorCounts = std::map<int, std::int64_t>;

// "processor 0: 3, processor 1: 5", an unknown processor last as
// "processor unknown: 2".
std::string ProcessorCountsText(const ProcessorCounts& counts);

// "row 2, pass 1, reading: byte offset 0x28, expected 0x0000000000000001,
// found 0x0000040000000001"; "row 2, pass 1, thread 3, reading: ..." where
// the row ran on several threads (the offset is in that thread's block).
// With the processor its check ran on, named by its place in `topology`
// where known ("row 6, pass 1, processor 7 (package 0, core 3, thread 1),
// reading: ..."), and the bits that differ ("... found 0x...01 (1 bit
// differs: bit 0)").
std::string WrongValueText(const WrongValue& wrong, const platform::Topology* topology = nullptr);

// A row's result as its slot shows it: "done: " for a row whose test ran to
// its end, "stopped: " for one that "Stop it" cut short; then "Ok", or the
// count and " errors" (" error" for one).
std::string RowResultText(std::int64_t count, bool stopped = false);

// The hint of a row's slot: empty for a row without wrong values, else the
// count and the first wrong value.
// The counts by processor follow the count where any is known:
// "Wrong values found: 8 (processor 0: 3, processor 1: 5)."
std::string RowHintText(std::int64_t count, const std::optional<WrongValue>& first,
                        const ProcessorCounts& by_processor = {},
                        const platform::Topology* topology = nullptr);

// How fast a row's test computed: the floating-point operations it counted
// and the time they took, added up over the passes of a run. A fused
// multiply-add counts two operations, a multiply or an add one.
struct OperationRate {
  std::string unit;  // what computed them: "AVX2 FMA"
  std::int64_t operations = 0;
  std::int64_t nanoseconds = 0;
  double PerSecond() const {
    return nanoseconds > 0
               ? static_cast<double>(operations) * 1e9 / static_cast<double>(nanoseconds)
               : 0.0;
  }
  bool operator==(const OperationRate&) const = default;
};

// Where one call of a test puts what it finds. Bound to a row of the run
// state, it adds to that row's count and keeps its first wrong value; made
// without one, it keeps them itself (tests that call a test directly).
class Findings {
 public:
  Findings() : count_(&own_count_), first_(&own_first_) {}
  // first_met, when given, is called when the count leaves 0 (at most once).
  Findings(int row, std::int32_t pass, std::int64_t& count, std::optional<WrongValue>& first,
           std::function<void()> first_met = {})
      : row_(row), pass_(pass), count_(&count), first_(&first), first_met_(std::move(first_met)) {}
  Findings(const Findings&) = delete;
  Findings& operator=(const Findings&) = delete;

  // One wrong value: counted, under the processor the calling thread runs
  // on, and kept when it is the first.
  void Wrong(const char* check, Place place, std::int64_t where, Bits expected, Bits found);
  // Wrong values counted elsewhere (a loop that counts them in bulk, a fake
  // test): their number, counted under the processor the calling thread
  // runs on, and the first of them when it is known.
  void Add(std::int64_t count, const std::optional<WrongValue>& first = std::nullopt);
  // Wrong values another thread counted: their number, the first of them
  // when it is known, and their counts per processor; a part of the number
  // those counts do not cover is counted under -1.
  void Add(std::int64_t count, const std::optional<WrongValue>& first,
           const ProcessorCounts& by_processor);

  // Operations a test did in ns nanoseconds on `unit`: added to the rate
  // (which takes the unit's name).
  void Rate(const char* unit, std::int64_t operations, std::int64_t ns);
  // Rates go to `rate` (the run state's, for the row) from now on.
  void KeepRateIn(std::optional<OperationRate>& rate) { rate_ = &rate; }
  const std::optional<OperationRate>& rate() const { return *rate_; }

  // The counts per processor go to `counts` (the run state's, for the row)
  // from now on.
  void KeepProcessorCountsIn(ProcessorCounts& counts) { by_processor_ = &counts; }
  const ProcessorCounts& errors_by_processor() const { return *by_processor_; }

  std::int64_t count() const { return *count_; }
  const std::optional<WrongValue>& first() const { return *first_; }
  int row() const { return row_; }
  std::int32_t pass() const { return pass_; }
  // The thread the wrong values met from now on are told of (0: the row
  // runs on one thread).
  void SetThread(std::int32_t thread) { thread_ = thread; }

 private:
  int row_ = 0;
  std::int32_t pass_ = 0;
  std::int32_t thread_ = 0;
  std::int64_t own_count_ = 0;
  std::optional<WrongValue> own_first_;
  std::optional<OperationRate> own_rate_;
  std::optional<OperationRate>* rate_ = &own_rate_;
  ProcessorCounts own_by_processor_;
  ProcessorCounts* by_processor_ = &own_by_processor_;
  void CountOn(int processor, std::int64_t count);
  void KeepFirst(const std::optional<WrongValue>& first);
  void Counted(std::int64_t before);

  std::int64_t* count_;
  std::optional<WrongValue>* first_;
  std::function<void()> first_met_;
};

}  // namespace diag
