// SPDX-License-Identifier: GPL-3.0-or-later
#include "HardwareWatch.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <tuple>
#include <utility>

#include "Clock.h"

namespace diag {
namespace {

using platform::CounterKind;

// Turns successive hardware snapshots into findings. HardwareWatch takes a snapshot through its
// reader and passes it to HardwareReport::Add, which compares each counter with its value at the
// previous reading and credits increases to the run and, where allowed, to the running row. The
// rise queries and the two text functions then work from those stored increases, so the row must
// be set before the reading that ends its stretch. The first reading of a counter sets its
// baseline and yields no finding.
constexpr CounterKind kKinds[] = {CounterKind::kCorrectedMemory, CounterKind::kUncorrectedMemory,
                                  CounterKind::kMachineCheck, CounterKind::kCoreThrottle,
                                  CounterKind::kPackageThrottle};
static_assert(std::size(kKinds) == platform::kCounterKinds);

// A row's text names this many places at most ("cpu0, cpu1, ... and 250
// more").
constexpr std::size_t kPlacesShown = 8;

bool IsMemoryKind(CounterKind kind) {
  return kind == CounterKind::kCorrectedMemory || kind == CounterKind::kUncorrectedMemory;
}

// Stops at UINT64_MAX because a wrapped sum could come out as 0, which the findings checks take
// for no rise.
std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// The sum of `part` over the counters of a kind: over the whole counts, or
// over the parts where the reports have no whole count of that kind.
template <typename Part>
std::uint64_t KindSum(const HardwareReport& report, CounterKind kind, Part part) {
  // Whole counts and their parts may describe the same events, so adding both would count twice: a
  // whole count up by 3 with parts up by 1 and 2 gives 3, not 6. One whole count of the kind
  // anywhere in the report leaves out its parts.
  const bool has_whole =
      std::any_of(report.counters.begin(), report.counters.end(),
                  [kind](const WatchedCounter& c) { return c.kind == kind && !c.detail; });
  std::uint64_t sum = 0;
  for (const WatchedCounter& c : report.counters)
    if (c.kind == kind && c.detail != has_whole) sum = SaturatingSum(sum, part(c));
  return sum;
}

// Looks up with find because the counter is const and a missing row simply means no rise.
std::uint64_t RowRise(const WatchedCounter& c, std::size_t row) {
  const auto it = c.rise_in_row.find(row);
  return it == c.rise_in_row.end() ? 0 : it->second;
}

}  // namespace

bool HardwareReport::Add(const platform::HardwareSnapshot& snapshot, std::optional<std::size_t> row,
                         bool memory_row) {
  if (readings < INT32_MAX) ++readings;
  for (std::size_t i = 0; i < available.size(); ++i) available[i] |= snapshot.available[i];

  // The keys view the strings inside `counters`, so that vector must not grow while the index is
  // in use; new counters wait in `added` until the loop is over.
  std::map<std::pair<CounterKind, std::string_view>, std::size_t> index;
  for (std::size_t i = 0; i < counters.size(); ++i)
    index.emplace(std::pair<CounterKind, std::string_view>(counters[i].kind, counters[i].where), i);
  bool row_rose = false;
  std::vector<WatchedCounter> added;
  for (const platform::HardwareCounter& c : snapshot.counters) {
    const auto it = index.find({c.kind, c.where});
    if (it == index.end()) {
      // A count first read now has nothing to rise from.
      added.push_back({c.kind, c.where, c.detail, c.value, c.value, 0, {}});
      continue;
    }
    WatchedCounter& w = counters[it->second];
    // A count that went down was reset (by hand, or a driver reloaded): it
    // rises from its new value.
    if (c.value > w.last) {
      const std::uint64_t rise = c.value - w.last;
      w.rise = SaturatingSum(w.rise, rise);
      // A memory error met during a row that is not a memory row still counts for the run, but is
      // credited to no row.
      if (row && (memory_row || !IsMemoryKind(c.kind))) {
        w.rise_in_row[*row] = SaturatingSum(w.rise_in_row[*row], rise);
        row_rose = true;
      }
    }
    // Set after a fall too: readings of 10, 2 and 5 give a rise of 3, all of it from the last
    // step.
    w.last = c.value;
  }
  counters.insert(counters.end(), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));

  for (const platform::TemperatureReading& t : snapshot.temperatures) {
    const auto it = std::find_if(
        temperatures.begin(), temperatures.end(),
        [&t](const WatchedTemperature& w) { return w.sensor == t.sensor && w.input == t.input; });
    if (it == temperatures.end())
      temperatures.push_back({t.sensor, t.input, t.millidegrees});
    else
      it->highest_millidegrees = std::max(it->highest_millidegrees, t.millidegrees);
  }
  for (const platform::ProcessorClock& c : snapshot.clocks) {
    const auto it = std::find_if(clocks.begin(), clocks.end(), [&c](const WatchedClock& w) {
      return w.processor == c.processor;
    });
    if (it == clocks.end()) {
      clocks.push_back({c.processor, c.khz, c.khz, c.khz});
    } else {
      it->lowest_khz = std::min(it->lowest_khz, c.khz);
      it->highest_khz = std::max(it->highest_khz, c.khz);
      it->last_khz = c.khz;
    }
  }
  return row_rose;
}

std::uint64_t HardwareReport::Rise(CounterKind kind) const {
  return KindSum(*this, kind, [](const WatchedCounter& c) { return c.rise; });
}

std::uint64_t HardwareReport::RiseInRow(CounterKind kind, std::size_t row) const {
  return KindSum(*this, kind, [row](const WatchedCounter& c) { return RowRise(c, row); });
}

bool HardwareReport::HasFindings() const {
  return std::any_of(std::begin(kKinds), std::end(kKinds),
                     [this](CounterKind k) { return Rise(k) > 0; });
}

// Goes by RiseInRow, so a part's rise does not count here when the kind has a whole count.
bool HardwareReport::RowHasFindings(std::size_t row) const {
  return std::any_of(std::begin(kKinds), std::end(kKinds),
                     [this, row](CounterKind k) { return RiseInRow(k, row) > 0; });
}

std::string HardwareFindingText(const HardwareReport& report) {
  std::string text;
  for (const CounterKind kind : kKinds)
    if (const std::uint64_t rise = report.Rise(kind); rise > 0)
      text += (text.empty() ? "" : ", ") + platform::CounterText(kind, rise);
  return text;
}

std::string RowHardwareText(const HardwareReport& report, std::size_t row) {
  std::string text;
  for (const CounterKind kind : kKinds) {
    const std::uint64_t rise = report.RiseInRow(kind, row);
    if (rise == 0) continue;
    // Where: the parts that rose (a memory module says more than its
    // controller), else the whole counts.
    std::vector<std::string_view> places;
    // Parts are tried first and whole counts only if no part rose, so the two are never mixed in
    // one list. The number in the text still comes from RiseInRow.
    for (const bool detail : {true, false}) {
      for (const WatchedCounter& c : report.counters)
        if (c.kind == kind && c.detail == detail && RowRise(c, row) > 0) places.push_back(c.where);
      if (!places.empty()) break;
    }
    std::string where;
    for (std::size_t i = 0; i < places.size() && i < kPlacesShown; ++i)
      where += std::string(i ? ", " : "") + std::string(places[i]);
    // With 10 places, the first 8 are named and " and 2 more" follows.
    if (places.size() > kPlacesShown)
      where += " and " + std::to_string(places.size() - kPlacesShown) + " more";
    text += (text.empty() ? "" : ", ") + platform::CounterText(kind, rise) + " (" + where + ")";
  }
  return text;
}

HardwareWatching HardwareWatching::Machine() {
  HardwareWatching watching;
  // The root is looked up once, here, and kept in the closure for every later reading.
  watching.read = [root = platform::HardwareRoot()] { return platform::ReadHardwareReports(root); };
  return watching;
}

std::uint32_t HardwareWatch::Now() const {
  return watching_.clock ? watching_.clock() : platform::TickClock();
}

void HardwareWatch::Read() {
  if (!watching_.read) return;
  const platform::HardwareSnapshot snapshot = watching_.read();
  // Taken after the reading, so the time a slow reading needs does not count towards the next
  // period. A direct call restarts the period as well.
  last_read_ = Now();
  // Add stands first so that the reading is recorded even with no row or callback; the callback
  // then finds the report already updated.
  if (report_.Add(snapshot, row_, memory_row_) && row_ && row_rose_) row_rose_(*row_);
}

void HardwareWatch::ReadIfDue() {
  if (!watching_.read) return;
  // With a period of 5000, a pump at 4999 ms reads nothing and one at 5000 ms reads.
  if (platform::ElapsedMs(last_read_, Now()) >= watching_.period_ms) Read();
}

}  // namespace diag
