#pragma once
// A block of committed memory: zero-filled, page-aligned, given back when
// the owner goes out of scope.

#include <cstddef>

namespace platform {

class CommittedBlock {
 public:
  // An empty block when the system cannot commit that much (Valid() false).
  explicit CommittedBlock(std::size_t bytes);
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

}  // namespace platform
