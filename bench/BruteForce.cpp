// SPDX-License-Identifier: GPL-3.0-or-later
// Brute force: builds the five-character candidates over a 35-character
// alphabet (qqqqq, qqqqw, ...; the last character changes fastest) and
// compares each with "mirta", which is candidate 36318951. The timed window
// ends at the match.

#include "AluKernels.h"
#include "Clock.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {
namespace {

constexpr std::string_view kTarget = sizes::kBruteForceTarget;

// Calls on_match with the candidate count at the first match and stops.
template <typename OnMatch>
std::int64_t Search(std::string_view target, OnMatch on_match) {
  std::int64_t built = 0;
  for (const char c1 : SearchAlphabet)
    for (const char c2 : SearchAlphabet)
      for (const char c3 : SearchAlphabet)
        for (const char c4 : SearchAlphabet)
          for (const char c5 : SearchAlphabet) {
            std::string text;
            text += c1;
            text += c2;
            text += c3;
            text += c4;
            text += c5;
            platform::DoNotOptimizeInMemory(text);  // each candidate really built
            ++built;
            if (text == target) {
              on_match();
              return built;
            }
          }
  return 0;
}

}  // namespace

std::int64_t BruteForceSearch(std::string_view target) {
  return Search(target, [] {});
}

std::int32_t BruteForce() {
  std::uint32_t stop = 0;
  const std::uint32_t start = platform::TickClock();
  std::int64_t built = Search(kTarget, [&stop] { stop = platform::TickClock(); });
  platform::DoNotOptimize(built);
  return platform::ElapsedMs(start, stop);
}

}  // namespace bench
