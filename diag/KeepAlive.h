// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the window answering during a test's long stretches of work. A test
// sends every pump of its own through here and reports its work as it goes;
// after each kCheckEvery units of work since the last pump (elements or
// iterations, tens of microseconds at full speed) this looks at the clock,
// and once kKeepAliveMs have passed since the last pump it pumps too. So the
// window repaints, counts its seconds and sees "Stop it" several times per
// long step, while a small test never reaches kCheckEvery between its own
// pumps and keeps exactly the pumps it is written with.

#include <cstdint>
#include <functional>

#include "Clock.h"
#include "Screen.h"

namespace diag {

// Milliseconds, as platform::TickClock counts them; tests pass their own.
using MsClock = std::function<std::uint32_t()>;

class KeepAlive {
 public:
  static constexpr std::int64_t kCheckEvery = std::int64_t{1} << 16;
  static constexpr std::int32_t kKeepAliveMs = 50;

  KeepAlive(platform::Screen& screen, const MsClock& clock)
      : screen_(screen), clock_(clock), last_pump_(Now()) {}

  // A pump the test makes at its own point.
  void Pump() {
    screen_.Pump();
    Restart();
  }

  // units of work done since the last call; pumps when one is due. Returns
  // whether it pumped (the stop flag may have changed).
  [[gnu::always_inline]] bool Work(std::int64_t units) {
    work_ += units;
    if (work_ < kCheckEvery) [[likely]]
      return false;
    work_ = 0;
    if (platform::ElapsedMs(last_pump_, Now()) < kKeepAliveMs) return false;
    Pump();
    return true;
  }

  // Pumps when kKeepAliveMs have passed since the last pump, whatever the
  // work; for waits whose work is done elsewhere (worker threads).
  bool PumpIfDue() {
    if (platform::ElapsedMs(last_pump_, Now()) < kKeepAliveMs) return false;
    Pump();
    return true;
  }

  // Milliseconds until the next pump falls due (0 when it is due).
  std::int32_t MsUntilDue() {
    const std::int32_t left = kKeepAliveMs - platform::ElapsedMs(last_pump_, Now());
    return left > 0 ? left : 0;
  }

 private:
  std::uint32_t Now() const { return clock_ ? clock_() : platform::TickClock(); }
  void Restart() {
    work_ = 0;
    last_pump_ = Now();
  }

  platform::Screen& screen_;
  const MsClock& clock_;
  std::uint32_t last_pump_;
  std::int64_t work_ = 0;
};

}  // namespace diag
