#pragma once
// The diagnostic's run state, touched only on the window thread: the stop
// flag every test polls, the elapsed seconds and the passes completed; and
// the cache parameters the start-up probing found.

#include <cstdint>

namespace diag {

struct RunState {
  // Raised: no test may go on. Raised from start-up until the first run.
  bool StopFlag = true;
  std::int64_t ElapsedSeconds = 0;
  std::int32_t PassCount = 0;
};

struct CacheParameters {
  std::int32_t L1CacheSize = 0;   // bytes; 0 when not detected
  std::int32_t L1CacheSpeed = 0;  // Mb/s
  std::int32_t L2CacheSize = 0;
  std::int32_t L2CacheSpeed = 0;
};

}  // namespace diag
