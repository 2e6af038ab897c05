#pragma once
// Element access for the memory tests. Every store and every load goes to the
// block through a volatile reference: the optimiser may neither turn a fill
// into one memset, nor drop the write tests' stores that nothing reads, nor
// answer a read-back from the value it just stored. The index still goes
// through the array's bounds check first.

#include <cstdint>

#include "CheckedArray.h"

namespace diag {

using Block = platform::CheckedArray<std::int64_t>;

[[gnu::always_inline]] inline void StoreElement(Block& block, std::int64_t index,
                                                std::int64_t value) {
  *static_cast<volatile std::int64_t*>(&block[index]) = value;
}

[[gnu::always_inline]] inline std::int64_t LoadElement(const Block& block, std::int64_t index) {
  return *static_cast<const volatile std::int64_t*>(&block[index]);
}

}  // namespace diag
