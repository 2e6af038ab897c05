// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An owning, zero-filled, bounds-checked array: the tables the kernels and
// tests allocate. An index outside the array is a "Range check error", never
// a read or write outside it, and the storage goes back when the owner leaves
// scope, also when an error ends the routine.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "AppError.h"

namespace platform {

template <typename T>
class CheckedArray {
 public:
  CheckedArray() = default;
  explicit CheckedArray(std::size_t size) : data_(std::make_unique<T[]>(size)), size_(size) {}

  // Signed indices, as the kernels count: a negative one fails the same check.
  [[gnu::always_inline]] T& operator[](std::int64_t i) {
    if (static_cast<std::uint64_t>(i) >= size_) [[unlikely]]
      ThrowRangeCheckError();
    return data_[static_cast<std::size_t>(i)];
  }
  [[gnu::always_inline]] const T& operator[](std::int64_t i) const {
    if (static_cast<std::uint64_t>(i) >= size_) [[unlikely]]
      ThrowRangeCheckError();
    return data_[static_cast<std::size_t>(i)];
  }

  std::size_t size() const { return size_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }

 private:
  std::unique_ptr<T[]> data_;  // make_unique<T[]> value-initialises: zero-filled
  std::size_t size_ = 0;
};

}  // namespace platform
