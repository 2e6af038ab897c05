// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which instruction-set extensions the processor executes, found by
// executing one instruction of each under a guard: an extension counts as
// present when its instruction runs without an invalid-opcode fault (an
// extension the operating system has not enabled faults the same way).

#include <string>
#include <vector>

#include "Screen.h"

namespace sysinfo {

// A probe: its name and a leaf routine that executes the extension's
// instructions.
struct FeatureProbe {
  const char* name;
  void (*execute)();
};

// Runs `execute` under the guard: true when it ran without a fault. A fault
// (SIGILL) is caught and leaves the floating-point unit reinitialised (x87
// stack emptied, MMX state cleared, the kernels' control word loaded).
bool ExecutesWithoutFault(void (*execute)());

// The five probes of the feature line, in order: MMX, 3DNow, SSE, SSE2, SSE3.
const std::vector<FeatureProbe>& LineProbes();
// Further extensions listed in the hint: SSSE3, SSE4.1, SSE4.2, AVX, AVX2,
// FMA, AVX-512F, AES, SHA.
const std::vector<FeatureProbe>& ExtraProbes();

// The instruction sets that executed and those that faulted, in probing
// order.
struct FeatureLine {
  std::vector<std::string> executed;
  std::vector<std::string> faulted;
};

// Sets Panel7 to "x86", then appends ", NAME" for each line probe that runs
// without a fault, reading back what Panel7 shows each time; then sets
// Panel7's hint to the list of every extension probed that is present
// (line probes and extra probes). Returns what executed and what faulted.
FeatureLine RunFeatureProbe(platform::Screen& screen,
                            const std::vector<FeatureProbe>& line = LineProbes(),
                            const std::vector<FeatureProbe>& extra = ExtraProbes());

}  // namespace sysinfo
