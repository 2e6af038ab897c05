#include "CommittedMemory.h"

#include <sys/mman.h>

#include <utility>

namespace platform {

CommittedBlock::CommittedBlock(std::size_t bytes) {
  if (bytes == 0) return;
  // Anonymous private pages come zero-filled and page-aligned.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  data_ = p;
  size_ = bytes;
}

CommittedBlock::~CommittedBlock() { Release(); }

CommittedBlock::CommittedBlock(CommittedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

CommittedBlock& CommittedBlock::operator=(CommittedBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void CommittedBlock::Release() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace platform
