// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up probing and identification on fakes: the sweep's pass counts and
// dots, the cache rules with their fallback, the order of the start-up
// steps, and what the activation writes.

#include "Startup.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <vector>

#include "CacheRules.h"
#include "CommittedMemory.h"
#include "FloatingPoint.h"
#include "MemorySpeed.h"
#include "RecordingScreen.h"

using namespace sysinfo;
using platform::Control;
using testing_support::RecordingScreen;

namespace {

ProbeResults WithSpeeds(const std::vector<std::int32_t>& speeds) {
  ProbeResults r;
  for (std::size_t k = 0; k < speeds.size(); ++k) r.BlockReadSpeeds[k] = speeds[k];
  return r;
}

const std::vector<std::int32_t> kWorkedExample = {
    20000, 20000, 20000, 20000, 19000, 9000, 9000, 8800, 8500, 8000, 3000, 2500, 2400, 2400, 2400};

CacheDescription Described(std::int64_t l1, std::int64_t l2) {
  CacheDescription d;
  d.l1_data_bytes = l1;
  d.l2_bytes = l2;
  d.source = "CPUID 0x80000005/0x80000006";
  d.summary = "L1d 48 KB, L2 1280 KB";
  return d;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetKernelFpuMode(); }
};

TEST_F(StartupTest, CacheRulesFindTheLargestDrop) {
  struct Case {
    std::vector<std::int32_t> speeds;
    int l1, l2;  // size index the rule hits, -1 for none
    const char* why;
  };
  std::vector<std::int32_t> flat(15, 5000);
  auto with = [&](int k, std::int32_t here, std::int32_t next) {
    std::vector<std::int32_t> s = flat;
    for (int i = 0; i <= k; ++i) s[i] = here;
    for (int i = k + 1; i < 15; ++i) s[i] = next;
    return s;
  };
  const Case cases[] = {
      {kWorkedExample, 4, 9, "two L2 drops: the larger size wins"},
      {with(4, 10000, 2000), 4, 4, "one drop satisfies both rules"},
      {with(7, 10000, 5000), 7, 7, "256 KB -> 512 KB: the largest L1 size"},
      {with(8, 10000, 2000), -1, 8, "512 KB -> 1 MB: beyond the L1 rule's range"},
      {with(12, 10000, 5000), -1, 12, "8 MB -> 16 MB: the largest L2 size"},
      {with(13, 10000, 1000), -1, -1, "16 MB -> 32 MB is never looked at"},
      {with(3, 9000, 5000), -1, 3, "9000 > 1.5 * 5000 but not > 1.8 * 5000"},
      {with(3, 9000, 6000), -1, -1, "exactly 1.5 times: strict comparison, no hit"},
      {with(3, 9001, 5000), 3, 3, "just above 1.8 times"},
      {flat, -1, -1, "no drop at all"},
  };
  for (const Case& c : cases) {
    const ProbeResults r = WithSpeeds(c.speeds);
    EXPECT_EQ(FindSpeedDrop(r, 1.8L, 7), c.l1) << c.why;
    EXPECT_EQ(FindSpeedDrop(r, 1.5L, 12), c.l2) << c.why;
  }
  // An unmeasured block (0) makes no drop next to it.
  std::vector<std::int32_t> gap = flat;
  gap[6] = 0;
  EXPECT_EQ(FindSpeedDrop(WithSpeeds(gap), 1.5L, 12), -1);
}

TEST_F(StartupTest, RulesWriteSlotsAndValuesOnTheWorkedExample) {
  RecordingScreen screen;
  ProbeResults r = WithSpeeds(kWorkedExample);
  ApplyL2Rule(screen, r, CacheDescription{});
  ApplyL1Rule(screen, r, CacheDescription{});
  EXPECT_EQ(screen.Text(Control::Panel8), "1024 Kbyte");
  EXPECT_EQ(screen.Text(Control::Panel13), "8000 Mb/s");
  EXPECT_EQ(screen.Text(Control::Panel11), "32 Kbyte");
  EXPECT_EQ(screen.Text(Control::Panel12), "19000 Mb/s");
  EXPECT_EQ(r.L2CacheSize, 1048576);
  EXPECT_EQ(r.L2CacheSpeed, 8000);
  EXPECT_EQ(r.L1CacheSize, 32768);
  EXPECT_EQ(r.L1CacheSpeed, 19000);
  EXPECT_NE(screen.hints[Control::Panel8].find("Measured"), std::string::npos);

  // Drops that a 48 KB L1 and a 1280 KB L2 make (after the 32 KB and the
  // 1024 KB blocks, the largest within them): the processor's own sizes are
  // shown, with the measured speeds, and the hint says both.
  RecordingScreen described;
  ProbeResults d = WithSpeeds(kWorkedExample);
  ApplyL2Rule(described, d, Described(49152, 1310720));
  ApplyL1Rule(described, d, Described(49152, 1310720));
  EXPECT_EQ(described.Text(Control::Panel11), "48 Kbyte");
  EXPECT_EQ(described.Text(Control::Panel12), "19000 Mb/s");
  EXPECT_EQ(described.Text(Control::Panel8), "1280 Kbyte");
  EXPECT_EQ(described.Text(Control::Panel13), "8000 Mb/s");
  EXPECT_EQ(d.L1CacheSize, 49152);
  EXPECT_EQ(d.L2CacheSize, 1310720);
  const std::string& hint = described.hints[Control::Panel8];
  EXPECT_NE(hint.find("Measured: the read speed falls after 1024 Kbyte"), std::string::npos);
  EXPECT_NE(hint.find("L1d 48 KB, L2 1280 KB"), std::string::npos);
}

TEST_F(StartupTest, WithoutADropTheProcessorsOwnSizesStandIn) {
  RecordingScreen screen;
  ProbeResults r = WithSpeeds(std::vector<std::int32_t>(15, 5000));
  for (int k = 0; k < 15; ++k) r.BlockReadSpeeds[k] = 6000 - 100 * k;  // gentle slope
  ApplyL2Rule(screen, r, Described(49152, 1310720));
  ApplyL1Rule(screen, r, Described(49152, 1310720));
  EXPECT_EQ(screen.Text(Control::Panel11), "48 Kbyte");
  EXPECT_EQ(r.L1CacheSize, 49152);
  EXPECT_EQ(r.L1CacheSpeed, 5600);  // the 32 KB block, the largest not above 48 KB
  EXPECT_EQ(screen.Text(Control::Panel12), "5600 Mb/s");
  EXPECT_EQ(screen.Text(Control::Panel8), "1280 Kbyte");
  EXPECT_EQ(r.L2CacheSize, 1310720);
  EXPECT_EQ(r.L2CacheSpeed, 5100);  // the 1 MB block
  EXPECT_NE(screen.hints[Control::Panel11].find("CPUID"), std::string::npos);

  // Neither a drop nor a description: the slots keep N/A, the values 0.
  RecordingScreen bare;
  ProbeResults none = WithSpeeds(std::vector<std::int32_t>(15, 5000));
  ApplyL2Rule(bare, none, CacheDescription{});
  ApplyL1Rule(bare, none, CacheDescription{});
  EXPECT_EQ(bare.texts.count(Control::Panel8), 0u);
  EXPECT_EQ(bare.texts.count(Control::Panel11), 0u);
  EXPECT_EQ(none.L1CacheSize, 0);
  EXPECT_EQ(none.L2CacheSize, 0);
  EXPECT_EQ(none.L2CacheSpeed, 0);
}

// Where the processor describes its caches, a drop stands only near the
// described size (and L1 below L2); elsewhere the described size stands in
// with the speed of the largest block within it. Without a description the
// rules stand alone.
TEST_F(StartupTest, DropsAreCheckedAgainstTheProcessorsDescription) {
  auto drops_at = [](std::initializer_list<int> ks) {
    std::vector<std::int32_t> s(15);
    std::int32_t speed = 64000;
    for (int k = 0; k < 15; ++k) {
      s[k] = speed;
      for (int d : ks)
        if (d == k) speed /= 2;  // a drop of 2x after block d
    }
    return s;
  };
  const std::vector<std::int32_t> l3_edge = drops_at({4, 8, 12});  // 32 KB, 512 KB, 8 MB
  struct Case {
    std::vector<std::int32_t> speeds;
    std::optional<CacheDescription> described;
    const char *l1, *l1_source, *l2, *l2_source, *why;
  };
  CacheDescription l1_only = Described(65536, 0);
  l1_only.l2_bytes.reset();
  const Case cases[] = {
      {kWorkedExample, std::nullopt, "32 Kbyte", "Measured", "1024 Kbyte", "Measured",
       "no description: the rules alone"},
      {kWorkedExample, Described(32768, 1048576), "32 Kbyte", "Measured", "1024 Kbyte", "Measured",
       "the description agrees"},
      {kWorkedExample, Described(32768, 2097152), "32 Kbyte", "Measured", "2048 Kbyte", "Measured",
       "a drop after 1 MB agrees with a 2 MB cache"},
      {kWorkedExample, Described(32768, 524288), "32 Kbyte", "Measured", "512 Kbyte", "too far",
       "a drop after 1 MB cannot come from a 512 KB cache"},
      {l3_edge, Described(32768, 524288), "32 Kbyte", "Measured", "512 Kbyte", "too far",
       "the memory edge at 8 MB is not the L2 cache"},
      {drops_at({1, 8}), Described(32768, 524288), "32 Kbyte", "too far", "512 Kbyte", "Measured",
       "a drop at 4 KB is not the L1 cache"},
      {drops_at({4}), Described(32768, 524288), "32 Kbyte", "Measured", "512 Kbyte", "too far",
       "one drop at 32 KB satisfies both rules; only L1 keeps it"},
      {drops_at({5}), l1_only, "64 Kbyte", "not below the L2 size", "64 Kbyte", "Measured",
       "an L1 size not below the measured L2 size does not stand"},
      {std::vector<std::int32_t>(15, 5000), Described(32768, 524288), "32 Kbyte", "no drop",
       "512 Kbyte", "no drop", "no drop at all"},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    ProbeResults r = WithSpeeds(c.speeds);
    const CacheDescription d = c.described.value_or(CacheDescription{});
    ApplyL2Rule(screen, r, d);
    ApplyL1Rule(screen, r, d);
    EXPECT_EQ(screen.Text(Control::Panel11), c.l1) << c.why;
    EXPECT_EQ(screen.Text(Control::Panel8), c.l2) << c.why;
    auto says = [](const std::string& hint, const std::string& source) {
      if (source == "no drop") return hint.find("No drop") != std::string::npos;
      return hint.find(source) != std::string::npos;
    };
    EXPECT_TRUE(says(screen.hints[Control::Panel11], c.l1_source))
        << c.why << ": " << screen.hints[Control::Panel11];
    EXPECT_TRUE(says(screen.hints[Control::Panel8], c.l2_source))
        << c.why << ": " << screen.hints[Control::Panel8];
    // The size the diagnostic gets is the size shown, with the speed shown.
    EXPECT_EQ(SizeText(r.L1CacheSize), c.l1) << c.why;
    EXPECT_EQ(SizeText(r.L2CacheSize), c.l2) << c.why;
    EXPECT_EQ(SpeedText(r.L1CacheSpeed), screen.Text(Control::Panel12)) << c.why;
    EXPECT_EQ(SpeedText(r.L2CacheSpeed), screen.Text(Control::Panel13)) << c.why;
  }
  // A rejected L2 drop leaves the speed of the 512 KB block, the largest
  // within the described size.
  RecordingScreen screen;
  ProbeResults r = WithSpeeds(l3_edge);
  ApplyL2Rule(screen, r, Described(32768, 524288));
  EXPECT_EQ(r.L2CacheSpeed, l3_edge[8]);
}

TEST_F(StartupTest, SweepTimesFifteenBlockSizesAndAddsFifteenDots) {
  std::vector<std::size_t> sizes;
  RecordingScreen screen;
  screen.SetText(Control::Form2Label3, "[");
  ProbeResults r;
  BlockSpeedSweep(screen, r, [&](std::size_t bytes) {
    sizes.push_back(bytes);
    // 8 KB cannot be measured; the others read at a speed that names them.
    return bytes == 8192 ? std::optional<std::int32_t>()
                         : std::optional<std::int32_t>(static_cast<std::int32_t>(bytes / 1024));
  });
  ASSERT_EQ(sizes.size(), 15u);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(sizes[k], std::size_t{2048} << k);
  EXPECT_EQ(r.BlockReadSpeeds[0], 2);
  EXPECT_EQ(r.BlockReadSpeeds[2], 0);  // unmeasured
  EXPECT_EQ(r.BlockReadSpeeds[14], 32768);
  EXPECT_EQ(r.BlockReadSpeeds[15], 0);
  EXPECT_EQ(screen.Text(Control::Form2Label3), "[...............");
  int pumps = 0;
  for (const auto& e : screen.log) pumps += e == "Pump";
  EXPECT_EQ(pumps, 15);
}

TEST_F(StartupTest, SpeedFormula) {
  EXPECT_EQ(BlockSpeed(1048576, 1'000'000'000, 1), 1);
  EXPECT_EQ(BlockSpeed(1048576, 2'000'000'000, 5), 2);  // 2.5 -> 2, ties to even
  EXPECT_EQ(BlockSpeed(1048576, 2'000'000'000, 7), 4);  // 3.5 -> 4
  // 2048 bytes * 45000000 passes in 0.5 s = 175781.25 Mb/s.
  EXPECT_EQ(BlockSpeed(2048, 500'000'000, 45000000), 175781);
}

// A block that reads 1 MB per ms (1000 Mb/s... in bytes: 1048576 bytes per
// 1 ms per pass is 1000000 Mb/s / 1.048576), timed through a fake clock.
TEST_F(StartupTest, FastestWindowIgnoresDisturbedWindowsAndWarmsUpFirst) {
  struct Case {
    std::vector<std::int64_t> extra_ns;  // added to the windows after the warm-up, in turn
    std::optional<std::int32_t> speed;
    const char* why;
  };
  // 1 MiB per pass at 1 ns per 1024 bytes: 1024 ns a pass, 1000000000 / 1024
  // passes a second = 976562.5 * 1 MiB/s -> 976562 Mb/s (ties to even).
  const Case cases[] = {
      {{0}, 976562, "steady"},
      {{5'000'000, 0, 9'000'000}, 976562, "disturbed windows are not the fastest"},
      {{5'000'000, 5'000'000, 5'000'000, 5'000'000, 5'000'000, 5'000'000, 0},
       976562,
       "one clean window of seven is enough"},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> calls;
    std::size_t window = 0;
    bool warm = false;
    const auto time_passes = [&](std::int64_t passes) -> std::int64_t {
      calls.push_back(passes);
      const std::int64_t ns = passes * 1024;
      if (!warm) {
        if (ns >= 4'000'000 / 8) warm = true;
        return ns;
      }
      return ns + c.extra_ns[window++ % c.extra_ns.size()];
    };
    EXPECT_EQ(FastestWindowSpeed(1048576, time_passes), c.speed) << c.why;
    // Warm-up doubles from one pass; then seven windows of ~4 ms.
    EXPECT_GE(calls.size(), 8u) << c.why;
    if (calls.size() < 8) continue;
    EXPECT_EQ(calls.front(), 1) << c.why;
    for (std::size_t i = calls.size() - 7; i < calls.size(); ++i)
      EXPECT_EQ(calls[i], 3906) << c.why;  // 3906 passes: 3.999744 ms
  }
  // A clock that never moves measures nothing.
  EXPECT_FALSE(FastestWindowSpeed(4096, [](std::int64_t) { return std::int64_t{0}; }));
}

TEST_F(StartupTest, ShowRunsTheStepsInOrder) {
  RecordingScreen screen;
  screen.SetText(Control::Form2Label3, "[");
  screen.log.clear();
  ProbeResults r;
  StartupEnvironment env;
  env.time_block = [&](std::size_t bytes) {
    // One drop at 32 KB -> 64 KB.
    return std::optional<std::int32_t>(bytes <= 32768 ? 30000 : 10000);
  };
  env.write_speed = [] { return std::optional<std::int32_t>(4200); };
  env.processor_count = [] { return std::uint8_t{6}; };
  env.feature_probe = [](platform::Screen& s) {
    s.SetText(Control::Panel7, "x86, MMX");
    return FeatureLine{{"MMX"}, {"SSE"}};
  };
  env.cache_description = [] { return CacheDescription{}; };
  // "Mem read" from its own block: 64 MiB, as no last level is described.
  std::vector<std::size_t> memory_blocks;
  env.time_memory_block = [&](std::size_t bytes) {
    memory_blocks.push_back(bytes);
    return std::optional<std::int32_t>(7000);
  };
  env.available_memory = [] { return std::uint64_t{8} << 30; };
  RunStartupProbing(screen, r, env);
  // What the slots show, kept as values.
  EXPECT_EQ(r.L1CacheSize, 32768);
  EXPECT_EQ(r.L1Source, SizeSource::kMeasured);
  EXPECT_EQ(memory_blocks, std::vector<std::size_t>{std::size_t{64} << 20});
  EXPECT_EQ(r.MemoryReadSpeed, 7000);
  EXPECT_EQ(r.MemoryReadBlockBytes, std::int64_t{64} << 20);
  EXPECT_EQ(r.MemoryWriteSpeed, 4200);
  EXPECT_EQ(r.ProcessorCount, 6u);
  EXPECT_EQ(r.Features, std::vector<std::string>{"MMX"});
  EXPECT_EQ(r.MissingFeatures, std::vector<std::string>{"SSE"});

  std::vector<std::string> order;
  for (const auto& e : screen.log)
    if (e.rfind("Form2Label3=", 0) != 0 && e != "Pump") order.push_back(e.substr(0, e.find('=')));
  EXPECT_EQ(order,
            (std::vector<std::string>{"Form2 shown", "Panel8", "Panel13", "Panel14", "Panel11",
                                      "Panel12", "Panel15", "Panel9", "Panel7", "Form2 hidden"}));
  EXPECT_EQ(screen.log[1], "Pump");  // the splash paints before the sweep
  EXPECT_EQ(screen.Text(Control::Form2Label3), "[...............");
  EXPECT_EQ(screen.Text(Control::Panel8), "32 Kbyte");
  EXPECT_EQ(screen.Text(Control::Panel11), "32 Kbyte");
  EXPECT_EQ(screen.Text(Control::Panel15), "4200 Mb/s");
  EXPECT_EQ(screen.Text(Control::Panel9), "6 Cores");
  EXPECT_EQ(screen.Text(Control::Panel14), "7000 Mb/s");
  EXPECT_EQ(screen.hints[Control::Panel14],
            MemoryReadHint({std::int64_t{64} << 20, false}, CacheDescription{}));
  EXPECT_FALSE(screen.IsVisible(Control::Form2));

  // A write pass of 0 ms and an uncommitted memory read block leave their
  // N/A and no hint.
  RecordingScreen second;
  ProbeResults r2;
  env.write_speed = [] { return std::optional<std::int32_t>(); };
  env.time_memory_block = [](std::size_t) { return std::optional<std::int32_t>(); };
  RunStartupProbing(second, r2, env);
  EXPECT_EQ(second.texts.count(Control::Panel15), 0u);
  EXPECT_EQ(second.texts.count(Control::Panel14), 0u);
  EXPECT_EQ(second.hints.count(Control::Panel14), 0u);
  EXPECT_EQ(r2.MemoryReadSpeed, 0);
  EXPECT_EQ(r2.MemoryReadBlockBytes, 0);
  EXPECT_EQ(second.Text(Control::Panel9), "6 Cores");
}

TEST(MemoryReadBlockTest, FourTimesTheLastLevelWithinItsBounds) {
  constexpr std::int64_t MiB = std::int64_t{1} << 20;
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  struct Case {
    const char* why;
    std::optional<std::int64_t> last_level;
    std::uint64_t available;
    std::int64_t bytes;
    bool short_of_cache;
  };
  const Case cases[] = {
      {"no cache described: the least", std::nullopt, 16 * GiB, 64 * MiB, false},
      {"a small last level: the least", 8 * MiB, 16 * GiB, 64 * MiB, false},
      {"32 MiB L3", 32 * MiB, 16 * GiB, 128 * MiB, false},
      {"an odd size, rounded up to whole MiB", 30 * MiB + 512 * 1024, 16 * GiB, 122 * MiB, false},
      {"96 MiB L3", 96 * MiB, 16 * GiB, 384 * MiB, false},
      {"exactly the most", 128 * MiB, 16 * GiB, 512 * MiB, false},
      {"a virtual machine's 256 MiB: the most, short", 256 * MiB, 16 * GiB, 512 * MiB, true},
      {"an eighth of 1 GiB available, just enough", 32 * MiB, GiB, 128 * MiB, false},
      {"an eighth of 768 MiB available, short", 32 * MiB, 768 * std::uint64_t{MiB}, 96 * MiB, true},
      {"an eighth of 256 MiB: below the least", std::nullopt, 256 * std::uint64_t{MiB}, 32 * MiB,
       false},
      {"available not known: no such bound", 32 * MiB, 0, 128 * MiB, false},
  };
  for (const Case& c : cases) {
    const MemoryReadBlock b = ChooseMemoryReadBlock(c.last_level, c.available);
    EXPECT_EQ(b.bytes, c.bytes) << c.why;
    EXPECT_EQ(b.short_of_cache, c.short_of_cache) << c.why;
  }
}

TEST(MemoryReadBlockTest, HintSaysWhichBlockAndWhenItFallsShortOfTheCache) {
  CacheDescription d;
  d.last_level = 3;
  d.last_level_bytes = std::int64_t{32} << 20;
  d.last_level_source = "CPUID leaf 4";
  const std::string method =
      ", every page in place before the timing; one 32-bit load per 64 bytes as for the block "
      "sizes above, the fastest of several timed windows.";
  EXPECT_EQ(MemoryReadHint({std::int64_t{128} << 20, false}, d),
            "Read from a block of 128 MiB, at least four times the processor's L3 cache of "
            "32768 Kbyte (CPUID leaf 4)" +
                method);
  d.last_level_bytes = std::int64_t{256} << 20;
  EXPECT_EQ(MemoryReadHint({std::int64_t{512} << 20, true}, d),
            "Read from a block of 512 MiB" + method +
                " The processor describes an L3 cache of 262144 Kbyte (CPUID leaf 4); four times "
                "that is more than the block may be (at most 512 MiB and an eighth of the "
                "available memory), so part of the block may lie in that cache and the figure "
                "may be partly the cache's speed.");
  EXPECT_EQ(
      MemoryReadHint({std::int64_t{64} << 20, false}, CacheDescription{}),
      "Read from a block of 64 MiB (the processor describes no cache to stay clear of)" + method);
}

TEST(CoreNumberTest, NamedCountsAndOthers) {
  const std::pair<int, const char*> cases[] = {
      {1, "One Core"}, {2, "Dual Core"}, {3, "3 Cores"},   {4, "Quadro Core"},
      {6, "6 Cores"},  {8, "Octo Core"}, {12, "12 Cores"}, {255, "255 Cores"}};
  for (const auto& [count, text] : cases)
    EXPECT_EQ(CoreNumberText(static_cast<std::uint8_t>(count)), text);
}

TEST(ActivationTest, ClockThenTheProcessorsRecord) {
  struct Case {
    std::optional<platform::ProcessorKey> key;
    const char *name, *family, *vendor;
  };
  const Case cases[] = {
      {platform::ProcessorKey{"  Some CPU @ 3.0GHz", "GenuineIntel",
                              "x86 Family 6 Model 158 Stepping 10"},
       "  Some CPU @ 3.0GHz [2394.567 Mhz]", "x86 Family 6 Model 158 Stepping 10", "GenuineIntel"},
      // Empty fields leave the slots' N/A.
      {platform::ProcessorKey{"", "AuthenticAMD", ""}, " [2394.567 Mhz]", "N/A", "AuthenticAMD"},
      {platform::ProcessorKey{"Some CPU", "", "x86 Family 6 Model 1 Stepping 2"},
       "Some CPU [2394.567 Mhz]", "x86 Family 6 Model 1 Stepping 2", "N/A"},
      {std::nullopt, "N/A", "N/A", "N/A"},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    for (Control slot : {Control::Panel4, Control::Panel5, Control::Panel6})
      screen.texts[slot] = "N/A";
    StartupEnvironment env;
    env.measure_clock = [] { return ClockReading{"2394.567", 2394.567e6}; };
    env.processor_key = [&] { return c.key; };
    std::string clock;
    bool stop_flag = false;
    Identification id;
    ShowIdentification(screen, id, clock, stop_flag, env.measure_clock(), env);
    EXPECT_DOUBLE_EQ(id.ClockHz, 2394.567e6);
    EXPECT_EQ(id.RecordRead, c.key.has_value());
    if (c.key) {
      EXPECT_EQ(id.Vendor, c.key->vendor_identifier);
      EXPECT_EQ(id.FamilyId, c.key->identifier);
    }
    EXPECT_TRUE(stop_flag);
    EXPECT_EQ(clock, "2394.567");
    EXPECT_EQ(screen.Text(Control::Panel10), "2394.567 Mhz");
    EXPECT_EQ(screen.Text(Control::Panel4), c.name);
    EXPECT_EQ(screen.Text(Control::Panel5), c.family);
    EXPECT_EQ(screen.Text(Control::Panel6), c.vendor);
  }
}

TEST(MemorySpeedTest, RealLoopsRun) {
  EXPECT_FALSE(MeasureBlockSpeed(std::size_t{1} << 62).has_value());  // cannot be committed
  const std::optional<std::int32_t> read = MeasureBlockSpeed(65536);
  ASSERT_TRUE(read.has_value());
  EXPECT_GT(*read, 0);
  const std::optional<std::int32_t> write = MemoryWriteSpeed();
  if (write) {
    EXPECT_GT(*write, 0);
  }
}

// The read loop touches exactly one word per 64 bytes below the size, every
// pass. Here the pages around a 3-page window are made unreadable, so a load
// outside the block faults; sizes that are not whole rounds of eight loads
// take single loads for the rest.
TEST(MemorySpeedTest, ReadLoopStaysInsideTheBlock) {
  const std::size_t page = platform::PageBytes();
  platform::CommittedBlock guard(5 * page, platform::Pages::kResident);
  ASSERT_TRUE(guard.Valid());
  auto* base = static_cast<unsigned char*>(guard.data());
  ASSERT_EQ(mprotect(base, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(base + 4 * page, page, PROT_NONE), 0);
  for (const std::size_t size :
       {std::size_t{64}, std::size_t{512}, std::size_t{576}, 3 * page - 64, 3 * page}) {
    ReadPasses(base + 4 * page - size, size, 3);  // ends at the guard page
    ReadPasses(base + page, size, 3);             // starts after the guard page
  }
}

// Every block the sweep times is real memory: each page resident and its
// own. An untouched mapping has no resident pages and reads the shared zero
// page, which is what made every block look like the L1 cache.
TEST(MemorySpeedTest, TimedBlocksAreResidentPages) {
  const std::size_t bytes = std::size_t{4} << 20;
  const long pages = static_cast<long>(bytes / platform::PageBytes());
  platform::CommittedBlock untouched(bytes);
  ASSERT_TRUE(untouched.Valid());
  EXPECT_EQ(platform::ResidentPages(untouched.data(), bytes), 0);
  platform::CommittedBlock timed(bytes, platform::Pages::kResident);
  ASSERT_TRUE(timed.Valid());
  EXPECT_EQ(platform::ResidentPages(timed.data(), bytes), pages);
  // And still zero-filled, as committed memory is.
  const auto* cells = static_cast<const unsigned char*>(timed.data());
  for (std::size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(cells[i], 0);
}

}  // namespace
