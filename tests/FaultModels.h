// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faulty machines for the diagnostic, made through its test seams: each
// entry gives fresh seams for one row's run (a fault that happens once
// happens once per row). Used by the fault-injection tests and by
// tools/diagnostic_pass, which puts the same faults under the real sizes.

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "AluKernels.h"
#include "Stress.h"

namespace testing_support {

// The element the memory faults hit, and the bit.
inline constexpr std::int64_t kFaultElement = 5;
inline constexpr int kFaultBit = 42;
inline constexpr std::int64_t kFaultMask = std::int64_t{1} << kFaultBit;

// A block whose last page is the same memory as its first: the page of a
// memfd mapped twice, so a store through either address shows through the
// other. Blocks of less than two pages cannot alias and come from the heap.
inline diag::Block AliasedBlock(std::size_t elements) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = elements * sizeof(std::int64_t);
  if (bytes < 2 * page || bytes % page != 0) return diag::Block(elements);
  const std::size_t pages = bytes / page;
  const int fd = memfd_create("aliased-block", 0);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  void* base = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>((pages - 1) * page)) == 0)
    base = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  bool mapped = base != MAP_FAILED;
  if (mapped) {
    auto* at = static_cast<char*>(base);
    mapped = mmap(at, (pages - 1) * page, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) !=
                 MAP_FAILED &&
             mmap(at + (pages - 1) * page, page, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd,
                  0) != MAP_FAILED;
    if (!mapped) munmap(base, bytes);
  }
  close(fd);  // the mappings keep the memory
  if (!mapped) throw std::runtime_error("mapping a page twice failed");
  return diag::Block(static_cast<std::int64_t*>(base), elements,
                     [bytes](std::int64_t* p) { munmap(p, bytes); });
}

// The value the FPU burn's unit gives, wrong from the start for every
// argument: bit 32 of the significand flipped, 2^32 units in the last place
// away, far beyond what two sound methods differ by. Both computations of
// every worker get it; the references come from the C library.
inline long double FpuWrongFromTheStart(std::int32_t argument) {
  long double value = diag::FpuBurnValue(argument);
  std::uint64_t significand;
  std::memcpy(&significand, &value, sizeof significand);
  significand ^= std::uint64_t{1} << 32;
  std::memcpy(&value, &significand, sizeof significand);
  return value;
}

// The vector unit's chains, wrong from the start: the processor's own
// kernel, with bit 20 of lane 37's result flipped in every pass, as a unit
// whose lane computes wrong would leave it. The answers come from the
// build.
inline constexpr int kWrongVectorLane = 37;
inline void VectorWrongFromTheStart(double* lanes) {
  diag::VectorBurnFor(diag::WidestVectorUnit(diag::ThisProcessorsVectorSupport())).chains(lanes);
  std::uint64_t bits;
  std::memcpy(&bits, &lanes[kWrongVectorLane], sizeof bits);
  bits ^= std::uint64_t{1} << 20;
  std::memcpy(&lanes[kWrongVectorLane], &bits, sizeof bits);
}

// The ALU burn's power routine, always 8 too high.
inline std::int64_t PowerEightTooHigh(std::int64_t exponent, std::int64_t base) {
  return bench::PowerInt64(exponent, base) + 8;
}

struct Fault {
  const char* name;
  std::function<diag::StressSeams()> seams;
};

inline std::vector<Fault> FaultTable() {
  std::vector<Fault> faults;
  // Bit 42 of element 5 flips once, between a write and its read-back.
  faults.push_back({"one flipped bit", [] {
                      auto flipped = std::make_shared<bool>(false);
                      diag::StressSeams seams;
                      seams.tamper = [flipped](int, diag::Block& block) {
                        if (*flipped || block.size() <= kFaultElement) return;
                        block[kFaultElement] ^= kFaultMask;
                        *flipped = true;
                      };
                      return seams;
                    }});
  // Bit 42 of element 5 reads 0 whatever was written.
  faults.push_back({"a stuck-at-0 bit", [] {
                      diag::StressSeams seams;
                      seams.after_write = [](diag::Block& block, std::int64_t) {
                        if (block.size() > kFaultElement) block[kFaultElement] &= ~kFaultMask;
                      };
                      return seams;
                    }});
  faults.push_back({"two aliased pages", [] {
                      diag::StressSeams seams;
                      seams.allocate = AliasedBlock;
                      return seams;
                    }});
  // Element 5 takes the first write into its block; later writes never land.
  faults.push_back({"a lost write", [] {
                      auto kept = std::make_shared<std::int64_t>(0);
                      diag::StressSeams seams;
                      seams.before_write = [kept](diag::Block& block, std::int64_t phase) {
                        if (phase >= 2 && block.size() > kFaultElement)
                          *kept = block[kFaultElement];
                      };
                      seams.after_write = [kept](diag::Block& block, std::int64_t phase) {
                        if (phase >= 2 && block.size() > kFaultElement)
                          block[kFaultElement] = *kept;
                      };
                      return seams;
                    }});
  faults.push_back({"a deterministic PowerInt64 fault", [] {
                      diag::StressSeams seams;
                      seams.power = PowerEightTooHigh;
                      return seams;
                    }});
  faults.push_back({"a deterministic FPU fault", [] {
                      diag::StressSeams seams;
                      seams.fpu_value = FpuWrongFromTheStart;
                      return seams;
                    }});
  faults.push_back({"a wrong vector unit", [] {
                      diag::StressSeams seams;
                      seams.vector_chains = VectorWrongFromTheStart;
                      return seams;
                    }});
  return faults;
}

}  // namespace testing_support
