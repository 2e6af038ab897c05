// SPDX-License-Identifier: GPL-3.0-or-later
// Where each logical processor sits, read from made-up sysfs trees (a
// two-package server, a laptop with two kinds of core, a virtual machine
// that tells nothing, garbled files), the fastest processors chosen from it,
// and the texts made of it.

#include "Topology.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FakeSysfs.h"
#include "TopologyText.h"

using platform::CoreType;
using platform::LogicalProcessor;
using platform::Topology;

namespace platform {
// A processor as a failed comparison shows it.
void PrintTo(const LogicalProcessor& p, std::ostream* out) {
  // Generic, because the fields passed below are optionals of more than one type: any value that
  // tests as a bool and can be streamed will do. An unknown value prints as "?", so it can't be
  // taken for a known 0.
  const auto part = [out](const char* name, const auto& value) {
    *out << " " << name << "=";
    if (value)
      *out << *value;
    else
      *out << "?";
  };
  *out << "{" << p.number;
  part("package", p.package);
  part("die", p.die);
  part("core", p.core);
  part("thread", p.thread);
  *out << " siblings=" << ::testing::PrintToString(p.siblings)
       << " type=" << static_cast<int>(p.core_type);
  part("capacity", p.capacity);
  part("microcode", p.microcode);
  part("max_khz", p.max_khz);
  *out << "}";
}
}  // namespace platform

namespace {

using testing_support::FakeFiles;
using testing_support::FakeRoot;

// Processor `number`, with nothing else known.
LogicalProcessor Processor(int number) {
  // The starting point for expected values: a test sets only the fields its tree reveals, and the
  // rest keep their defaults, which stand for unknown.
  LogicalProcessor p;
  p.number = number;
  return p;
}

// Both ends are included, so Range(0, 15) holds 16 numbers. It is empty when `last` is below
// `first`.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// Keeps the order in which the topology stores its processors, so comparing with Range() checks
// their order as well as which ones are there.
std::vector<int> Numbers(const Topology& t) {
  std::vector<int> numbers;
  for (const LogicalProcessor& p : t.processors) numbers.push_back(p.number);
  return numbers;
}

// The path is relative, without a leading slash: it serves as a name in FakeFiles and can also be
// appended to root + "/" once the tree exists.
std::string Cpu(int n, const std::string& file) {
  return "sys/devices/system/cpu/cpu" + std::to_string(n) + "/" + file;
}

// Two packages of four cores with two threads each: processors n and n + 8
// share a core. Microcode in sysfs; cpufreq linked to its policy folder, as
// the kernel does.
std::string ServerRoot() {
  FakeFiles files;
  for (int n = 0; n < 16; ++n) {
    // The lower-numbered thread of the core, from which the place follows. For n = 13, first is 5:
    // package 5 / 4 = 1, core 5 % 4 = 1, siblings "5,13". Core ids 0-3 therefore occur in both
    // packages, and only package and core together tell the eight cores apart.
    const int first = n % 8;
    files.push_back({Cpu(n, "topology/physical_package_id"), std::to_string(first / 4) + "\n"});
    files.push_back({Cpu(n, "topology/die_id"), "0\n"});
    files.push_back({Cpu(n, "topology/core_id"), std::to_string(first % 4) + "\n"});
    files.push_back({Cpu(n, "topology/thread_siblings_list"),
                     std::to_string(first) + "," + std::to_string(first + 8) + "\n"});
    files.push_back({Cpu(n, "microcode/version"), "0xd0003a5\n"});
    files.push_back(
        {"sys/devices/system/cpu/cpufreq/policy" + std::to_string(n) + "/cpuinfo_max_freq",
         "3500000\n"});
  }
  // The files have to be on disk before the links are made: creating a link doesn't create the
  // cpuN folder it goes in, which exists because the topology files were written there.
  const std::string root = FakeRoot("topology_server", files);
  // A relative target is resolved from the folder holding the link, so from cpu13 the path
  // ../cpufreq/policy13 leads to cpu/cpufreq/policy13 inside the same fake root. The maximum
  // frequency can be reached under cpuN only through this link.
  for (int n = 0; n < 16; ++n)
    std::filesystem::create_directory_symlink("../cpufreq/policy" + std::to_string(n),
                                              root + "/" + Cpu(n, "cpufreq"));
  return root;
}

// Eight performance cores with two threads (0-15) and eight efficiency cores
// with one (16-23). Microcode only in proc/cpuinfo, whose blocks stand in
// reverse order; processor 23 has a revision of its own.
std::string HybridRoot() {
  FakeFiles files = {{"sys/devices/cpu_core/cpus", "0-15\n"},
                     {"sys/devices/cpu_atom/cpus", "16-23\n"}};
  std::string cpuinfo;
  for (int n = 0; n < 24; ++n) {
    // Core ids have gaps: processors 6 and 7 get 7 / 2 * 4 = 12, while processor 23 gets 23 + 16 =
    // 39. Performance cores end at 28 and efficiency cores start at 32, so no id is used twice.
    // Clearing or setting the lowest bit of n gives the pair of siblings, "6-7" for n = 7, written
    // as a range where the server tree uses a comma.
    const bool performance = n < 16;
    files.push_back({Cpu(n, "topology/physical_package_id"), "0\n"});
    files.push_back({Cpu(n, "topology/die_id"), "0\n"});
    files.push_back(
        {Cpu(n, "topology/core_id"), std::to_string(performance ? n / 2 * 4 : n + 16) + "\n"});
    // Only the newer name of the siblings' list.
    files.push_back({Cpu(n, "topology/core_cpus_list"),
                     performance ? std::to_string(n & ~1) + "-" + std::to_string(n | 1) + "\n"
                                 : std::to_string(n) + "\n"});
    files.push_back({Cpu(n, "cpu_capacity"), performance ? "1024\n" : "600\n"});
    // Each block is put in front of the earlier ones, which gives the reverse order: a reader has
    // to go by the "processor" line, not by the position of the block. The revisions carry leading
    // zeros or capitals, and the tests expect them back as 0x432 and 0x4ff.
    cpuinfo = "processor\t: " + std::to_string(n) +
              "\nvendor_id\t: GenuineIntel\nmicrocode\t: " + (n == 23 ? "0x4FF" : "0x0000432") +
              "\ncpu MHz\t\t: 400.000\n\n" + cpuinfo;
  }
  files.push_back({"proc/cpuinfo", cpuinfo});
  return FakeRoot("topology_hybrid", files);
}

TEST(TopologyTest, ReadsATwoPackageServer) {
  // The numbers are checked with ASSERT, which ends the test on a mismatch, because the results of
  // Find() are dereferenced afterwards.
  const Topology t = platform::ReadTopology(ServerRoot(), Range(0, 15));
  ASSERT_EQ(Numbers(t), Range(0, 15));
  // Core type and capacity stay unknown, as the server tree has no file for either.
  LogicalProcessor p13 = Processor(13);
  p13.package = 1;
  p13.die = 0;
  p13.core = 1;
  p13.thread = 1;
  p13.siblings = {5, 13};
  p13.microcode = "0xd0003a5";
  p13.max_khz = 3500000;
  EXPECT_EQ(*t.Find(13), p13);
  // The thread is the place among the siblings {5, 13}: 0 for processor 5 and 1 for processor 13.
  EXPECT_EQ(t.Find(5)->thread, 0);
  // A number outside the topology gives a null pointer.
  EXPECT_EQ(t.Find(16), nullptr);

  // Eight cores, although the core ids run only from 0 to 3: equal ids in different packages count
  // separately.
  EXPECT_EQ(sysinfo::TopologySummaryText(t), "2 packages, 8 cores, 16 threads");
  EXPECT_EQ(sysinfo::MicrocodeText(t), "microcode 0xd0003a5");
  EXPECT_EQ(platform::ProcessorPlaceText(*t.Find(13)),
            "processor 13 (package 1, core 1, thread 1)");
  // With neither core types nor capacities to rank by, the whole allowed list comes back.
  EXPECT_EQ(platform::FastestProcessors(t, Range(0, 15)), Range(0, 15));
}

TEST(TopologyTest, ReadsAHybridLaptop) {
  const std::string root = HybridRoot();
  const Topology t = platform::ReadTopology(root, Range(0, 23));
  ASSERT_EQ(Numbers(t), Range(0, 23));
  LogicalProcessor p7 = Processor(7);
  p7.package = 0;
  p7.die = 0;
  // The id as the kernel gives it, not a running count: this is the fourth core, yet its id is 12.
  p7.core = 12;
  p7.thread = 1;
  p7.siblings = {6, 7};
  p7.core_type = CoreType::kPerformance;
  p7.capacity = 1024;
  p7.microcode = "0x432";
  EXPECT_EQ(*t.Find(7), p7);
  // Refers to an element inside `t`, so `t` has to stay alive and unchanged while p23 is used
  // below.
  const LogicalProcessor& p23 = *t.Find(23);
  EXPECT_EQ(p23.core_type, CoreType::kEfficiency);
  EXPECT_EQ(p23.capacity, 600);
  EXPECT_EQ(p23.siblings, std::vector<int>{23});
  EXPECT_EQ(p23.thread, 0);
  EXPECT_EQ(p23.microcode, "0x4ff");

  EXPECT_EQ(sysinfo::TopologySummaryText(t),
            "1 package, 8 performance cores (16 threads) + 8 efficiency cores (8 threads)");
  EXPECT_EQ(sysinfo::MicrocodeText(t), "microcode 0x432, 0x4ff (differs between processors)");
  EXPECT_EQ(platform::ProcessorPlaceText(*t.Find(7)),
            "processor 7 (package 0, core 12, thread 1, performance core)");
  EXPECT_EQ(platform::ProcessorPlaceText(p23),
            "processor 23 (package 0, core 39, thread 0, efficiency core)");

  // Both core types and capacities (1024 against 600) favour the performance cores here. The table
  // test further down tries each of the two alone.
  EXPECT_EQ(platform::FastestProcessors(t, Range(0, 23)), Range(0, 15));
  // Held to efficiency cores, the process has nothing faster.
  EXPECT_EQ(platform::FastestProcessors(t, {17, 20}), (std::vector<int>{17, 20}));

  // Only the processors the process may run on, each once, in order.
  const Topology some = platform::ReadTopology(root, {23, 1, 1, -1, 0, 70000});
  // The second 1 is merged, and -1 and 70000 are dropped as numbers no processor can have. Merely
  // lacking files doesn't drop a processor, as the next test shows.
  EXPECT_EQ(Numbers(some), (std::vector<int>{0, 1, 23}));
  // What is read about a processor doesn't depend on which others were asked for.
  EXPECT_EQ(*some.Find(23), p23);
  EXPECT_EQ(sysinfo::TopologySummaryText(some),
            "1 package, 1 performance core (2 threads) + 1 efficiency core (1 thread)");
}

TEST(TopologyTest, AMachineThatTellsNothingLeavesEverythingUnknown) {
  // The first root names its processors but tells nothing about them; the second doesn't exist at
  // all. Both must give the same result, and the root is added to the messages of the first checks
  // to show which one failed.
  for (const std::string& root :
       {FakeRoot("topology_vm", {{"proc/cpuinfo", "processor\t: 0\n\nprocessor\t: 1\n"}}),
        std::string("/nonexistent/velistra-root")}) {
    const Topology t = platform::ReadTopology(root, {0, 1});
    // Stops before processors[1] is indexed if the list came out shorter.
    ASSERT_EQ(Numbers(t), (std::vector<int>{0, 1})) << root;
    EXPECT_EQ(t.processors[1], Processor(1)) << root;
    EXPECT_EQ(sysinfo::TopologySummaryText(t), "2 logical processors, topology unknown");
    EXPECT_EQ(sysinfo::MicrocodeText(t), "microcode unknown");
    // Unknown parts are left out of the text, and with none known the brackets go too.
    EXPECT_EQ(platform::ProcessorPlaceText(t.processors[1]), "processor 1");
    EXPECT_EQ(platform::FastestProcessors(t, {0, 1}), (std::vector<int>{0, 1}));
  }
}

TEST(TopologyTest, GarbledFilesAreUnknown) {
  // Holds a perfectly readable core id, so that following the link made below would show up as
  // core 3 instead of unknown.
  const std::string outside = FakeRoot("topology_outside", {{"core_id", "3\n"}});
  // Each value fails in its own way. 4294967296 is 2^32, which would turn into 0 if cut to 32
  // bits; a capacity of 2048 is over the accepted range; "a0011d1" lacks its 0x;
  // 0x123456789abcdef01 has 17 hex digits, one more than 64 bits hold. Processor 3 has both
  // sibling lists out of range, so the fallback can't help it.
  const std::string root =
      FakeRoot("topology_garbled",
               {
                   // Neither list can be read: no core types.
                   {"sys/devices/cpu_core/cpus", "0-\n"},
                   {"sys/devices/cpu_atom/cpus", "x\n"},
                   {Cpu(0, "topology/physical_package_id"), "abc\n"},
                   {Cpu(0, "topology/die_id"), ""},
                   {Cpu(0, "topology/core_id"), "-1\n"},
                   {Cpu(0, "topology/thread_siblings_list"), "0-\n"},
                   {Cpu(0, "topology/core_cpus_list"), "0-1\n"},  // the fallback
                   {Cpu(0, "cpu_capacity"), "0\n"},
                   {Cpu(0, "microcode/version"), "0xzz\n"},
                   {Cpu(0, "cpufreq/cpuinfo_max_freq"), "0\n"},
                   {Cpu(1, "topology/physical_package_id"), "99999999999999999999\n"},
                   {Cpu(1, "topology/core_id"), "4294967296\n"},
                   {Cpu(1, "topology/thread_siblings_list"), "5-2\n"},
                   {Cpu(1, "cpu_capacity"), "2048\n"},
                   {Cpu(1, "microcode/version"), "a0011d1\n"},
                   {Cpu(1, "cpufreq/cpuinfo_max_freq"), "fast\n"},
                   // Not the processor's own core.
                   {Cpu(2, "topology/thread_siblings_list"), "3\n"},
                   {Cpu(2, "cpu_capacity"), "\n"},
                   {Cpu(2, "cpufreq/cpuinfo_max_freq"), "999999999999\n"},
                   {Cpu(3, "topology/thread_siblings_list"), "3-65536\n"},
                   {Cpu(3, "topology/core_cpus_list"), "0-99999999999\n"},
                   {Cpu(3, "microcode/version"), "0x123456789abcdef01\n"},
                   {"proc/cpuinfo",
                    "processor\t: 3\nmicrocode\t: 0x\n\nprocessor\t: -2\nmicrocode\t: 0x1\n"},
               });
  // A folder where a number should be; a link out of the tree.
  std::filesystem::create_directories(root + "/" + Cpu(2, "topology/physical_package_id"));
  std::filesystem::create_symlink(outside + "/core_id", root + "/" + Cpu(2, "topology/core_id"));

  const Topology t = platform::ReadTopology(root, Range(0, 3));
  ASSERT_EQ(Numbers(t), Range(0, 3));
  // Only the siblings survive: "0-" is rejected, and core_cpus_list then supplies "0-1". Thread 0
  // follows from that list, while package, die and core stay unknown.
  LogicalProcessor p0 = Processor(0);
  p0.thread = 0;
  p0.siblings = {0, 1};
  EXPECT_EQ(t.processors[0], p0);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(t.processors[n], Processor(n));
  // Knowing the siblings of processor 0 isn't enough for a count of cores, which needs package and
  // core ids.
  EXPECT_EQ(sysinfo::TopologySummaryText(t), "4 logical processors, topology unknown");
  EXPECT_EQ(sysinfo::MicrocodeText(t), "microcode unknown");
}

TEST(TopologyTest, ParsesProcessorLists) {
  struct Case {
    const char* text;
    // Empty optional means the text was rejected; an optional holding an empty list means it was
    // valid and named no processor.
    std::optional<std::vector<int>> list;
  };
  // Accepted lists come back sorted and without duplicates, so "3,1,1-2" gives 1, 2, 3. One bad
  // part rejects the whole text: "1,,2" doesn't yield 1 and 2. The highest number is 65535, and an
  // end of 4294967296 must not wrap round to make "0-0".
  const Case cases[] = {
      {"0-3,8,10-11\n", std::vector<int>{0, 1, 2, 3, 8, 10, 11}},
      {"5", std::vector<int>{5}},
      {"3,1,1-2", std::vector<int>{1, 2, 3}},
      {"", std::vector<int>{}},
      {"\n", std::vector<int>{}},
      {"65535", std::vector<int>{65535}},
      {"65536", std::nullopt},
      {"0-4294967296", std::nullopt},
      {"0-", std::nullopt},
      {"5-2", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1,,2", std::nullopt},
      {"1,", std::nullopt},
      {",1", std::nullopt},
      {" 1", std::nullopt},
      {"1 -2", std::nullopt},
      {"0x1", std::nullopt},
      {"0-7:2", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ParseCpuList(c.text), c.list) << c.text;
  // The widest range given twice: 131072 numbers before duplicates are removed, 65536 after.
  const std::optional<std::vector<int>> all = platform::ParseCpuList("0-65535,0-65535\n");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 65536u);
  EXPECT_EQ(all->back(), 65535);
}

// A processor at a place, for the tables below.
LogicalProcessor At(int number, std::optional<int> package, std::optional<int> core,
                    CoreType type = CoreType::kUnknown, std::optional<int> die = 0) {
  // Thread and siblings stay unset, so the summaries expected below have to come from package,
  // die, core and type alone.
  LogicalProcessor p = Processor(number);
  p.package = package;
  p.die = die;
  p.core = core;
  p.core_type = type;
  return p;
}

// The core type stays unknown, which leaves capacity as the only thing to choose by.
LogicalProcessor WithCapacity(int number, std::optional<int> capacity) {
  LogicalProcessor p = Processor(number);
  p.capacity = capacity;
  return p;
}

TEST(TopologyTest, FastestProcessorsPreferPerformanceCoresThenCapacity) {
  const CoreType kP = CoreType::kPerformance, kE = CoreType::kEfficiency;
  struct Case {
    const char* what;
    Topology topology;
    std::vector<int> allowed, fastest;
  };
  const Topology capacities{{WithCapacity(0, 1024), WithCapacity(1, 512), WithCapacity(2, 1024),
                             WithCapacity(3, std::nullopt)}};
  // A known performance core wins outright: processor 2, of unknown type, and 9, absent from the
  // topology, are left out. Otherwise the highest capacity, 1024, picks 0 and 2. Among {1, 3} only
  // 512 is known, so there is nothing to compare and both stay. When no choice can be made, the
  // allowed list returns in the caller's order, {1, 0} included.
  const Case cases[] = {
      {"performance cores", {{At(0, 0, 0, kE), At(1, 0, 1, kP), At(2, 0, 2)}}, {0, 1, 2, 9}, {1}},
      {"highest capacity", capacities, {0, 1, 2, 3}, {0, 2}},
      {"one capacity known among the allowed", capacities, {1, 3}, {1, 3}},
      {"equal capacities", {{WithCapacity(0, 600), WithCapacity(1, 600)}}, {1, 0}, {1, 0}},
      {"nothing known", {{At(0, 0, 0), At(1, 0, 1)}}, {0, 1}, {0, 1}},
      {"not in the topology", {}, {4, 5}, {4, 5}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::FastestProcessors(c.topology, c.allowed), c.fastest) << c.what;
}

TEST(TopologyTest, TextsForEachKindOfTopology) {
  const CoreType kP = CoreType::kPerformance, kE = CoreType::kEfficiency;
  struct Case {
    Topology topology;
    std::string summary;
  };
  // In the second case the places (package, die, core) are (0,0,0), (1,0,0), (1,1,0) and again
  // (1,0,0): three cores, the repeated one having two threads. Cores of unknown type get a group
  // of their own only beside a known type. A single processor without a package or core makes the
  // whole topology unknown.
  const Case summaries[] = {
      {{{At(0, 0, 0)}}, "1 package, 1 core, 1 thread"},
      // Core ids repeat in each package and each die.
      {{{At(0, 0, 0), At(1, 1, 0), At(2, 1, 0, CoreType::kUnknown, 1), At(3, 1, 0)}},
       "2 packages, 3 cores, 4 threads"},
      {{{At(0, 0, 0, kP), At(1, 0, 0, kP), At(2, 0, 1)}},
       "1 package, 1 performance core (2 threads) + 1 core of unknown type (1 thread)"},
      {{{At(0, 0, 0, kE), At(1, 0, 1, kE)}}, "1 package, 2 efficiency cores (2 threads)"},
      {{{At(0, 0, 0), At(1, 0, std::nullopt)}}, "2 logical processors, topology unknown"},
      {{{At(0, std::nullopt, 0)}}, "1 logical processor, topology unknown"},
      {{}, "0 logical processors, topology unknown"},
  };
  for (const Case& c : summaries)
    EXPECT_EQ(sysinfo::TopologySummaryText(c.topology), c.summary) << c.summary;

  // Builds a topology with one processor for each revision, numbered from 0, and returns its
  // microcode text. The list is taken by value so that its strings can be moved out.
  const auto microcode = [](std::vector<std::optional<std::string>> revisions) {
    Topology t;
    for (std::optional<std::string>& r : revisions) {
      // The size before the push is the new processor's number.
      t.processors.push_back(Processor(static_cast<int>(t.processors.size())));
      t.processors.back().microcode = std::move(r);
    }
    return sysinfo::MicrocodeText(t);
  };
  EXPECT_EQ(microcode({"0xa0011d1", "0xa0011d1"}), "microcode 0xa0011d1");
  // An unknown revision is passed over and doesn't count as a difference.
  EXPECT_EQ(microcode({std::nullopt, "0x1"}), "microcode 0x1");
  // Each revision is named once, in the order first met and not sorted: 0x2 stays ahead of 0x1.
  EXPECT_EQ(microcode({"0x2", "0x1", "0x2"}), "microcode 0x2, 0x1 (differs between processors)");
  EXPECT_EQ(microcode({std::nullopt}), "microcode unknown");

  // At() sets die 0 here, yet the expected text doesn't mention the die.
  LogicalProcessor full = At(7, 0, 3, kP);
  full.thread = 1;
  LogicalProcessor first_thread = At(5, std::nullopt, std::nullopt, kE);
  // A known thread 0 is printed, unlike an unknown thread, so the text has to test whether there
  // is a value and not whether it is zero.
  first_thread.thread = 0;
  const std::pair<LogicalProcessor, std::string> places[] = {
      {full, "processor 7 (package 0, core 3, thread 1, performance core)"},
      {first_thread, "processor 5 (thread 0, efficiency core)"},
      {At(2, 1, std::nullopt), "processor 2 (package 1)"},
      {Processor(7), "processor 7"},
  };
  for (const auto& [p, text] : places) EXPECT_EQ(platform::ProcessorPlaceText(p), text);
}

}  // namespace
