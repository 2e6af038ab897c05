// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A diagnostic row's test as a pass calls it.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "Findings.h"
#include "Screen.h"

namespace diag {

struct RunState;
struct CacheParameters;

// A test puts the wrong values it meets into the row's findings as it goes.
// A test may instead return how many it met (fakes that know no details):
// the count is added to the findings.
class RowTest {
 public:
  using Run =
      std::function<void(platform::Screen&, const RunState&, const CacheParameters&, Findings&)>;
  using Counting =
      std::function<std::int64_t(platform::Screen&, const RunState&, const CacheParameters&)>;

  RowTest() = default;
  template <typename F>
  requires std::is_invocable_v<F&, platform::Screen&, const RunState&, const CacheParameters&,
                               Findings&>
  RowTest(F f) : run_(std::move(f)) {}
  template <typename F>
  requires std::is_invocable_r_v<std::int64_t, F&, platform::Screen&, const RunState&,
                                 const CacheParameters&>
  RowTest(F f)
      : run_([counting = Counting(std::move(f))](platform::Screen& s, const RunState& r,
                                                 const CacheParameters& c, Findings& found) {
          found.Add(counting(s, r, c));
        }) {}

  void operator()(platform::Screen& screen, const RunState& state, const CacheParameters& caches,
                  Findings& findings) const {
    run_(screen, state, caches, findings);
  }
  explicit operator bool() const { return static_cast<bool>(run_); }

 private:
  Run run_;
};

}  // namespace diag
