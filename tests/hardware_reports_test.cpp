// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware's own reports: read from small made-up sysfs trees (odd and
// missing files included), and watched over a diagnostic run, where a count
// that rises turns the row it rose in red and ends on the status line.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DiagnosticRun.h"
#include "FakeSysfs.h"
#include "HardwareReports.h"
#include "HardwareWatch.h"
#include "RecordingScreen.h"

using platform::CounterKind;
using platform::HardwareCounter;
using platform::HardwareSnapshot;
using platform::HardwareSource;
using platform::ProcessorClock;
using platform::TemperatureReading;

namespace {

using testing_support::FakeRoot;

const testing_support::FakeFiles kFullMachine = {
    {"sys/devices/system/edac/mc/mc0/ce_count", "3\n"},
    {"sys/devices/system/edac/mc/mc0/ue_count", "0\n"},
    {"sys/devices/system/edac/mc/mc0/csrow0/ce_count", "3\n"},
    {"sys/devices/system/edac/mc/mc0/csrow0/ue_count", "0\n"},
    {"sys/devices/system/edac/mc/mc0/dimm1/dimm_ce_count", "0\n"},
    {"sys/devices/system/edac/mc/mc0/dimm1/dimm_label", "CPU_SrcID#0_Chan#0_DIMM#1\n"},
    {"sys/devices/system/edac/mc/power/ce_count", "99\n"},  // not a controller
    {"proc/interrupts",
     "           CPU0       CPU1\n"
     "  0:         10          0   IO-APIC   2-edge      timer\n"
     " MCE:          1          2   Machine check exceptions\n"
     " MCP:         40         40   Machine check polls\n"},
    // Two processors of one package: the package's count once.
    {"sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "5\n"},
    {"sys/devices/system/cpu/cpu0/thermal_throttle/package_throttle_count", "7\n"},
    {"sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n"},
    {"sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "3400000\n"},
    {"sys/devices/system/cpu/cpu10/thermal_throttle/core_throttle_count", "0\n"},
    {"sys/devices/system/cpu/cpu10/thermal_throttle/package_throttle_count", "7\n"},
    {"sys/devices/system/cpu/cpu10/topology/physical_package_id", "0\n"},
    {"sys/devices/system/cpu/cpu10/cpufreq/scaling_cur_freq", "800000\n"},
    {"sys/devices/system/cpu/cpufreq/boost", "1\n"},  // not a processor
    {"sys/class/hwmon/hwmon0/name", "coretemp\n"},
    {"sys/class/hwmon/hwmon0/temp1_input", "71500\n"},
    {"sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n"},
    {"sys/class/hwmon/hwmon0/temp2_input", "-5000\n"},
    // An older driver: the inputs on the device.
    {"sys/class/hwmon/hwmon1/name", "acpitz\n"},
    {"sys/class/hwmon/hwmon1/device/temp1_input", "40000\n"},
};

TEST(HardwareReportsTest, ReadsEverySourceOfAFakeTree) {
  const HardwareSnapshot s = platform::ReadHardwareReports(FakeRoot("hw_full", kFullMachine));
  EXPECT_EQ(s.available, (std::array<bool, 5>{true, true, true, true, true}));
  const std::vector<HardwareCounter> counters = {
      {CounterKind::kCorrectedMemory, "mc0", false, 3},
      {CounterKind::kUncorrectedMemory, "mc0", false, 0},
      {CounterKind::kCorrectedMemory, "mc0 csrow0", true, 3},
      {CounterKind::kUncorrectedMemory, "mc0 csrow0", true, 0},
      {CounterKind::kCorrectedMemory, "mc0 dimm1 (CPU_SrcID#0_Chan#0_DIMM#1)", true, 0},
      {CounterKind::kMachineCheck, "cpu0", false, 1},
      {CounterKind::kMachineCheck, "cpu1", false, 2},
      {CounterKind::kCoreThrottle, "cpu0", false, 5},
      {CounterKind::kPackageThrottle, "package 0", false, 7},
      {CounterKind::kCoreThrottle, "cpu10", false, 0},
  };
  EXPECT_EQ(s.counters, counters);
  EXPECT_EQ(s.clocks, (std::vector<ProcessorClock>{{0, 3400000}, {10, 800000}}));
  EXPECT_EQ(s.temperatures,
            (std::vector<TemperatureReading>{{"hwmon0 coretemp", "temp1 Package id 0", 71500},
                                             {"hwmon0 coretemp", "temp2", -5000},
                                             {"hwmon1 acpitz", "temp1", 40000}}));
}

TEST(HardwareReportsTest, MissingSourcesAreNotAvailableAndGiveNoFigures) {
  for (const std::string& root :
       {FakeRoot("hw_empty", {}), std::string("/nonexistent/velistra-root")}) {
    const HardwareSnapshot s = platform::ReadHardwareReports(root);
    EXPECT_EQ(s, HardwareSnapshot{}) << root;
  }
}

TEST(HardwareReportsTest, OddFilesAreLeftOutWithoutBlocking) {
  const std::string root = FakeRoot(
      "hw_odd", {
                    {"sys/devices/system/edac/mc/mc0/ce_count", "12abc\n"},
                    {"sys/devices/system/edac/mc/mc0/ue_count", "2\n"},
                    {"sys/devices/system/edac/mc/mc1/ce_count", ""},
                    {"sys/devices/system/edac/mc/mc1/ue_count", "-1\n"},
                    {"sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "0\n"},
                    {"sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "fast\n"},
                    {"sys/devices/system/cpu/cpu2/thermal_throttle/core_throttle_count",
                     "18446744073709551616\n"},
                    {"sys/class/hwmon/hwmon0/name", "bad\x1b[31mname\n"},
                    {"sys/class/hwmon/hwmon0/temp1_input", "4000000\n"},  // 4000 degrees
                    {"sys/class/hwmon/hwmon0/temp2_input", "-300000\n"},  // below absolute 0
                    {"sys/class/hwmon/hwmon0/temp3_input", "30000\n"},
                    {"proc/interrupts", " MCE:   Machine check exceptions\n"},
                });
  // A FIFO where a count should be must neither block the reading nor count;
  // nor a folder.
  const std::string fifo =
      root + "/sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count";
  std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(root +
                                      "/sys/devices/system/cpu/cpu1/thermal_throttle/"
                                      "core_throttle_count");

  const HardwareSnapshot s = platform::ReadHardwareReports(root);
  EXPECT_EQ(s.counters,
            (std::vector<HardwareCounter>{{CounterKind::kUncorrectedMemory, "mc0", false, 2}}));
  EXPECT_EQ(s.available, (std::array<bool, 5>{true, false, false, true, false}));
  EXPECT_TRUE(s.clocks.empty());
  EXPECT_EQ(s.temperatures,
            (std::vector<TemperatureReading>{{"hwmon0 bad?[31mname", "temp3", 30000}}));
}

// A made-up tree is read within itself: a link inside it is followed, as
// sysfs links its class folders to the devices; one that leads outside it,
// by any path, is not, so no other file of the system shows as a sensor's
// name or figure.
TEST(HardwareReportsTest, LinksLeadingOutOfAFakeTreeAreNotFollowed) {
  namespace fs = std::filesystem;
  const std::string outside =
      FakeRoot("hw_outside", {{"name", "secret\n"}, {"temp1_input", "42000\n"}});
  const std::string root =
      FakeRoot("hw_links", {{"sys/devices/platform/sensor/name", "inside\n"},
                            {"sys/devices/platform/sensor/temp1_input", "30000\n"},
                            {"sys/class/hwmon/hwmon2/temp1_input", "31000\n"}});
  const std::string hwmon = root + "/sys/class/hwmon";
  fs::create_directory_symlink("../../devices/platform/sensor", hwmon + "/hwmon0");
  fs::create_directory_symlink(outside, hwmon + "/hwmon1");  // absolute, outside
  fs::create_directory_symlink("../../../../" + fs::path(outside).filename().string(),
                               hwmon + "/hwmon3");  // relative, climbing out
  fs::create_symlink("/proc/self/environ", hwmon + "/hwmon2/name");
  const HardwareSnapshot s = platform::ReadHardwareReports(root);
  EXPECT_EQ(s.temperatures, (std::vector<TemperatureReading>{{"hwmon0 inside", "temp1", 30000},
                                                             {"hwmon2", "temp1", 31000}}));
}

// One reading looks at a bounded number of processors and sensors, the
// lowest numbers first, whatever the tree holds.
TEST(HardwareReportsTest, AReadingLooksAtABoundedNumberOfProcessors) {
  const std::string root = FakeRoot("hw_many", {});
  for (int cpu = 0; cpu < 1100; ++cpu)
    testing_support::WriteFakeFile(
        root, "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_cur_freq",
        "2000000\n");
  const HardwareSnapshot s = platform::ReadHardwareReports(root);
  ASSERT_EQ(s.clocks.size(), 1024u);
  EXPECT_EQ(s.clocks.front().processor, 0);
  EXPECT_EQ(s.clocks.back().processor, 1023);
}

TEST(HardwareReportsTest, ParsesCountsAndInterruptLines) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> count;
  };
  const Case cases[] = {
      {"0\n", 0},
      {"42", 42},
      {"42 \n\n", 42},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {" 42", std::nullopt},
      {"+42", std::nullopt},
      {"-1", std::nullopt},
      {"0x10", std::nullopt},
      {"4 2", std::nullopt},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ParseCount(c.text), c.count) << c.text;
  EXPECT_EQ(platform::ParseSigned("-5000\n"), -5000);
  EXPECT_EQ(platform::ParseSigned("- 5"), std::nullopt);

  // Each count on the processor its column names (processor 2 offline);
  // without a header that names every column, their sum for all.
  using Counts = std::vector<platform::CountOnProcessor>;
  const char* interrupts =
      "            CPU0       CPU1       CPU3\n"
      " NMI:          0          0          0   Non-maskable interrupts\n"
      " MCE:          1          0         41   Machine check exceptions\n"
      "MCEX:          9          9          9   Not the line\n";
  EXPECT_EQ(platform::InterruptCounts(interrupts, "MCE"), (Counts{{0, 1}, {1, 0}, {3, 41}}));
  EXPECT_EQ(platform::InterruptCounts(interrupts, "MCP"), std::nullopt);
  EXPECT_EQ(platform::InterruptCounts("  CPU0 CPU1\n MCE: 5 Machine\n", "MCE"), (Counts{{-1, 5}}));
  EXPECT_EQ(platform::InterruptCounts("  CPU0 CPUx\n MCE: 5 6 Machine\n", "MCE"),
            (Counts{{-1, 11}}));
  EXPECT_EQ(platform::InterruptCounts(" MCE: 4 Machine\n", "MCE"), (Counts{{-1, 4}}));
  EXPECT_EQ(platform::InterruptCounts(" MCE: 18446744073709551615 1 Machine\n", "MCE"),
            std::nullopt);  // beyond 64 bits in sum
  EXPECT_EQ(platform::InterruptCounts("  CPU0\n MCE:   Machine check exceptions\n", "MCE"),
            std::nullopt);
}

TEST(HardwareReportsTest, RootComesFromTheEnvironmentOrIsSlash) {
  unsetenv("VELISTRA_SYSFS_ROOT");
  EXPECT_EQ(platform::HardwareRoot(), "/");
  setenv("VELISTRA_SYSFS_ROOT", "", 1);
  EXPECT_EQ(platform::HardwareRoot(), "/");
  setenv("VELISTRA_SYSFS_ROOT", "/tmp/fake", 1);
  EXPECT_EQ(platform::HardwareRoot(), "/tmp/fake");
  unsetenv("VELISTRA_SYSFS_ROOT");
}

// ---- over a diagnostic run -------------------------------------------------

// Readings the test changes as it goes: each read takes `now`.
struct FakeHardware {
  HardwareSnapshot now;
  std::uint32_t ms = 0;
  int reads = 0;

  diag::HardwareWatching Watching() {
    diag::HardwareWatching w;
    w.read = [this] {
      ++reads;
      return now;
    };
    w.clock = [this] { return ms; };
    return w;
  }
  void Set(CounterKind kind, const std::string& where, std::uint64_t value, bool detail = false) {
    for (HardwareCounter& c : now.counters)
      if (c.kind == kind && c.where == where) {
        c.value = value;
        return;
      }
    now.counters.push_back({kind, where, detail, value});
  }
};

struct WatchedRun {
  testing_support::RecordingScreen screen;
  diag::RunState state;
  diag::DiagnosticEnvironment env;
  FakeHardware hw;

  // Every row runs `during(row)` between two pumps.
  explicit WatchedRun(std::function<void(std::size_t, FakeHardware&)> during) {
    for (std::size_t i = 0; i < diag::kRowCount; ++i)
      env.*diag::kRowTable[i].test = [this, i, during](platform::Screen& s, const diag::RunState&,
                                                       const diag::CacheParameters&) {
        s.Pump();
        during(i, hw);
        s.Pump();
        return std::int64_t{0};
      };
    for (const diag::RowDescription& row : diag::kRowTable) screen.checked[row.check_box] = true;
    hw.now.available = {true, false, true, false, false};
    hw.Set(CounterKind::kCorrectedMemory, "mc0", 3);
    hw.Set(CounterKind::kCorrectedMemory, "mc0 csrow1", 3, true);
    hw.Set(CounterKind::kCoreThrottle, "cpu0", 0);
    env.hardware = hw.Watching();
  }
  void Start() { diag::StartDiagnostic(screen, state, {}, env); }
  platform::TextColor Color(std::size_t row) const {
    return screen.Color(diag::kRowTable[row].slot);
  }
};

TEST(HardwareWatchTest, ARiseIsTheRowsWhereItCanBeAndTheRunsAlways) {
  // A corrected memory error in row 6 (RAM read) and in row 1 (L1 write,
  // which cannot cause one); a throttling event in row 7.
  WatchedRun run([](std::size_t row, FakeHardware& hw) {
    if (row == 0) hw.Set(CounterKind::kCorrectedMemory, "mc0", 10);
    if (row == 5) hw.Set(CounterKind::kCorrectedMemory, "mc0", 11);
    if (row == 5) hw.Set(CounterKind::kCorrectedMemory, "mc0 csrow1", 4);
    if (row == 6) hw.Set(CounterKind::kCoreThrottle, "cpu0", 2);
  });
  run.Start();
  for (std::size_t row = 0; row < diag::kRowCount; ++row)
    EXPECT_EQ(run.Color(row),
              row == 5 || row == 6 ? platform::TextColor::kRed : platform::TextColor::kNormal)
        << row;
  EXPECT_EQ(run.screen.Text(platform::Control::Panel57), "done: Ok");
  EXPECT_EQ(run.screen.hints[platform::Control::Panel57],
            "Hardware reported while this row ran: 1 corrected memory error (mc0 csrow1).");
  EXPECT_EQ(run.screen.hints[platform::Control::Panel58],
            "Hardware reported while this row ran: 2 core throttling events (cpu0).");
  EXPECT_EQ(run.screen.hints[platform::Control::Panel52], "");
  EXPECT_EQ(run.screen.Text(platform::Control::Label64),
            "Hardware reported: 8 corrected memory errors, 2 core throttling events");
  EXPECT_EQ(run.state.Hardware.Rise(CounterKind::kCorrectedMemory), 8u);
  // Run start, each row's start and end, run end.
  EXPECT_EQ(run.hw.reads, 1 + 2 * static_cast<int>(diag::kRowCount) + 1);

  // The next run starts clean: the rows lose the red of the last, and
  // nothing rises.
  run.screen.checked[platform::Control::CheckBox7] = false;  // row 6 left out
  run.Start();
  for (std::size_t row = 0; row < diag::kRowCount; ++row)
    EXPECT_EQ(run.Color(row), platform::TextColor::kNormal) << row;
  EXPECT_EQ(run.screen.hints[platform::Control::Panel57], "");
  EXPECT_EQ(run.screen.hints[platform::Control::Panel58], "");
  EXPECT_FALSE(run.state.Hardware.HasFindings());
  EXPECT_EQ(run.screen.Text(platform::Control::Label64), "CPU is testing now!");
}

TEST(HardwareWatchTest, ReadsEveryPeriodAtThePumpsAndTurnsTheRowRedThen) {
  WatchedRun run([](std::size_t, FakeHardware&) {});
  run.screen.checked.clear();
  run.screen.checked[platform::Control::CheckBox7] = true;  // row 6 only
  std::vector<platform::TextColor> colour_at_pump;
  run.env.ram_read = [&run, &colour_at_pump](platform::Screen& s, const diag::RunState&,
                                             const diag::CacheParameters&) {
    // Four pumps 2 s apart with a period of 5 s: readings at the 3rd (6 s
    // after the row's start) only; the error came before it.
    for (int i = 1; i <= 4; ++i) {
      run.hw.ms += 2000;
      if (i == 2) run.hw.Set(CounterKind::kCorrectedMemory, "mc0", 5);
      s.Pump();
      colour_at_pump.push_back(run.Color(5));
    }
    return std::int64_t{0};
  };
  run.Start();
  EXPECT_EQ(run.hw.reads, 1 + 1 + 1 + 1 + 1);  // run, row start, 6 s, row end, run end
  EXPECT_EQ(colour_at_pump, (std::vector<platform::TextColor>{
                                platform::TextColor::kNormal, platform::TextColor::kNormal,
                                platform::TextColor::kRed, platform::TextColor::kRed}));
  EXPECT_EQ(run.screen.Text(platform::Control::Label64),
            "Hardware reported: 2 corrected memory errors");
}

TEST(HardwareWatchTest, WrongValuesAndHardwareShareTheStatusLine) {
  WatchedRun run([](std::size_t row, FakeHardware& hw) {
    if (row == 4) hw.Set(CounterKind::kCorrectedMemory, "mc0", 4);
  });
  run.env.alu_burn = [](platform::Screen&, const diag::RunState&, const diag::CacheParameters&) {
    return std::int64_t{3};
  };
  run.Start();
  EXPECT_EQ(run.screen.Text(platform::Control::Label64),
            "Errors found: 3; hardware reported: 1 corrected memory error");
  // A count read for the first time mid-run, and a count that went down,
  // are no rise.
  diag::HardwareReport report;
  HardwareSnapshot s;
  s.counters = {{CounterKind::kMachineCheck, "all processors", false, 9}};
  report.Add(s, std::nullopt, false);
  s.counters.push_back({CounterKind::kCoreThrottle, "cpu1", false, 50});
  s.counters[0].value = 2;
  EXPECT_FALSE(report.Add(s, 3, false));
  EXPECT_FALSE(report.HasFindings());
  s.counters[0].value = 3;
  EXPECT_TRUE(report.Add(s, 3, false));
  EXPECT_EQ(diag::RowHardwareText(report, 3), "1 machine-check exception (all processors)");
}

}  // namespace
