// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hardware's own reports over a diagnostic run. The run reads them when
// it starts, when each row starts and ends, every few seconds at the run's
// pumps, and when it ends. A count that rises (a corrected or uncorrected
// memory error, a machine-check exception, a thermal throttling event) is a
// finding of the run; while a row ran it is also the row's, where the row
// can have caused it: memory errors belong to the RAM rows, the others to
// whichever row ran. The temperatures and clocks are kept as seen: each
// sensor's highest, each processor's lowest and highest clock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HardwareReports.h"
#include "KeepAlive.h"
#include "Screen.h"

namespace diag {

struct WatchedCounter {
  platform::CounterKind kind{};
  std::string where;
  bool detail = false;
  std::uint64_t first = 0;  // at the first reading of the run
  std::uint64_t last = 0;   // at the last one
  std::uint64_t rise = 0;   // the increases between readings, added up
  // The part of `rise` met while a row ran, by row (0 for row 1).
  std::map<std::size_t, std::uint64_t> rise_in_row;
  bool operator==(const WatchedCounter&) const = default;
};

struct WatchedTemperature {
  std::string sensor;
  std::string input;
  std::int64_t highest_millidegrees = 0;
  bool operator==(const WatchedTemperature&) const = default;
};

struct WatchedClock {
  int processor = 0;
  std::int64_t lowest_khz = 0;
  std::int64_t highest_khz = 0;
  std::int64_t last_khz = 0;
  bool operator==(const WatchedClock&) const = default;
};

struct HardwareReport {
  std::int32_t readings = 0;
  // Per platform::HardwareSource: read at least once in the run.
  std::array<bool, platform::kHardwareSources> available{};
  std::vector<WatchedCounter> counters;
  std::vector<WatchedTemperature> temperatures;
  std::vector<WatchedClock> clocks;

  // One reading. `row` ran since the last reading (none between rows);
  // `memory_row` says whether memory errors can be its. Returns whether a
  // count rose that is the row's.
  bool Add(const platform::HardwareSnapshot& snapshot, std::optional<std::size_t> row,
           bool memory_row);

  // How far the counts of a kind rose over the run: the controllers' (or
  // processors') own counts, or the parts' where only they are given.
  std::uint64_t Rise(platform::CounterKind kind) const;
  std::uint64_t RiseInRow(platform::CounterKind kind, std::size_t row) const;
  bool HasFindings() const;
  bool RowHasFindings(std::size_t row) const;

  bool operator==(const HardwareReport&) const = default;
};

// What rose over the run: "1 corrected memory error, 2 core throttling
// events"; "" when nothing did.
std::string HardwareFindingText(const HardwareReport& report);
// What rose while a row ran, with where: "1 corrected memory error (mc0
// csrow0)"; "" when nothing did.
std::string RowHardwareText(const HardwareReport& report, std::size_t row);

// How a run reads the reports; tests give fake readings and a fake clock.
struct HardwareWatching {
  // Nothing when the run is not to read them.
  std::function<platform::HardwareSnapshot()> read;
  MsClock clock;  // platform::TickClock when empty
  std::int32_t period_ms = 5000;
  // The machine's own reports (under platform::HardwareRoot()).
  static HardwareWatching Machine();
};

// The reading side of a run: keeps which row runs, reads when asked and
// when a period has passed at a pump, and calls `row_rose` when a count of
// the running row rose.
class HardwareWatch {
 public:
  HardwareWatch(const HardwareWatching& watching, HardwareReport& report,
                std::function<void(std::size_t)> row_rose)
      : watching_(watching), report_(report), row_rose_(std::move(row_rose)) {}

  void Read();
  void ReadIfDue();
  // The row now running (none between rows), and whether memory errors can
  // be its.
  void SetRow(std::optional<std::size_t> row, bool memory_row) {
    row_ = row;
    memory_row_ = memory_row;
  }

 private:
  std::uint32_t Now() const;

  const HardwareWatching& watching_;
  HardwareReport& report_;
  std::function<void(std::size_t)> row_rose_;
  std::optional<std::size_t> row_;
  bool memory_row_ = false;
  std::uint32_t last_read_ = 0;
};

// A screen that passes everything on and gives the watch its pumps.
class WatchedScreen final : public platform::ForwardingScreen {
 public:
  WatchedScreen(platform::Screen& inner, HardwareWatch& watch)
      : ForwardingScreen(inner), watch_(watch) {}
  // The reading comes first: a row it turns red shows at this pump.
  void Pump() override {
    watch_.ReadIfDue();
    ForwardingScreen::Pump();
  }

 private:
  HardwareWatch& watch_;
};

}  // namespace diag
