// Start-up probing and identification on fakes: the sweep's pass counts and
// dots, the cache rules with their fallback, the order of the start-up
// steps, and what the activation writes.

#include <gtest/gtest.h>

#include <vector>

#include "CacheRules.h"
#include "FloatingPoint.h"
#include "MemorySpeed.h"
#include "RecordingScreen.h"
#include "Startup.h"

using namespace sysinfo;
using platform::Control;
using testing_support::RecordingScreen;

namespace {

ProbeResults WithSpeeds(const std::vector<std::int32_t>& speeds) {
  ProbeResults r;
  for (std::size_t k = 0; k < speeds.size(); ++k) r.BlockReadSpeeds[k] = speeds[k];
  return r;
}

const std::vector<std::int32_t> kWorkedExample = {20000, 20000, 20000, 20000, 19000,
                                                  9000,  9000,  8800,  8500,  8000,
                                                  3000,  2500,  2400,  2400,  2400};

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
  ApplyL2Rule(screen, r, Described(49152, 1310720));
  ApplyL1Rule(screen, r, Described(49152, 1310720));
  EXPECT_EQ(screen.Text(Control::Panel8), "1024 Kbyte");
  EXPECT_EQ(screen.Text(Control::Panel13), "8000 Mb/s");
  EXPECT_EQ(screen.Text(Control::Panel11), "32 Kbyte");
  EXPECT_EQ(screen.Text(Control::Panel12), "19000 Mb/s");
  EXPECT_EQ(r.L2CacheSize, 1048576);
  EXPECT_EQ(r.L2CacheSpeed, 8000);
  EXPECT_EQ(r.L1CacheSize, 32768);
  EXPECT_EQ(r.L1CacheSpeed, 19000);
  // The measured values win over the description; the hint says so and
  // lists the processor's own sizes.
  EXPECT_NE(screen.hints[Control::Panel8].find("Measured"), std::string::npos);
  EXPECT_NE(screen.hints[Control::Panel8].find("L1d 48 KB, L2 1280 KB"), std::string::npos);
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

TEST_F(StartupTest, SweepHalvesPassesAdaptsSlowStepsAndAddsFifteenDots) {
  struct Call {
    std::size_t bytes;
    std::int32_t passes;
  };
  std::vector<Call> calls;
  RecordingScreen screen;
  screen.SetText(Control::Form2Label3, "[");
  ProbeResults r;
  BlockSpeedSweep(screen, r, [&](std::size_t bytes, std::int32_t passes) {
    calls.push_back({bytes, passes});
    return std::optional<std::int32_t>(500);  // half a second: no adaptation
  });
  const std::int32_t plain[] = {45000000, 22500000, 11250000, 5625000, 2812500,
                                1406250,  703125,   351562,   175781,  87890,
                                43945,    21972,    10986,    5493,    2746};
  ASSERT_EQ(calls.size(), 15u);
  for (int k = 0; k < 15; ++k) {
    EXPECT_EQ(calls[k].bytes, std::size_t{2048} << k);
    EXPECT_EQ(calls[k].passes, plain[k]);
  }
  EXPECT_EQ(screen.Text(Control::Form2Label3), "[...............");
  // 2048 bytes * 45000000 passes in 0.5 s = 175781.25 Mb/s.
  EXPECT_EQ(r.BlockReadSpeeds[0], 175781);
  EXPECT_EQ(r.BlockReadSpeeds[15], 0);
  int pumps = 0;
  for (const auto& e : screen.log) pumps += e == "Pump";
  EXPECT_EQ(pumps, 15);

  // A step of 2 s sets the count to passes / 4 before the next halving; an
  // unmeasured step leaves its entry 0 and the passes to the halving.
  calls.clear();
  ProbeResults slow;
  BlockSpeedSweep(screen, slow, [&](std::size_t bytes, std::int32_t passes) {
    calls.push_back({bytes, passes});
    if (bytes == 2048) return std::optional<std::int32_t>(2000);
    if (bytes == 8192) return std::optional<std::int32_t>();
    return std::optional<std::int32_t>(100);
  });
  EXPECT_EQ(calls[1].passes, 5625000);  // round(45000000 / 4) / 2
  EXPECT_EQ(calls[2].passes, 2812500);
  EXPECT_EQ(calls[3].passes, 1406250);
  EXPECT_EQ(slow.BlockReadSpeeds[2], 0);
}

TEST_F(StartupTest, SpeedAndPassArithmetic) {
  EXPECT_EQ(BlockSpeed(1048576, 1000, 1), 1);
  EXPECT_EQ(BlockSpeed(1048576, 2000, 5), 2);    // 2.5 -> 2, ties to even
  EXPECT_EQ(BlockSpeed(1048576, 2000, 7), 4);    // 3.5 -> 4
  EXPECT_EQ(AdaptPasses(1000, 500), 1000);       // not over half a second
  EXPECT_EQ(AdaptPasses(1000, 501), 998);        // 1000 / 1.002 = 998.004
  EXPECT_EQ(AdaptPasses(3, 1200), 1);            // 1.25 -> 1
  EXPECT_EQ(AdaptPasses(1, 100000), 1);          // never 0 passes
}

TEST_F(StartupTest, ShowRunsTheStepsInOrder) {
  RecordingScreen screen;
  screen.SetText(Control::Form2Label3, "[");
  screen.log.clear();
  ProbeResults r;
  StartupEnvironment env;
  int blocks = 0;
  env.time_block = [&](std::size_t, std::int32_t) {
    // 2 KB .. 16 MB fast, one drop at 32 KB -> 64 KB.
    return std::optional<std::int32_t>(++blocks <= 5 ? 100 : 300);
  };
  env.write_speed = [] { return std::optional<std::int32_t>(4200); };
  env.processor_count = [] { return std::uint8_t{6}; };
  env.feature_probe = [](platform::Screen& s) { s.SetText(Control::Panel7, "x86, MMX"); };
  env.cache_description = [] { return CacheDescription{}; };
  FormShow(screen, r, env);

  std::vector<std::string> order;
  for (const auto& e : screen.log)
    if (e.rfind("Form2Label3=", 0) != 0 && e != "Pump") order.push_back(e.substr(0, e.find('=')));
  EXPECT_EQ(order, (std::vector<std::string>{"Form2 shown", "Panel8", "Panel13", "Panel14",
                                             "Panel11", "Panel12", "Panel15", "Panel9",
                                             "Panel7", "Form2 hidden"}));
  EXPECT_EQ(screen.log[1], "Pump");  // the splash paints before the sweep
  EXPECT_EQ(screen.Text(Control::Form2Label3), "[...............");
  EXPECT_EQ(screen.Text(Control::Panel8), "32 Kbyte");
  EXPECT_EQ(screen.Text(Control::Panel11), "32 Kbyte");
  EXPECT_EQ(screen.Text(Control::Panel15), "4200 Mb/s");
  EXPECT_EQ(screen.Text(Control::Panel9), "6 Cores");
  EXPECT_EQ(screen.Text(Control::Panel14), SpeedText(r.BlockReadSpeeds[13]));
  EXPECT_FALSE(screen.IsVisible(Control::Form2));

  // A write pass of 0 ms and an uncommitted 16 MB block leave their N/A.
  RecordingScreen second;
  ProbeResults r2;
  env.write_speed = [] { return std::optional<std::int32_t>(); };
  env.time_block = [](std::size_t bytes, std::int32_t) {
    return bytes == (std::size_t{16} << 20) ? std::optional<std::int32_t>()
                                            : std::optional<std::int32_t>(100);
  };
  FormShow(second, r2, env);
  EXPECT_EQ(second.texts.count(Control::Panel15), 0u);
  EXPECT_EQ(second.texts.count(Control::Panel14), 0u);
  EXPECT_EQ(second.Text(Control::Panel9), "6 Cores");
}

TEST(CoreNumberTest, NamedCountsAndOthers) {
  const std::pair<int, const char*> cases[] = {{1, "One Core"},    {2, "Dual Core"},
                                               {3, "3 Cores"},     {4, "Quadro Core"},
                                               {6, "6 Cores"},     {8, "Octo Core"},
                                               {12, "12 Cores"},   {255, "255 Cores"}};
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
       "  Some CPU @ 3.0GHz [2394.567 Mhz]", "x86 Family 6 Model 158 Stepping 10",
       "GenuineIntel"},
      {platform::ProcessorKey{"", "AuthenticAMD", ""}, " [2394.567 Mhz]", "", "AuthenticAMD"},
      {std::nullopt, "N/A", "N/A", "N/A"},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    for (Control slot : {Control::Panel4, Control::Panel5, Control::Panel6})
      screen.texts[slot] = "N/A";
    StartupEnvironment env;
    env.measure_clock = [](std::string& text) { text = "2394.567"; };
    env.processor_key = [&] { return c.key; };
    std::string clock;
    bool stop_flag = false;
    FormActivate(screen, clock, stop_flag, env);
    EXPECT_TRUE(stop_flag);
    EXPECT_EQ(clock, "2394.567");
    EXPECT_EQ(screen.Text(Control::Panel10), "2394.567 Mhz");
    EXPECT_EQ(screen.Text(Control::Panel4), c.name);
    EXPECT_EQ(screen.Text(Control::Panel5), c.family);
    EXPECT_EQ(screen.Text(Control::Panel6), c.vendor);
  }
}

TEST(MemorySpeedTest, RealLoopsRun) {
  std::vector<unsigned char> block(64 * 1024, 1);
  EXPECT_GE(TimedRead(block.data(), block.size(), 10), 0);
  EXPECT_FALSE(TimeFreshBlock(std::size_t{1} << 62, 1).has_value());  // cannot be committed
  const std::optional<std::int32_t> write = MemoryWriteSpeed();
  if (write) {
    EXPECT_GT(*write, 0);
  }
}

}  // namespace
