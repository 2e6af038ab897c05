// SPDX-License-Identifier: GPL-3.0-or-later
// The instruction-set probe: the guard that survives invalid opcodes and
// leaves the floating-point unit clean, the feature line and hint built from
// the probes' outcomes, and the real probes against what CPUID says.

#include <cpuid.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "FeatureProbe.h"
#include "FloatingPoint.h"
#include "RecordingScreen.h"

using platform::Control;
using sysinfo::ExecutesWithoutFault;
using sysinfo::FeatureProbe;

namespace {

[[gnu::noinline]] void DoesNothing() {
  asm volatile("");
}
[[gnu::noinline]] void Faults() {
  asm volatile("ud2");
}

// An MMX instruction marks every x87 register in use; the fault comes before
// any emms could clear that.
[[gnu::noinline]] void MmxThenFaults() {
  asm volatile("movd %0, %%mm0\n\tud2" : : "r"(7) : "mm0");
}
[[gnu::noinline]] void MmxWithoutEmms() {
  asm volatile("movd %0, %%mm0" : : "r"(7) : "mm0");
}

// An x87 computation: NaN when the register stack is full, a different
// rounding when the precision control is not 64 bits.
[[gnu::noinline]] long double OneThird() {
  volatile long double one = 1.0L;
  volatile long double three = 3.0L;
  return one / three;
}

TEST(FeatureProbeGuard, CatchesInvalidOpcodesOneAfterAnother) {
  // The second and third faults only reach the handler if jumping out of it
  // unblocked the signal again.
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(ExecutesWithoutFault(Faults)) << round;
    EXPECT_TRUE(ExecutesWithoutFault(DoesNothing)) << round;
  }
}

void SentinelHandler(int) {}

TEST(FeatureProbeGuard, RestoresThePreviousHandler) {
  struct sigaction sentinel {};
  sentinel.sa_handler = SentinelHandler;
  sigemptyset(&sentinel.sa_mask);
  struct sigaction original {};
  ASSERT_EQ(sigaction(SIGILL, &sentinel, &original), 0);

  EXPECT_FALSE(ExecutesWithoutFault(Faults));
  struct sigaction after_fault {};
  sigaction(SIGILL, nullptr, &after_fault);
  EXPECT_TRUE(ExecutesWithoutFault(DoesNothing));
  struct sigaction after_success {};
  sigaction(SIGILL, nullptr, &after_success);

  sigaction(SIGILL, &original, nullptr);
  EXPECT_EQ(after_fault.sa_handler, &SentinelHandler);
  EXPECT_EQ(after_success.sa_handler, &SentinelHandler);
}

TEST(FeatureProbeGuard, FaultLeavesTheFloatingPointUnitClean) {
  platform::SetKernelFpuMode();
  const unsigned short kernel_word = platform::X87ControlWord();

  // The check below sees a full register stack: MMX state left behind
  // without a fault spoils the next x87 result.
  ASSERT_TRUE(ExecutesWithoutFault(MmxWithoutEmms));
  const long double spoiled = OneThird();
  asm volatile("emms" ::: "memory");
  ASSERT_TRUE(std::isnan(spoiled));

  // Start from 53-bit precision, then fault with the MMX state in use.
  const unsigned short double_precision = (kernel_word & ~0x0300) | 0x0200;
  asm volatile("fldcw %0" : : "m"(double_precision));
  EXPECT_FALSE(ExecutesWithoutFault(MmxThenFaults));

  EXPECT_EQ(platform::X87ControlWord(), kernel_word);
  std::feclearexcept(FE_ALL_EXCEPT);
  const long double third = OneThird();
  EXPECT_EQ(third, 1.0L / 3.0L);  // rounded to 64 bits, as the compiler folds it
  EXPECT_EQ(std::fetestexcept(FE_INVALID), 0);
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(FeatureProbeTest, LineSkipsFaultingProbesAndHintNamesEveryOne) {
  struct Case {
    std::vector<FeatureProbe> line;
    std::vector<FeatureProbe> extra;
    std::vector<std::string> log;
    std::string hint;
  };
  const Case cases[] = {
      {{{"MMX", DoesNothing},
        {"3DNow", Faults},
        {"SSE", DoesNothing},
        {"SSE2", DoesNothing},
        {"SSE3", MmxThenFaults}},
       {{"AVX", DoesNothing}, {"AES", Faults}},
       {"Panel7=x86", "Panel7=x86, MMX", "Panel7=x86, MMX, SSE", "Panel7=x86, MMX, SSE, SSE2"},
       "Instruction sets executed: MMX, SSE, SSE2, AVX\nNot executed: 3DNow, SSE3, AES"},
      {{{"MMX", Faults}, {"SSE", Faults}},
       {{"SHA", Faults}},
       {"Panel7=x86"},
       "Instruction sets executed: none\nNot executed: MMX, SSE, SHA"},
      {{{"MMX", DoesNothing}, {"3DNow", DoesNothing}},
       {},
       {"Panel7=x86", "Panel7=x86, MMX", "Panel7=x86, MMX, 3DNow"},
       "Instruction sets executed: MMX, 3DNow"},
  };
  for (const Case& c : cases) {
    testing_support::RecordingScreen screen;
    screen.SetText(Control::Panel7, "N/A");
    screen.log.clear();
    sysinfo::RunFeatureProbe(screen, c.line, c.extra);
    EXPECT_EQ(screen.log, c.log);
    EXPECT_EQ(screen.hints[Control::Panel7], c.hint);
  }
}

// --- The real probes against the processor's own feature flags ------------

struct Expected {
  std::string line = "x86";
  std::vector<std::string> executed;
  std::vector<std::string> not_executed;
};

void Note(Expected& e, const char* name, bool present, bool on_line) {
  (present ? e.executed : e.not_executed).push_back(name);
  if (on_line && present) e.line += std::string(", ") + name;
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

Expected FromCpuid() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(1, a, b, c, d);
  const unsigned ecx1 = c, edx1 = d;
  unsigned ebx7 = 0;
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    ebx7 = b;
  }
  unsigned edx_ext = 0;
  if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000001) {
    __cpuid(0x80000001, a, b, c, d);
    edx_ext = d;
  }
  // The state the operating system saves and restores (XCR0): the YMM halves
  // for AVX, the opmask and ZMM state as well for AVX-512.
  std::uint64_t xcr0 = 0;
  if (ecx1 & (1u << 27)) {
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (std::uint64_t{hi} << 32) | lo;
  }
  const bool os_avx = (xcr0 & 0x6) == 0x6;
  const bool os_avx512 = (xcr0 & 0xE6) == 0xE6;
  const bool avx = os_avx && (ecx1 & (1u << 28));

  Expected e;
  Note(e, "MMX", edx1 & (1u << 23), true);
  Note(e, "3DNow", edx_ext & (1u << 31), true);
  Note(e, "SSE", edx1 & (1u << 25), true);
  Note(e, "SSE2", edx1 & (1u << 26), true);
  Note(e, "SSE3", ecx1 & (1u << 0), true);
  Note(e, "SSSE3", ecx1 & (1u << 9), false);
  Note(e, "SSE4.1", ecx1 & (1u << 19), false);
  Note(e, "SSE4.2", ecx1 & (1u << 20), false);
  Note(e, "AVX", avx, false);
  Note(e, "AVX2", avx && (ebx7 & (1u << 5)), false);
  Note(e, "FMA", avx && (ecx1 & (1u << 12)), false);
  Note(e, "AVX-512F", os_avx512 && (ebx7 & (1u << 16)), false);
  Note(e, "AES", ecx1 & (1u << 25), false);
  Note(e, "SHA", ebx7 & (1u << 29), false);
  return e;
}

TEST(FeatureProbeTest, RealProbesAgreeWithCpuid) {
  const Expected expected = FromCpuid();
  testing_support::RecordingScreen screen;
  sysinfo::RunFeatureProbe(screen);
  std::cout << "[ features  ] " << screen.Text(Control::Panel7) << "\n[ hint      ] "
            << screen.hints[Control::Panel7] << "\n";

  EXPECT_EQ(screen.Text(Control::Panel7), expected.line);
  std::string hint = "Instruction sets executed: " +
                     (expected.executed.empty() ? "none" : Join(expected.executed));
  if (!expected.not_executed.empty()) hint += "\nNot executed: " + Join(expected.not_executed);
  EXPECT_EQ(screen.hints[Control::Panel7], hint);

  // Whatever faulted, x87 work goes on as before.
  EXPECT_EQ(OneThird(), 1.0L / 3.0L);
}

}  // namespace
