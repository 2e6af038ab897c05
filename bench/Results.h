#pragma once
// What a benchmark run leaves behind: marks and scores, overwritten by every
// run and kept until the next one. Owned by the main window.

#include <array>
#include <cstdint>

namespace bench {

struct Results {
  std::array<std::int32_t, 8> AluMarks{};
  std::int32_t AluScore = 0;
};

}  // namespace bench
