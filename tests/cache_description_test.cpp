// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's description of its caches: the CPUID cache leaves decoded
// from fixed register values, the sysfs tree from fixture directories, and
// the real machine against the kernel's own view.

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CacheDescription.h"

using sysinfo::CacheDescription;
using sysinfo::CpuidRegisters;

namespace {

// --- CPUID ------------------------------------------------------------------

using CpuidTable = std::map<std::pair<std::uint32_t, std::uint32_t>, CpuidRegisters>;

// A processor that answers from the table, and zeros for anything else.
sysinfo::CpuidQuery Answering(const CpuidTable& table) {
  return [table](std::uint32_t leaf, std::uint32_t subleaf) {
    const auto it = table.find({leaf, subleaf});
    return it == table.end() ? CpuidRegisters{} : it->second;
  };
}

// Leaf 0: the highest basic leaf and the vendor text in EBX, EDX, ECX.
CpuidRegisters Intel(std::uint32_t max_basic) {
  return {max_basic, 0x756e6547, 0x6c65746e, 0x49656e69};  // "Genu" "ntel" "ineI"
}
CpuidRegisters Amd(std::uint32_t max_basic) {
  return {max_basic, 0x68747541, 0x444d4163, 0x69746e65};  // "Auth" "cAMD" "enti"
}

// Leaf 4 of an Intel-like processor. EAX: type (1 data, 2 instruction,
// 3 unified) | level << 5, with the sharing fields above bit 13 set as real
// processors do; EBX: (ways-1) << 22 | (partitions-1) << 12 | (line-1).
const CpuidTable kLeaf4 = {
    {{4, 0}, {0x1C004121, 0x02C0003F, 0x0000003F, 0}},  // L1d: 12 x 1 x 64 x 64 sets = 48 KB
    {{4, 1}, {0x1C004122, 0x01C0003F, 0x0000003F, 0}},  // L1i: 8 x 1 x 64 x 64 = 32 KB
    {{4, 2}, {0x1C004143, 0x0240003F, 0x000007FF, 0}},  // L2: 10 x 1 x 64 x 2048 = 1280 KB
    {{4, 3}, {0x1C03C163, 0x02C0103F, 0x00003FFF, 0}},  // L3: 12 x 2 x 64 x 16384 = 24576 KB
};

CpuidTable With(CpuidTable table, const CpuidTable& more) {
  table.insert(more.begin(), more.end());
  return table;
}

TEST(CacheDescriptionCpuid, DecodesEachVendorsLeaves) {
  struct Case {
    const char* machine;
    CpuidTable table;
    std::optional<std::int64_t> l1, l2;
    const char* source;
    const char* summary;
  };
  const Case cases[] = {
      {"Intel, leaf 4 (0x80000006 says otherwise and is not asked)",
       With(kLeaf4, {{{0, 0}, Intel(0x16)},
                     {{0x80000000, 0}, {0x80000008, 0, 0, 0}},
                     {{0x80000006, 0}, {0, 0, 0x01006040, 0}}}),
       48 * 1024, 1280 * 1024, "CPUID leaf 4", "L1d 48 KB, L1i 32 KB, L2 1280 KB, L3 24576 KB"},
      {"Intel without leaf 4 answers: L2 from 0x80000006 ECX",
       {{{0, 0}, Intel(0x16)},
        {{0x80000000, 0}, {0x80000008, 0, 0, 0}},
        {{0x80000006, 0}, {0, 0, 0x01006040, 0}}},
       std::nullopt,
       256 * 1024,
       "CPUID leaf 0x80000006",
       "L2 256 KB"},
      // Leaf 4 filled in by a hypervisor and a leaf 0x8000001D without the
      // topology-extensions bit: both ignored.
      {"AMD, 0x80000005/0x80000006 only",
       With(kLeaf4, {{{0, 0}, Amd(0x10)},
                     {{0x80000000, 0}, {0x80000020, 0, 0, 0}},
                     {{0x80000001, 0}, {0x00A00F11, 0, 0x000003F3, 0x2FD3FBFF}},
                     {{0x8000001D, 0}, {0x00000121, 0x01C0003F, 0x0000003F, 0}},
                     {{0x80000005, 0}, {0xFF40FF40, 0xFF40FF40, 0x40020140, 0x20080140}},
                     {{0x80000006, 0}, {0x48002200, 0x68004200, 0x04006140, 0x00406140}}}),
       64 * 1024, 1024 * 1024, "CPUID leaves 0x80000005/0x80000006",
       "L1d 64 KB, L1i 32 KB, L2 1024 KB, L3 8192 KB"},
      // A Zen 3 server part: 0x80000006 counts the whole package's L3
      // (512 x 512 KB), 0x8000001D the L3 a core shares.
      {"AMD with topology extensions, leaf 0x8000001D",
       {{{0, 0}, Amd(0x10)},
        {{0x80000000, 0}, {0x80000022, 0, 0, 0}},
        {{0x80000001, 0}, {0x00A00F11, 0x40000000, 0x004003F3, 0x2FD3FBFD}},
        {{0x8000001D, 0}, {0x00000121, 0x01C0003F, 0x0000003F, 0}},
        {{0x8000001D, 1}, {0x00000122, 0x01C0003F, 0x0000003F, 0}},
        {{0x8000001D, 2}, {0x00000143, 0x01C0003F, 0x000003FF, 2}},
        {{0x8000001D, 3}, {0x00004163, 0x03C0003F, 0x00007FFF, 1}},
        {{0x80000005, 0}, {0xFF40FF40, 0xFF40FF40, 0x20080140, 0x20080140}},
        {{0x80000006, 0}, {0x48002200, 0x68004200, 0x02006140, 0x08009140}}},
       32 * 1024,
       512 * 1024,
       "CPUID leaf 0x8000001D",
       "L1d 32 KB, L1i 32 KB, L2 512 KB, L3 32768 KB"},
      // Leaves above the highest one the processor reports are not asked
      // (Intel answers them with the highest leaf's values).
      {"old processor: no cache leaves",
       With(kLeaf4, {{{0, 0}, Intel(2)},
                     {{0x80000000, 0}, {0x80000004, 0, 0, 0}},
                     {{0x80000006, 0}, {0, 0, 0x01006040, 0}}}),
       std::nullopt, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const CacheDescription d = sysinfo::DecodeCpuidCacheDescription(Answering(c.table));
    EXPECT_EQ(d.l1_data_bytes, c.l1) << c.machine;
    EXPECT_EQ(d.l2_bytes, c.l2) << c.machine;
    EXPECT_EQ(d.source, c.source) << c.machine;
    EXPECT_EQ(d.summary, c.summary) << c.machine;
    // The last level is the summary's last data or unified entry.
    const std::string summary = c.summary;
    const std::size_t last = summary.rfind(", L");
    if (summary.empty()) {
      EXPECT_EQ(d.last_level, 0) << c.machine;
      EXPECT_FALSE(d.last_level_bytes) << c.machine;
    } else {
      const std::string entry = summary.substr(last == std::string::npos ? 0 : last + 2);
      EXPECT_EQ(d.last_level, entry[1] - '0') << c.machine;
      EXPECT_EQ(d.last_level_bytes, std::stoll(entry.substr(entry.find(' ') + 1)) * 1024)
          << c.machine;
      EXPECT_EQ(d.last_level_source, c.source) << c.machine;
    }
  }
}

TEST(CacheDescriptionCpuid, LeafThatNeverEndsItsListStillReturns) {
  const auto endless = [](std::uint32_t leaf, std::uint32_t) -> CpuidRegisters {
    if (leaf == 0) return Intel(0x16);
    if (leaf == 4) return {0x121, 0x01C0003F, 0x3F, 0};  // L1d 32 KB on every subleaf
    return {};
  };
  EXPECT_EQ(sysinfo::DecodeCpuidCacheDescription(endless).l1_data_bytes, 32 * 1024);
}

// --- sysfs ------------------------------------------------------------------

class SysfsCacheTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "cache_tree_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // One indexN directory; a null text leaves that file out.
  void Entry(const std::string& index, const char* level, const char* type, const char* size) {
    const auto dir = root_ / index;
    std::filesystem::create_directories(dir);
    const std::pair<const char*, const char*> files[] = {
        {"level", level}, {"type", type}, {"size", size}};
    for (const auto& [name, text] : files)
      if (text != nullptr) std::ofstream(dir / name) << text << "\n";
  }

  CacheDescription Read() const { return sysinfo::ReadSysfsCacheDescription(root_.string()); }

  std::filesystem::path root_;
};

TEST_F(SysfsCacheTree, ReadsEveryLevel) {
  // Listed in no particular order, with the entries that are no caches.
  Entry("index3", "3", "Unified", "30M");
  Entry("index0", "1", "Data", "48K");
  Entry("index2", "2", "Unified", "2048K");
  Entry("index1", "1", "Instruction", "32K");
  std::ofstream(root_ / "uevent") << "\n";
  std::filesystem::create_directories(root_ / "power");

  const CacheDescription d = Read();
  EXPECT_EQ(d.l1_data_bytes, 48 * 1024);
  EXPECT_EQ(d.l2_bytes, 2048 * 1024);
  EXPECT_EQ(d.source, root_.string());
  EXPECT_EQ(d.summary, "L1d 48 KB, L1i 32 KB, L2 2048 KB, L3 30720 KB");
  EXPECT_EQ(d.last_level, 3);
  EXPECT_EQ(d.last_level_bytes, 30720 * 1024);
}

TEST_F(SysfsCacheTree, MissingTreeGivesNothing) {
  const CacheDescription d = sysinfo::ReadSysfsCacheDescription((root_ / "absent").string());
  EXPECT_FALSE(d.l1_data_bytes);
  EXPECT_FALSE(d.l2_bytes);
  EXPECT_EQ(d.summary, "");
}

TEST_F(SysfsCacheTree, SizeUnits) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"512K", 512 * 1024}, {"8M", 8 * 1024 * 1024}, {"1G", std::int64_t{1} << 30}, {"4096", 4096}};
  for (const auto& [text, bytes] : cases) {
    Entry("index2", "2", "Unified", text);
    EXPECT_EQ(Read().l2_bytes, bytes) << text;
  }
}

TEST_F(SysfsCacheTree, MalformedEntryIsLeftOutAndTheOthersStay) {
  struct Bad {
    const char* level;
    const char* type;
    const char* size;
  };
  const Bad cases[] = {
      {"2", "Unified", "32X"},
      {"2", "Unified", ""},
      {"2", "Unified", "K"},
      {"2", "Unified", "-512K"},
      {"2", "Unified", "0K"},
      {"2", "Unified", "5 12K"},
      {"2", "Unified", "99999999999999999999K"},
      {"2", "Unified", "9999999999999M"},
      {"two", "Unified", "512K"},
      {"0", "Unified", "512K"},
      {"2", "Trace", "512K"},
      {nullptr, "Unified", "512K"},
      {"2", nullptr, "512K"},
      {"2", "Unified", nullptr},
  };
  for (const Bad& bad : cases) {
    std::filesystem::remove_all(root_);
    Entry("index0", "1", "Data", "32K");
    Entry("index2", bad.level, bad.type, bad.size);
    const CacheDescription d = Read();
    const std::string what = std::string(bad.level ? bad.level : "(none)") + " " +
                             (bad.type ? bad.type : "(none)") + " " +
                             (bad.size ? bad.size : "(none)");
    EXPECT_FALSE(d.l2_bytes) << what;
    EXPECT_EQ(d.l1_data_bytes, 32 * 1024) << what;
    EXPECT_EQ(d.summary, "L1d 32 KB") << what;
  }
}

// --- The real machine -------------------------------------------------------

// The kernel's "cache size" line of /proc/cpuinfo in KB (the L2 on AMD, the
// last level on Intel), 0 when there is none.
std::int64_t CpuinfoCacheKb() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("cache size", 0) == 0) return std::stoll(line.substr(line.find(':') + 1));
  return 0;
}

TEST(CacheDescriptionReal, AgreesWithTheKernel) {
  // Cores of one processor may differ in their caches: run on one CPU and
  // compare with that CPU's sysfs tree.
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
  ASSERT_LT(cpu, CPU_SETSIZE);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const CacheDescription d = sysinfo::ReadCacheDescription();
  sched_setaffinity(0, sizeof allowed, &allowed);

  std::cout << "[ cache     ] " << d.summary << " (" << d.source << ")\n";
  ASSERT_TRUE(d.l1_data_bytes || d.l2_bytes) << "no cache found";

  const CacheDescription kernel = sysinfo::ReadSysfsCacheDescription(
      "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache");
  if (kernel.l1_data_bytes) {
    EXPECT_EQ(d.l1_data_bytes, kernel.l1_data_bytes);
  }
  if (kernel.l2_bytes) {
    EXPECT_EQ(d.l2_bytes, kernel.l2_bytes);
  }
  if (const std::int64_t kb = CpuinfoCacheKb(); kb > 0) {
    EXPECT_NE((d.summary + ",").find(" " + std::to_string(kb) + " KB,"), std::string::npos)
        << kb << " KB";
  }
}

}  // namespace
