// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A block of committed memory: zero-filled, page-aligned, given back when
// the owner goes out of scope.

#include <cstddef>

namespace platform {

// How the pages of a new block are brought in.
enum class Pages {
  // Left to the first access. Linux maps every page that is read before it
  // is written to one shared page of zeros, so a block read untouched is the
  // same 4 KB of physical memory under many addresses.
  kOnFirstAccess,
  // Each page its own, resident before the constructor returns (still
  // zero-filled): what every timed or tested block needs.
  kResident,
};

class CommittedBlock {
 public:
  // An empty block when the system cannot commit that much (Valid() false).
  explicit CommittedBlock(std::size_t bytes, Pages pages = Pages::kOnFirstAccess);
  ~CommittedBlock();
  CommittedBlock(const CommittedBlock&) = delete;
  CommittedBlock& operator=(const CommittedBlock&) = delete;
  CommittedBlock(CommittedBlock&& other) noexcept;
  CommittedBlock& operator=(CommittedBlock&& other) noexcept;

  bool Valid() const { return data_ != nullptr; }
  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release();
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// How many of the pages of [data, data + bytes) are resident (mincore); data
// must be page-aligned. -1 when the system cannot tell.
long ResidentPages(const void* data, std::size_t bytes);

// The system's page size in bytes.
std::size_t PageBytes();

}  // namespace platform
