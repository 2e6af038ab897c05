// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommittedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform {

CommittedBlock::CommittedBlock(std::size_t bytes, Pages pages) {
  if (bytes == 0) return;
  // Anonymous private pages come zero-filled and page-aligned. Populating a
  // writable private mapping faults every page in for writing, so each gets
  // a frame of its own rather than the shared zero page.
  const int populate = pages == Pages::kResident ? MAP_POPULATE : 0;
  void* p =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
  if (p == MAP_FAILED) return;
  data_ = p;
  size_ = bytes;
  if (pages == Pages::kResident) {
    // MAP_POPULATE does not report a failure; a store of zero into each page
    // makes sure of it (a page already there is left as it is).
    auto* cells = static_cast<volatile unsigned char*>(p);
    const std::size_t page = PageBytes();
    for (std::size_t offset = 0; offset < bytes; offset += page) cells[offset] = 0;
  }
}

CommittedBlock::~CommittedBlock() {
  Release();
}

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

std::size_t PageBytes() {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

long ResidentPages(const void* data, std::size_t bytes) {
  const std::size_t page = PageBytes();
  std::vector<unsigned char> residency((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(data), bytes, residency.data()) != 0) return -1;
  long resident = 0;
  for (const unsigned char r : residency) resident += r & 1;
  return resident;
}

}  // namespace platform
