// SPDX-License-Identifier: GPL-3.0-or-later
#include "TopologyText.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace sysinfo {
namespace {

using platform::CoreType;
using platform::LogicalProcessor;

// Puts a processor topology into words by counting distinct packages and cores over a flat list of
// logical processors, where the threads of one core are separate entries. Sets of keys collapse
// those entries into cores, while threads are counted entry by entry. TopologySummaryText first
// makes sure that every package and core id is known, which KindText relies on when it
// dereferences them. MicrocodeText works on its own and needs no ids.
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A core is told apart by its package and die: core ids repeat in each.
using CoreKey = std::tuple<int, std::optional<int>, int>;

// "8 performance cores (16 threads)": the cores and threads of one kind.
std::string KindText(const std::vector<LogicalProcessor>& processors, CoreType type,
                     const char* one, const char* many) {
  std::set<CoreKey> cores;
  std::size_t threads = 0;
  for (const LogicalProcessor& p : processors) {
    if (p.core_type != type) continue;
    // Two threads of one core give the same key and are stored once, so 16 entries can make 8
    // cores. An unknown die equals another unknown die, so its absence does not split a core.
    cores.emplace(*p.package, p.die, *p.core);
    ++threads;
  }
  // An empty text tells the caller to leave this kind out.
  if (threads == 0) return {};
  return Count(cores.size(), one, many) + " (" + Count(threads, "thread", "threads") + ")";
}

}  // namespace

std::string TopologySummaryText(const platform::Topology& topology) {
  const std::vector<LogicalProcessor>& processors = topology.processors;
  // The emptiness test is needed because all_of is true for an empty list; no processors therefore
  // give "0 logical processors, topology unknown".
  const bool known = !processors.empty() &&
                     std::all_of(processors.begin(), processors.end(),
                                 [](const LogicalProcessor& p) { return p.package && p.core; });
  if (!known)
    return Count(processors.size(), "logical processor", "logical processors") +
           ", topology unknown";

  std::set<int> packages;
  std::set<CoreKey> cores;
  bool typed = false;
  for (const LogicalProcessor& p : processors) {
    packages.insert(*p.package);
    cores.emplace(*p.package, p.die, *p.core);
    // One processor of known type is enough to choose the listing by kind; those without a type
    // then appear as cores of unknown type.
    typed = typed || p.core_type != CoreType::kUnknown;
  }
  std::string text = Count(packages.size(), "package", "packages") + ", ";
  if (!typed)
    return text + Count(cores.size(), "core", "cores") + ", " +
           Count(processors.size(), "thread", "threads");

  std::string kinds;
  for (const std::string& kind :
       {KindText(processors, CoreType::kPerformance, "performance core", "performance cores"),
        KindText(processors, CoreType::kEfficiency, "efficiency core", "efficiency cores"),
        KindText(processors, CoreType::kUnknown, "core of unknown type",
                 "cores of unknown type")}) {
    if (kind.empty()) continue;
    // The separator goes in only after an earlier kind, so skipped kinds leave no stray " + ".
    if (!kinds.empty()) kinds += " + ";
    kinds += kind;
  }
  return text + kinds;
}

std::string MicrocodeText(const platform::Topology& topology) {
  // A vector searched linearly keeps the order of first appearance, which a set would replace by
  // sorting. Processors that tell no revision are passed over and do not count as differing.
  std::vector<std::string> revisions;
  for (const LogicalProcessor& p : topology.processors)
    if (p.microcode &&
        std::find(revisions.begin(), revisions.end(), *p.microcode) == revisions.end())
      revisions.push_back(*p.microcode);
  if (revisions.empty()) return "microcode unknown";
  std::string text = "microcode " + revisions[0];
  for (std::size_t i = 1; i < revisions.size(); ++i) text += ", " + revisions[i];
  if (revisions.size() > 1) text += " (differs between processors)";
  return text;
}

}  // namespace sysinfo
