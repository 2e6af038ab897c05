// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory tests' blocks and how their elements are reached. A block is an
// owning, zero-filled, bounds-checked array of 64-bit elements: an index
// outside it is a "Range check error", and its memory goes back when the
// owner leaves scope, also when an error ends the test. It usually comes from
// the heap; tests may hand in memory of their own (pages mapped twice, to
// make two addresses of the block one cell).
//
// Every store and every load goes to the block through a volatile reference:
// the optimiser may neither turn a fill into one memset, nor drop the write
// tests' stores that nothing reads, nor answer a read-back from the value it
// just stored. The index still goes through the bounds check first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>

#include "AppError.h"
#include "CommittedMemory.h"

namespace diag {

class Block {
 public:
  Block() = default;
  // elements zero-filled elements of fresh pages, which the first write
  // brings in: no page is touched before the test writes it, so a large
  // block costs nothing until the test's own loops, which keep the window
  // answering. std::bad_alloc when the system cannot give that much.
  explicit Block(std::size_t elements) : size_(elements) {
    if (elements == 0) return;
    if (elements > SIZE_MAX / sizeof(std::int64_t)) throw std::bad_alloc();
    auto memory = std::make_shared<platform::CommittedBlock>(elements * sizeof(std::int64_t));
    if (!memory->Valid()) throw std::bad_alloc();
    data_ = Storage(static_cast<std::int64_t*>(memory->data()),
                    [memory](std::int64_t*) mutable { memory.reset(); });
  }
  // Memory someone else allocated and zero-filled; release gives it back.
  Block(std::int64_t* data, std::size_t elements, std::function<void(std::int64_t*)> release)
      : data_(data, std::move(release)), size_(elements) {}
  Block(Block&&) noexcept = default;
  Block& operator=(Block&&) noexcept = default;

  // Signed indices, as the tests count: a negative one fails the same check.
  [[gnu::always_inline]] std::int64_t& operator[](std::int64_t i) {
    if (static_cast<std::uint64_t>(i) >= size_) [[unlikely]]
      platform::ThrowRangeCheckError();
    return data_.get()[i];
  }
  [[gnu::always_inline]] const std::int64_t& operator[](std::int64_t i) const {
    if (static_cast<std::uint64_t>(i) >= size_) [[unlikely]]
      platform::ThrowRangeCheckError();
    return data_.get()[i];
  }

  std::size_t size() const { return size_; }
  std::int64_t* data() { return data_.get(); }
  const std::int64_t* data() const { return data_.get(); }

 private:
  using Storage = std::unique_ptr<std::int64_t, std::function<void(std::int64_t*)>>;
  Storage data_;
  std::size_t size_ = 0;
};

[[gnu::always_inline]] inline void StoreElement(Block& block, std::int64_t index,
                                                std::int64_t value) {
  *static_cast<volatile std::int64_t*>(&block[index]) = value;
}

[[gnu::always_inline]] inline std::int64_t LoadElement(const Block& block, std::int64_t index) {
  return *static_cast<const volatile std::int64_t*>(&block[index]);
}

}  // namespace diag
