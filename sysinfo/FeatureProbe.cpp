// SPDX-License-Identifier: GPL-3.0-or-later
#include "FeatureProbe.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>

#include "FloatingPoint.h"

namespace sysinfo {

namespace {

// The memory word the line probes load; its value does not matter. Zero keeps
// the floating-point additions free of exception flags.
std::uint32_t probe_word = 0;

// Each probe is a leaf routine of its own so that a fault is raised inside it
// and nowhere else; its results are thrown away.

[[gnu::noinline]] void ProbeMmx() {
  std::uint32_t value = 1;
  asm volatile(
      "movd %[value], %%mm0\n\t"
      "emms"
      :
      : [value] "r"(value)
      : "mm0");
}

[[gnu::noinline]] void Probe3DNow() {
  asm volatile(
      "movd %[word], %%mm0\n\t"
      "pfmul %%mm1, %%mm0\n\t"
      "emms"
      :
      : [word] "m"(probe_word)
      : "mm0", "memory");
}

[[gnu::noinline]] void ProbeSse() {
  asm volatile(
      "movss %[word], %%xmm0\n\t"
      "movss %[word], %%xmm1\n\t"
      "addss %%xmm1, %%xmm0\n\t"
      "emms"
      :
      : [word] "m"(probe_word)
      : "xmm0", "xmm1", "memory");
}

[[gnu::noinline]] void ProbeSse2() {
  asm volatile(
      "movss %[word], %%xmm0\n\t"
      "movss %[word], %%xmm1\n\t"
      "addsd %%xmm1, %%xmm0\n\t"
      "emms"
      :
      : [word] "m"(probe_word)
      : "xmm0", "xmm1", "memory");
}

[[gnu::noinline]] void ProbeSse3() {
  asm volatile(
      "movss %[word], %%xmm0\n\t"
      "movss %[word], %%xmm1\n\t"
      "addsubps %%xmm1, %%xmm0\n\t"
      "emms"
      :
      : [word] "m"(probe_word)
      : "xmm0", "xmm1", "memory");
}

// The extensions of the hint: one register-only instruction each. The
// floating-point ones work on zeroed registers so that they raise no
// exception flag; the 256- and 512-bit ones end with vzeroupper so that no
// dirty upper state slows the SSE code that follows.

[[gnu::noinline]] void ProbeSsse3() {
  asm volatile("pshufb %%xmm1, %%xmm0" ::: "xmm0");
}

[[gnu::noinline]] void ProbeSse41() {
  asm volatile("ptest %%xmm1, %%xmm0" ::: "cc");
}

[[gnu::noinline]] void ProbeSse42() {
  asm volatile("pcmpgtq %%xmm1, %%xmm0" ::: "xmm0");
}

[[gnu::noinline]] void ProbeAvx() {
  asm volatile(
      "vxorps %%xmm0, %%xmm0, %%xmm0\n\t"
      "vaddps %%ymm0, %%ymm0, %%ymm1\n\t"
      "vzeroupper" ::
          : "xmm0", "xmm1");
}

[[gnu::noinline]] void ProbeAvx2() {
  asm volatile(
      "vpaddd %%ymm1, %%ymm0, %%ymm0\n\t"
      "vzeroupper" ::
          : "xmm0", "xmm1");
}

[[gnu::noinline]] void ProbeFma() {
  asm volatile(
      "vxorps %%xmm0, %%xmm0, %%xmm0\n\t"
      "vxorps %%xmm1, %%xmm1, %%xmm1\n\t"
      "vfmadd231ps %%xmm1, %%xmm1, %%xmm0" ::
          : "xmm0", "xmm1");
}

[[gnu::noinline]] void ProbeAvx512f() {
  asm volatile(
      "vpaddd %%zmm1, %%zmm0, %%zmm0\n\t"
      "vzeroupper" ::
          : "xmm0", "xmm1");
}

[[gnu::noinline]] void ProbeAes() {
  asm volatile("aesenc %%xmm1, %%xmm0" ::: "xmm0");
}

[[gnu::noinline]] void ProbeSha() {
  asm volatile("sha1msg1 %%xmm1, %%xmm0" ::: "xmm0");
}

// Where the handler jumps back to: set only while a probe runs on this
// thread. SIGILL from an invalid opcode is delivered to the thread that
// executed it, so each thread finds its own guard here.
thread_local sigjmp_buf* active_guard = nullptr;

void OnIllegalInstruction(int) {
  if (active_guard != nullptr) siglongjmp(*active_guard, 1);
  // An illegal instruction outside any probe (another thread, say) is a real
  // fault: give the signal back its default action, and the instruction,
  // executed again on return, ends the process as it would have without us.
  std::signal(SIGILL, SIG_DFL);
}

// Empties the x87 register stack, clears the MMX state and loads the control
// word and SSE rounding mode the kernels compute with. A probe can fault
// halfway, after an MMX instruction has marked every x87 register in use
// (the 3DNow! probe after its movd); nothing of that may reach the
// floating-point work that follows. Linux already hands a signal handler a
// fresh floating-point state, which the jump out of it keeps; resetting here
// does not rely on that, and loads the kernels' settings rather than the
// fresh defaults.
void ResetFloatingPoint() {
  asm volatile("fninit" ::: "memory");
  platform::SetKernelFpuMode();
}

std::string JoinNames(const std::vector<const char*>& names) {
  std::string text;
  for (const char* name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

}  // namespace

bool ExecutesWithoutFault(void (*execute)()) {
  struct sigaction guard {};
  guard.sa_handler = OnIllegalInstruction;
  sigemptyset(&guard.sa_mask);
  struct sigaction previous {};
  // Without the handler a fault would end the process: count the extension
  // as absent rather than run it unguarded.
  if (sigaction(SIGILL, &guard, &previous) != 0) return false;

  sigjmp_buf jump;
  sigjmp_buf* const outer = active_guard;
  // The signal mask is saved with the jump point: SIGILL is blocked while the
  // handler runs, and jumping out of it must unblock it again for the next
  // probe.
  if (sigsetjmp(jump, 1) != 0) {
    active_guard = outer;
    sigaction(SIGILL, &previous, nullptr);
    ResetFloatingPoint();
    return false;
  }
  active_guard = &jump;
  execute();
  active_guard = outer;
  sigaction(SIGILL, &previous, nullptr);
  return true;
}

const std::vector<FeatureProbe>& LineProbes() {
  static const std::vector<FeatureProbe> probes = {
      {"MMX", ProbeMmx},   {"3DNow", Probe3DNow}, {"SSE", ProbeSse},
      {"SSE2", ProbeSse2}, {"SSE3", ProbeSse3},
  };
  return probes;
}

const std::vector<FeatureProbe>& ExtraProbes() {
  static const std::vector<FeatureProbe> probes = {
      {"SSSE3", ProbeSsse3},      {"SSE4.1", ProbeSse41}, {"SSE4.2", ProbeSse42},
      {"AVX", ProbeAvx},          {"AVX2", ProbeAvx2},    {"FMA", ProbeFma},
      {"AVX-512F", ProbeAvx512f}, {"AES", ProbeAes},      {"SHA", ProbeSha},
  };
  return probes;
}

FeatureLine RunFeatureProbe(platform::Screen& screen, const std::vector<FeatureProbe>& line,
                            const std::vector<FeatureProbe>& extra) {
  std::vector<const char*> executed;
  std::vector<const char*> faulted;

  screen.SetText(platform::Control::Panel7, "x86");
  for (const FeatureProbe& probe : line) {
    if (ExecutesWithoutFault(probe.execute)) {
      executed.push_back(probe.name);
      screen.SetText(platform::Control::Panel7,
                     screen.Text(platform::Control::Panel7) + ", " + probe.name);
    } else {
      faulted.push_back(probe.name);
    }
  }
  for (const FeatureProbe& probe : extra)
    (ExecutesWithoutFault(probe.execute) ? executed : faulted).push_back(probe.name);

  std::string hint = "Instruction sets executed: ";
  hint += executed.empty() ? std::string("none") : JoinNames(executed);
  if (!faulted.empty()) hint += "\nNot executed: " + JoinNames(faulted);
  screen.SetHint(platform::Control::Panel7, hint);
  return {std::vector<std::string>(executed.begin(), executed.end()),
          std::vector<std::string>(faulted.begin(), faulted.end())};
}

}  // namespace sysinfo
