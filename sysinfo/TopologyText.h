// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The processor topology in words, for the CPU Info details and for naming
// the processor a finding was met on.

#include <string>

#include "Topology.h"

namespace sysinfo {

// "1 package, 8 performance cores (16 threads) + 8 efficiency cores (8
// threads)" where core types are known, "2 packages, 32 cores, 64 threads"
// where they are not, and "2 logical processors, topology unknown" when a
// processor's package or core is unknown.
std::string TopologySummaryText(const platform::Topology& topology);

// "microcode 0xa0011d1" when every processor that tells it has the same;
// "microcode 0x1, 0x2 (differs between processors)", in the order of the
// processors, when they do not; "microcode unknown" when none tells it.
std::string MicrocodeText(const platform::Topology& topology);

}  // namespace sysinfo
