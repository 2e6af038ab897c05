// SPDX-License-Identifier: GPL-3.0-or-later
#include "CacheDescription.h"

#include <cpuid.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace sysinfo {

namespace {

// Ordered as the summary lists a level's caches.
enum class CacheType { kData, kInstruction, kUnified };

struct Cache {
  int level;
  CacheType type;
  std::int64_t bytes;
};

std::string SizeText(std::int64_t bytes) {
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
  return std::to_string(bytes) + " bytes";
}

// The description of a list of caches found by one source: the sizes the
// program uses (the first level's data cache, a unified one when the first
// level is not split; the second level's) and a summary of every level.
CacheDescription Describe(std::vector<Cache> caches, const std::string& source) {
  CacheDescription description;
  if (caches.empty()) return description;
  std::stable_sort(caches.begin(), caches.end(), [](const Cache& a, const Cache& b) {
    return a.level != b.level ? a.level < b.level : a.type < b.type;
  });
  for (const Cache& cache : caches) {
    if (!description.summary.empty()) description.summary += ", ";
    description.summary += "L" + std::to_string(cache.level);
    if (cache.type == CacheType::kData) description.summary += "d";
    if (cache.type == CacheType::kInstruction) description.summary += "i";
    description.summary += " " + SizeText(cache.bytes);
    if (cache.type == CacheType::kInstruction) continue;
    if (cache.level == 1 && !description.l1_data_bytes) description.l1_data_bytes = cache.bytes;
    if (cache.level == 2 && !description.l2_bytes) description.l2_bytes = cache.bytes;
    if (cache.level > description.last_level ||
        (cache.level == description.last_level && cache.bytes > *description.last_level_bytes)) {
      description.last_level = cache.level;
      description.last_level_bytes = cache.bytes;
    }
  }
  description.source = source;
  if (description.last_level_bytes) description.last_level_source = source;
  return description;
}

// --- CPUID -----------------------------------------------------------------

constexpr std::uint32_t kDeterministicLeaf = 4;
constexpr std::uint32_t kExtendedBase = 0x80000000;
constexpr std::uint32_t kExtendedFeatures = 0x80000001;
constexpr std::uint32_t kL1Leaf = 0x80000005;
constexpr std::uint32_t kL2L3Leaf = 0x80000006;
constexpr std::uint32_t kAmdDeterministicLeaf = 0x8000001D;
constexpr std::uint32_t kTopologyExtensionsBit = 1u << 22;  // 0x80000001 ECX
// More subleafs than any processor has caches: a guard against a leaf (a
// hypervisor's, say) that never reports the end of its list.
constexpr std::uint32_t kMaxSubleafs = 32;

// Leaf 4 and leaf 0x8000001D share one layout, one subleaf per cache:
// EAX bits 4..0 the type (0 ends the list), bits 7..5 the level; EBX bits
// 31..22 ways - 1, bits 21..12 partitions - 1, bits 11..0 line size - 1;
// ECX sets - 1.
std::vector<Cache> EnumerateDeterministicLeaf(const CpuidQuery& cpuid, std::uint32_t leaf) {
  std::vector<Cache> caches;
  for (std::uint32_t subleaf = 0; subleaf < kMaxSubleafs; ++subleaf) {
    const CpuidRegisters r = cpuid(leaf, subleaf);
    const std::uint32_t type = r.eax & 0x1F;
    if (type == 0) break;
    const int level = static_cast<int>((r.eax >> 5) & 0x7);
    const std::int64_t ways = (r.ebx >> 22) + 1;
    const std::int64_t partitions = ((r.ebx >> 12) & 0x3FF) + 1;
    const std::int64_t line_size = (r.ebx & 0xFFF) + 1;
    const std::int64_t sets = static_cast<std::int64_t>(r.ecx) + 1;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(ways * partitions, line_size, &bytes) ||
        __builtin_mul_overflow(bytes, sets, &bytes))
      continue;  // nonsense registers: not a cache the program can use
    if (type == 1) caches.push_back({level, CacheType::kData, bytes});
    if (type == 2) caches.push_back({level, CacheType::kInstruction, bytes});
    if (type == 3) caches.push_back({level, CacheType::kUnified, bytes});
    // Types 4 and up are reserved: left out.
  }
  return caches;
}

bool IsAmdLike(const CpuidRegisters& leaf0) {
  char vendor[13] = {};
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);
  return std::strcmp(vendor, "AuthenticAMD") == 0 || std::strcmp(vendor, "HygonGenuine") == 0;
}

CpuidRegisters ExecuteCpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  CpuidRegisters r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

// --- sysfs -----------------------------------------------------------------

// The first line of a small file, without trailing blanks; nullopt when the
// file cannot be read.
std::optional<std::string> ReadLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.pop_back();
  return line;
}

// A whole decimal number without sign, or nullopt.
std::optional<std::int64_t> ParseCount(std::string_view text) {
  if (text.empty() || text[0] == '-') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The kernel's size text: a number of bytes, optionally with the unit K, M
// or G ("32K", "1024K", "8M"). Nullopt for anything else, or a size of 0.
std::optional<std::int64_t> ParseSize(std::string_view text) {
  std::int64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
        unit = std::int64_t{1} << 10;
        break;
      case 'M':
        unit = std::int64_t{1} << 20;
        break;
      case 'G':
        unit = std::int64_t{1} << 30;
        break;
      default:
        break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  const std::optional<std::int64_t> count = ParseCount(text);
  std::int64_t bytes = 0;
  if (!count || *count == 0 || __builtin_mul_overflow(*count, unit, &bytes)) return std::nullopt;
  return bytes;
}

std::optional<CacheType> ParseType(const std::string& text) {
  if (text == "Data") return CacheType::kData;
  if (text == "Instruction") return CacheType::kInstruction;
  if (text == "Unified") return CacheType::kUnified;
  return std::nullopt;
}

}  // namespace

CacheDescription DecodeCpuidCacheDescription(const CpuidQuery& cpuid) {
  const CpuidRegisters leaf0 = cpuid(0, 0);
  const std::uint32_t max_basic = leaf0.eax;
  const std::uint32_t max_extended = cpuid(kExtendedBase, 0).eax;
  const bool has_extended = (max_extended & kExtendedBase) != 0;

  // Leaf 4 is Intel's. AMD reserves it, and some hypervisors fill it with
  // made-up values for AMD guests, so AMD processors are asked only their
  // own leaves.
  if (!IsAmdLike(leaf0) && max_basic >= kDeterministicLeaf) {
    CacheDescription d =
        Describe(EnumerateDeterministicLeaf(cpuid, kDeterministicLeaf), "CPUID leaf 4");
    if (!d.summary.empty()) return d;
  }

  if (has_extended && max_extended >= kAmdDeterministicLeaf &&
      (cpuid(kExtendedFeatures, 0).ecx & kTopologyExtensionsBit) != 0) {
    CacheDescription d =
        Describe(EnumerateDeterministicLeaf(cpuid, kAmdDeterministicLeaf), "CPUID leaf 0x8000001D");
    if (!d.summary.empty()) return d;
  }

  // The older AMD leaves, in KB: 0x80000005 ECX bits 31..24 the L1 data
  // cache, EDX bits 31..24 the L1 instruction cache; 0x80000006 ECX bits
  // 31..16 the L2 cache (Intel fills this one too), EDX bits 31..18 the L3
  // cache in 512 KB units (on some processors all of the package's L3).
  std::vector<Cache> caches;
  bool from_l1_leaf = false;
  bool from_l2_leaf = false;
  if (has_extended && max_extended >= kL1Leaf) {
    const CpuidRegisters r = cpuid(kL1Leaf, 0);
    const std::int64_t l1d_kb = r.ecx >> 24;
    const std::int64_t l1i_kb = r.edx >> 24;
    if (l1d_kb != 0) caches.push_back({1, CacheType::kData, l1d_kb * 1024});
    if (l1i_kb != 0) caches.push_back({1, CacheType::kInstruction, l1i_kb * 1024});
    from_l1_leaf = l1d_kb != 0 || l1i_kb != 0;
  }
  if (has_extended && max_extended >= kL2L3Leaf) {
    const CpuidRegisters r = cpuid(kL2L3Leaf, 0);
    const std::int64_t l2_kb = r.ecx >> 16;
    const std::int64_t l3_kb = std::int64_t{r.edx >> 18} * 512;
    if (l2_kb != 0) caches.push_back({2, CacheType::kUnified, l2_kb * 1024});
    if (l3_kb != 0) caches.push_back({3, CacheType::kUnified, l3_kb * 1024});
    from_l2_leaf = l2_kb != 0 || l3_kb != 0;
  }
  const char* source = from_l1_leaf && from_l2_leaf ? "CPUID leaves 0x80000005/0x80000006"
                       : from_l1_leaf               ? "CPUID leaf 0x80000005"
                                                    : "CPUID leaf 0x80000006";
  return Describe(std::move(caches), source);
}

CacheDescription ReadSysfsCacheDescription(const std::string& cache_dir) {
  namespace fs = std::filesystem;
  std::vector<Cache> caches;
  std::error_code error;
  for (fs::directory_iterator it(cache_dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("index", 0) != 0 || !ParseCount(std::string_view(name).substr(5))) continue;
    // An entry the kernel wrote only in part, or in a form not known here,
    // is left out; the others still count.
    const auto level_text = ReadLine(it->path() / "level");
    const auto type_text = ReadLine(it->path() / "type");
    const auto size_text = ReadLine(it->path() / "size");
    if (!level_text || !type_text || !size_text) continue;
    const auto level = ParseCount(*level_text);
    const auto type = ParseType(*type_text);
    const auto bytes = ParseSize(*size_text);
    if (!level || *level < 1 || *level > 9 || !type || !bytes) continue;
    caches.push_back({static_cast<int>(*level), *type, *bytes});
  }
  return Describe(std::move(caches), cache_dir);
}

CacheDescription ReadCacheDescription() {
  CacheDescription from_cpuid = DecodeCpuidCacheDescription(ExecuteCpuid);
  const CacheDescription from_sysfs =
      ReadSysfsCacheDescription("/sys/devices/system/cpu/cpu0/cache");
  if (from_cpuid.l1_data_bytes || from_cpuid.l2_bytes) {
    if (from_sysfs.last_level > from_cpuid.last_level) {
      from_cpuid.last_level = from_sysfs.last_level;
      from_cpuid.last_level_bytes = from_sysfs.last_level_bytes;
      from_cpuid.last_level_source = from_sysfs.last_level_source;
    }
    return from_cpuid;
  }
  if (from_sysfs.l1_data_bytes || from_sysfs.l2_bytes) return from_sysfs;
  // Neither gives a size the program uses: keep whatever levels were found.
  return from_cpuid.summary.empty() ? from_sysfs : from_cpuid;
}

}  // namespace sysinfo
