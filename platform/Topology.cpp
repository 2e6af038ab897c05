// SPDX-License-Identifier: GPL-3.0-or-later
#include "Topology.h"

#include <cpuid.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>
#include <set>

#include "Affinity.h"
#include "SysFile.h"

namespace platform {
namespace {

// proc/cpuinfo holds a few kilobytes per processor (the flags line the
// longest part of each): enough for thousands of processors.
constexpr std::size_t kCpuinfoLimit = 16 << 20;
// cpu_capacity is scaled so that the fastest kind of core has 1024.
constexpr int kHighestCapacity = 1024;
// No clock above 100 GHz.
constexpr std::int64_t kHighestKhz = 100000000;
// A revision is a 32-bit number: more digits than 64 bits hold are garbage.
constexpr std::size_t kMicrocodeDigitsLimit = 16;

// CPUID leaf 7 EDX bit 15: the processor has cores of two kinds. Leaf 0x1A
// EAX bits 31..24 then tell the kind of the core that runs the instruction.
constexpr unsigned int kHybridBit = 1u << 15;
constexpr unsigned int kCoreTypeLeaf = 0x1A;
constexpr unsigned int kAtomType = 0x20;
constexpr unsigned int kCoreType = 0x40;

// A number that names a package, die or core, or a capacity: digits only,
// within [0, highest]. -1 (the kernel's "not known" on some machines),
// garbage and huge numbers are unknown.
std::optional<int> NumberAt(const std::string& path, std::int64_t highest = INT_MAX) {
  const std::optional<std::string> text = ReadAttribute(path);
  const std::optional<std::uint64_t> value = text ? ParseCount(*text) : std::nullopt;
  if (!value || *value > static_cast<std::uint64_t>(highest)) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<std::vector<int>> CpuListAt(const std::string& path) {
  const std::optional<std::string> text = ReadAttribute(path);
  return text ? ParseCpuList(*text) : std::nullopt;
}

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// A microcode revision as the kernel writes it ("0xa0011d1"), given back
// the same way whatever the case or leading zeros of its digits, so that the
// two places it comes from compare alike.
std::optional<std::string> ParseMicrocode(std::string_view text) {
  text = Trim(text);
  if (!text.starts_with("0x") && !text.starts_with("0X")) return std::nullopt;
  text.remove_prefix(2);
  if (text.empty() || text.size() > kMicrocodeDigitsLimit) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  char digits[17] = {};
  const auto [end, ignored] = std::to_chars(digits, digits + sizeof digits - 1, value, 16);
  return "0x" + std::string(digits, end);
}

// The "microcode" line of each processor's block of a proc/cpuinfo text,
// by the number of the block's "processor" line (which opens it).
std::map<int, std::string> MicrocodeByProcessor(std::string_view cpuinfo) {
  std::map<int, std::string> found;
  std::optional<int> processor;
  std::size_t pos = 0;
  while (pos < cpuinfo.size()) {
    std::size_t end = cpuinfo.find('\n', pos);
    if (end == std::string_view::npos) end = cpuinfo.size();
    const std::string_view line = cpuinfo.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      if (Trim(line).empty()) processor.reset();  // a blank line ends the block
      continue;
    }
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = line.substr(colon + 1);
    if (key == "processor") {
      const std::optional<std::uint64_t> n = ParseCount(Trim(value));
      processor.reset();
      if (n && *n < static_cast<std::uint64_t>(kProcessorNumberLimit))
        processor = static_cast<int>(*n);
    } else if (key == "microcode" && processor) {
      if (std::optional<std::string> revision = ParseMicrocode(value))
        found.emplace(*processor, std::move(*revision));
    }
  }
  return found;
}

// The kind of core `processor` is, as the processor itself answers on it;
// unknown when the thread cannot be held there.
CoreType CoreTypeByCpuid(int processor) {
  const PinnedThread pinned(processor);
  if (pinned.processor() != processor) return CoreType::kUnknown;
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid_count(kCoreTypeLeaf, 0, eax, ebx, ecx, edx);
  switch (eax >> 24) {
    case kCoreType:
      return CoreType::kPerformance;
    case kAtomType:
      return CoreType::kEfficiency;
    default:
      return CoreType::kUnknown;
  }
}

// Whether this processor has cores of two kinds and tells them by CPUID
// leaf 0x1A.
bool CpuidTellsCoreTypes() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0 || eax < kCoreTypeLeaf) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (edx & kHybridBit) != 0;
}

}  // namespace

const LogicalProcessor* Topology::Find(int number) const {
  const auto it = std::lower_bound(processors.begin(), processors.end(), number,
                                   [](const LogicalProcessor& p, int n) { return p.number < n; });
  return it != processors.end() && it->number == number ? &*it : nullptr;
}

std::optional<std::vector<int>> ParseCpuList(std::string_view text) {
  text = WithoutTrailingSpace(text);
  std::vector<int> list;
  if (text.empty()) return list;
  // Marks rather than a list as it comes, so that "0-65535,0-65535,..."
  // takes no more memory than one such range.
  std::vector<bool> listed(kProcessorNumberLimit);
  const auto number = [&](std::string_view& rest) -> std::optional<int> {
    unsigned int n = 0;
    const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (ec != std::errc() || ptr == rest.data() || n >= kProcessorNumberLimit) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(ptr - rest.data()));
    return static_cast<int>(n);
  };
  while (true) {
    const std::optional<int> first = number(text);
    if (!first) return std::nullopt;
    int last = *first;
    if (text.starts_with('-')) {
      text.remove_prefix(1);
      const std::optional<int> end = number(text);
      if (!end || *end < *first) return std::nullopt;
      last = *end;
    }
    for (int n = *first; n <= last; ++n) listed[static_cast<std::size_t>(n)] = true;
    if (text.empty()) break;
    if (!text.starts_with(',')) return std::nullopt;
    text.remove_prefix(1);
  }
  for (int n = 0; n < kProcessorNumberLimit; ++n)
    if (listed[static_cast<std::size_t>(n)]) list.push_back(n);
  return list;
}

Topology ReadTopology(const std::string& root, const std::vector<int>& allowed) {
  // "/" + "/sys/..." reads as "//sys/...", which is the same file.
  const std::string base = root == "/" ? "" : root;
  const std::string cpus = base + "/sys/devices/system/cpu/cpu";

  std::set<int> numbers;
  for (const int n : allowed)
    if (n >= 0 && n < kProcessorNumberLimit) numbers.insert(n);

  // The kernel's performance-monitoring units of the two kinds of core list
  // the processors of each kind.
  const std::optional<std::vector<int>> performance =
      CpuListAt(base + "/sys/devices/cpu_core/cpus");
  const std::optional<std::vector<int>> efficiency = CpuListAt(base + "/sys/devices/cpu_atom/cpus");
  const bool listed_types = performance || efficiency;
  const bool cpuid_types = !listed_types && root == "/" && CpuidTellsCoreTypes();
  const auto listed_in = [](const std::optional<std::vector<int>>& list, int n) {
    return list && std::binary_search(list->begin(), list->end(), n);
  };

  std::optional<std::map<int, std::string>> cpuinfo_microcode;

  Topology topology;
  for (const int n : numbers) {
    const std::string dir = cpus + std::to_string(n);
    LogicalProcessor p;
    p.number = n;
    p.package = NumberAt(dir + "/topology/physical_package_id");
    p.die = NumberAt(dir + "/topology/die_id");
    p.core = NumberAt(dir + "/topology/core_id");
    std::optional<std::vector<int>> siblings = CpuListAt(dir + "/topology/thread_siblings_list");
    if (!siblings) siblings = CpuListAt(dir + "/topology/core_cpus_list");
    // A list without the processor itself is no list of its core.
    if (siblings) {
      const auto self = std::lower_bound(siblings->begin(), siblings->end(), n);
      if (self != siblings->end() && *self == n) {
        p.thread = static_cast<int>(self - siblings->begin());
        p.siblings = std::move(*siblings);
      }
    }

    if (listed_types) {
      const bool is_performance = listed_in(performance, n);
      const bool is_efficiency = listed_in(efficiency, n);
      if (is_performance != is_efficiency)
        p.core_type = is_performance ? CoreType::kPerformance : CoreType::kEfficiency;
    } else if (cpuid_types) {
      p.core_type = CoreTypeByCpuid(n);
    }

    // 0 is no capacity a working processor has.
    p.capacity = NumberAt(dir + "/cpu_capacity", kHighestCapacity);
    if (p.capacity == 0) p.capacity.reset();

    if (const std::optional<std::string> text = ReadAttribute(dir + "/microcode/version"))
      p.microcode = ParseMicrocode(*text);
    if (!p.microcode) {
      if (!cpuinfo_microcode) {
        const std::optional<std::string> text =
            ReadRegularFile(base + "/proc/cpuinfo", kCpuinfoLimit);
        cpuinfo_microcode = text ? MicrocodeByProcessor(*text) : std::map<int, std::string>{};
      }
      if (const auto it = cpuinfo_microcode->find(n); it != cpuinfo_microcode->end())
        p.microcode = it->second;
    }

    if (const std::optional<std::string> text = ReadAttribute(dir + "/cpufreq/cpuinfo_max_freq")) {
      const std::optional<std::uint64_t> khz = ParseCount(*text);
      if (khz && *khz > 0 && *khz <= static_cast<std::uint64_t>(kHighestKhz))
        p.max_khz = static_cast<std::int64_t>(*khz);
    }
    topology.processors.push_back(std::move(p));
  }
  return topology;
}

std::vector<int> FastestProcessors(const Topology& topology, const std::vector<int>& allowed) {
  const auto type = [&](int n) {
    const LogicalProcessor* p = topology.Find(n);
    return p ? p->core_type : CoreType::kUnknown;
  };
  const auto capacity = [&](int n) {
    const LogicalProcessor* p = topology.Find(n);
    return p ? p->capacity : std::nullopt;
  };
  std::vector<int> fastest;
  for (const int n : allowed)
    if (type(n) == CoreType::kPerformance) fastest.push_back(n);
  if (!fastest.empty()) return fastest;

  std::optional<int> lowest, highest;
  for (const int n : allowed) {
    if (const std::optional<int> c = capacity(n)) {
      lowest = std::min(lowest.value_or(*c), *c);
      highest = std::max(highest.value_or(*c), *c);
    }
  }
  if (!highest || lowest == highest) return allowed;
  for (const int n : allowed)
    if (capacity(n) == highest) fastest.push_back(n);
  return fastest;
}

std::string ProcessorPlaceText(const LogicalProcessor& processor) {
  std::vector<std::string> parts;
  if (processor.package) parts.push_back("package " + std::to_string(*processor.package));
  if (processor.core) parts.push_back("core " + std::to_string(*processor.core));
  if (processor.thread) parts.push_back("thread " + std::to_string(*processor.thread));
  if (processor.core_type == CoreType::kPerformance) parts.push_back("performance core");
  if (processor.core_type == CoreType::kEfficiency) parts.push_back("efficiency core");
  std::string text = "processor " + std::to_string(processor.number);
  if (parts.empty()) return text;
  text += " (" + parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) text += ", " + parts[i];
  return text + ")";
}

const char* CoreTypeKey(CoreType type) {
  switch (type) {
    case CoreType::kPerformance:
      return "performance";
    case CoreType::kEfficiency:
      return "efficiency";
    case CoreType::kUnknown:
      break;
  }
  return nullptr;
}

std::optional<CoreType> CoreTypeOfKey(std::string_view key) {
  for (const CoreType type : {CoreType::kPerformance, CoreType::kEfficiency})
    if (key == CoreTypeKey(type)) return type;
  return std::nullopt;
}

}  // namespace platform
