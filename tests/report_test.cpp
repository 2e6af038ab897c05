// SPDX-License-Identifier: GPL-3.0-or-later
// velistra-report on fakes: the lines and the JSON document of a run through
// the text screen, the command line's usage errors and exit statuses, the
// diagnostic's rows, passes, wrong values and Ctrl-C, signals, a report
// that cannot be written, and the captions against the window's own form.

#include "Report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Affinity.h"
#include "DiagnosticRows.h"
#include "ExpositionParser.h"
#include "FakeMachine.h"
#include "FakeSysfs.h"
#include "FeatureProbe.h"
#include "HardwareOutput.h"
#include "MarkExplanation.h"
#include "Pages.h"
#include "PrometheusOutput.h"
#include "ReportRun.h"
#include "ScratchFolder.h"
#include "Signals.h"
#include "Stress.h"
#include "Version.h"

using platform::Control;
using Json = nlohmann::json;

namespace {

// The empty asm emits no instruction, so the call simply returns and the probe counts the feature
// as executed. The tests give it to MMX, SSE2 and AVX, which is why those three stand under
// "Instruction sets executed" in the expected text. noinline keeps it a function of its own,
// called like one that holds a real instruction.
[[gnu::noinline]] void Executes() {
  asm volatile("");
}
// ud2 raises the invalid-opcode exception, which reaches a Linux process as SIGILL. The probe has
// to catch that and go on with the next feature, or the first SSE entry would end the whole test
// program. SSE and AES use it and so land in "Not executed". The mnemonic ties this helper to x86
// builds.
[[gnu::noinline]] void Faults() {
  asm volatile("ud2");
}

// A machine with a 32 KB first and a 1 MB second cache level, two
// processors, a fixed clock and processor record, and kernels that each
// take one second.
report::ReportEnvironment FakeMachine() {
  // The environment is built afresh and returned by value, so a test may replace hooks in its own
  // copy without touching other tests. The figures set below are repeated in the expected texts
  // and JSON further down. A change to a size, clock, time or kernel here has to be carried there
  // too.
  report::ReportEnvironment env;
  testing_support::MachineFacts facts;
  // The engine's own probe over fake instructions: SSE faults.
  facts.features = [](platform::Screen& screen) {
    // The two lists show in different places. Features that run from the first list reach the
    // page's own line ("x86, MMX, SSE2"), while AVX from the second list appears only in the
    // details and in the JSON's features array. Each list holds one that runs and one that faults,
    // so both outcomes are covered for both.
    return sysinfo::RunFeatureProbe(screen,
                                    {{"MMX", Executes}, {"SSE", Faults}, {"SSE2", Executes}},
                                    {{"AVX", Executes}, {"AES", Faults}});
  };
  // The description repeats the sizes at which the fake read speeds fall: 32768 bytes is 32 Kbyte
  // and 1048576 bytes is 1024 Kbyte. Because measurement and description agree, the details say
  // the processor's own cache ends there and the JSON gives the source as "confirmed". Other sizes
  // here would change both.
  facts.description.l1_data_bytes = 32768;
  facts.description.l2_bytes = 1048576;
  facts.description.source = "CPUID leaf 4";
  facts.description.summary = "L1d 32 KB, L1i 32 KB, L2 1024 KB";
  facts.description.last_level = 2;
  facts.description.last_level_bytes = 1048576;
  facts.description.last_level_source = "CPUID leaf 4";
  // The value has two decimals on purpose of the checks: the details print one decimal, 3012.2,
  // while the JSON carries the full figure as 3012.25e6 hertz. The value is exact in binary, so
  // the printed form is that of a tie rounded to the even digit.
  facts.loaded_mhz = 3012.25;
  env.startup = testing_support::FakeStartup(facts);
  env.benchmark = testing_support::FakeBenchmark();
  // The last test's workers finish well after the run's last pump of its
  // own: their sums show only if the report pumps once more.
  env.benchmark.mt[7].kernel = [] {
    // The sleep only delays the worker's end; the mark is computed from the returned 1000 ms, not
    // from the real time spent. This row is "Prime", whose two workers give 21500 each, so the
    // expected 43000 appears only when both finished workers were taken into the sum.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 1000;
  };

  // The table holds a pointer to member for each row, so this loop gives every row a test that
  // finds nothing, whatever the number of rows. The hooks take two shapes: this one returns a
  // count of wrong values, while other tests below assign one that takes a diag::Findings& and
  // reports each wrong value there.
  for (const diag::RowDescription& row : diag::kRowTable)
    env.diagnostic.*row.test = [](platform::Screen&, const diag::RunState&,
                                  const diag::CacheParameters&) { return std::int64_t{0}; };
  // A machine whose hardware reports nothing of its own.
  env.diagnostic.hardware.read = [] { return platform::HardwareSnapshot{}; };
  // Two processors the program may use; a row on one thread is held on the
  // first this process may use, with no look at the processors' load.
  env.allowed_processors = [] { return std::vector<int>{0, 1}; };
  // Unlike allowed_processors above, which is made up, this asks for the real affinity of the
  // process, because a row's thread is really held on the processor returned. A fixed 0 would not
  // do where the tests themselves are confined to other processors. Tests that name the processor
  // of a wrong value therefore ask platform::AllowedProcessors() as well.
  env.diagnostic.placement.row_processor = [] { return platform::AllowedProcessors().front(); };

  // The parts in use follow by subtraction: 8 GiB less 6 GiB is 2147483648 bytes of physical
  // memory, a load of 25 percent; 2 GiB less 1536 MiB is 536870912 bytes of page file; the address
  // space has 1 GiB in use. The 6 GiB available are also the ceiling for --ram-size, shown there
  // as 6144 MiB.
  env.memory_status = [] {
    platform::MemoryStatus m;
    m.total_phys = 8ull << 30;
    m.avail_phys = 6ull << 30;
    m.total_page_file = 2ull << 30;
    m.avail_page_file = 1536ull << 20;
    m.total_virtual = platform::kUserAddressSpace;
    m.avail_virtual = platform::kUserAddressSpace - (1ull << 30);
    return m;
  };
  // A fixed clock makes the time in the report's first line, in the JSON and in the Prometheus
  // timestamp comparable as exact values. The last of them is checked against this very number.
  env.now = [] { return std::chrono::system_clock::from_time_t(1772368496); };
  // Results are saved in a folder of the test's own, never the user's.
  env.results_folder = [] { return testing_support::ScratchFolder("report_test_results"); };
  return env;
}

using testing_support::Outcome;
using testing_support::Report;

// The whole page is compared byte for byte, blanks and line ends included, and the benchmark test
// uses it as the beginning of its own longer text. The raw string ends with a line break, so text
// appended to it starts on a new line. The progress test reuses it to show that progress leaves
// standard output unchanged.
const char* const kCpuInfoText = R"(Velistra Multi Core 2.0.0 report, 2026-03-01T12:34:56Z

CPU Info
  CPU Name: Test CPU 3000 [2446.164 Mhz]
  Family Id: x86 Family 6 Model 1 Stepping 2
  Vendor: TestVendor
  Features: x86, MMX, SSE2
  Core Cache L1: 32 Kbyte
  Core Cache L2: 1024 Kbyte
  Core Number: Dual Core
  Core Speed: 2446.164 Mhz
  L1 Speed: 40000 Mb/s
  L2 Speed: 20000 Mb/s
  Mem read: 10000 Mb/s
  Mem write: 5000 Mb/s

CPU Info details
  Features: Instruction sets executed: MMX, SSE2, AVX
    Not executed: SSE, AES
  Core Cache L1: Measured: the read speed falls after 32 Kbyte (40000 Mb/s, then 20000 Mb/s), where the processor's own L1 cache of 32 Kbyte ends (CPUID leaf 4). The processor's own caches: L1d 32 KB, L1i 32 KB, L2 1024 KB.
  Core Cache L2: Measured: the read speed falls after 1024 Kbyte (20000 Mb/s, then 10000 Mb/s), where the processor's own L2 cache of 1024 Kbyte ends (CPUID leaf 4). The processor's own caches: L1d 32 KB, L1i 32 KB, L2 1024 KB.
  Core Number: 1 package, 2 cores, 2 threads
    microcode 0xf0
  Core Speed: The time-stamp counter's rate: its cycles over a pause of about 500 ms, as the system clock timed the pause.
    Core speed under load: 3012.2 Mhz (a chain of dependent additions, one per cycle).
  Mem read: Read from a block of 64 MiB, at least four times the processor's L2 cache of 1024 Kbyte (CPUID leaf 4), every page in place before the timing; one 32-bit load per 64 bytes as for the block sizes above, the fastest of several timed windows.
)";

TEST(ReportTest, CpuInfoLinesAreThePageAndItsHints) {
  const Outcome o = Report(FakeMachine(), {});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kCpuInfoText);
  EXPECT_EQ(o.err, "");  // no terminal: no progress
}

// The processors as the machine tells them: a hybrid laptop's core types
// and microcode in the details, each processor in the JSON with what is
// unknown as null.
TEST(ReportTest, TheTopologyIsInTheDetailsAndTheJson) {
  report::ReportEnvironment env = FakeMachine();
  platform::Topology hybrid;
  // Processors 0 to 15 are performance threads, two to a core; 16 to 23 are efficiency cores with
  // one thread each. Number 3 gets core 3 / 2 = 1, thread 3 % 2 = 1 and siblings 2 and 3. Number
  // 20 gets core 20 - 8 = 12, thread 0 and only itself as sibling. Subtracting 8 makes the
  // efficiency cores go on at 8, right after performance cores 0 to 7.
  for (int i = 0; i < 24; ++i) {
    const bool performance = i < 16;
    hybrid.processors.push_back(
        {i, 0, 0, performance ? i / 2 : i - 8, performance ? i % 2 : 0,
         performance ? std::vector<int>{i - i % 2, i - i % 2 + 1} : std::vector<int>{i},
         performance ? platform::CoreType::kPerformance : platform::CoreType::kEfficiency,
         performance ? 1024 : 600, "0x4121", std::nullopt});
  }
  env.startup.topology = [hybrid] { return hybrid; };
  const Outcome text = Report(env, {});
  EXPECT_NE(text.out.find("  Core Number: 1 package, 8 performance cores (16 threads) + 8 "
                          "efficiency cores (8 threads)\n    microcode 0x4121\n"),
            std::string::npos)
      << text.out;
  // The processors were added in ascending number, so an array index is also the processor's
  // number. Entry 3 is compared as a whole object, which pins the names and types of its members,
  // including max_khz as null for the empty optional.
  const Json topology = Json::parse(Report(env, {"--json"}).out)["processor"]["topology"];
  ASSERT_EQ(topology.size(), 24u);
  EXPECT_EQ(topology[3], Json::parse(R"({"number": 3, "package": 0, "die": 0, "core": 1,
      "thread": 1, "siblings": [2, 3], "core_type": "performance", "capacity": 1024,
      "microcode": "0x4121", "max_khz": null})"));
  EXPECT_EQ(topology[20]["core_type"], "efficiency");

  // With a root that does not exist there is nothing to read but the list of processors handed in.
  // The page then still counts the two of them, and says that topology and microcode are unknown
  // instead of making up packages and cores.
  env.startup.topology = [] { return platform::ReadTopology("/nonexistent", {0, 1}); };
  EXPECT_NE(Report(env, {}).out.find("  Core Number: 2 logical processors, topology unknown\n"
                                     "    microcode unknown\n"),
            std::string::npos);
}

TEST(ReportTest, BenchLinesAreTheWindowsTexts) {
  // Each kernel takes 1000 ms: a row's mark is its constant / 1000; the
  // multi-thread rows add up two workers' marks.
  const Outcome o = Report(FakeMachine(), {"--bench"});
  EXPECT_EQ(o.status, 0);
  // Each group result equals the mean of its eight marks, cut to a whole number. ALU: 191500 / 8 =
  // 23937.5, shown as 23937. FPU: 200000 / 8 = 25000. Multi-thread: 358000 / 8 = 44750. A row such
  // as "Digit e" shows the addition: 21000 on one thread, 42000 for two workers.
  EXPECT_EQ(o.out, std::string(kCpuInfoText) + R"(
ALU Speed
  Fibonachi digits: 19000
  Factorial formula: 22000
  Ferma formula: 21500
  Brute force: 24500
  Matrix addition: 28000
  Matrix multiply: 24000
  Quick sort [256kb]: 23000
  Non-attack Queens: 29500

FPU Speed
  Hyperbolic cosecant: 27500
  Hyperbolic tangent: 23000
  Digit Pi: 28000
  Mandelbrot's fractal: 30000
  Pictures morphing: 23500
  Factorial: 25500
  Prime: 21500
  Digit e: 21000

Multi Thread Speed
  Fibonachi digits: 38000
  Factorial formula: 44000
  Ferma formula: 43000
  Quick sort [256kb]: 46000
  Hyperbolic cosecant: 55000
  Digit e: 42000
  Pictures morphing: 47000
  Prime: 43000

System results
  ALU Speed: 23937 Mark
  FPU Speed: 25000 Mark
  Multi Thread Speed: 44750
  ALU Score: 23937
  FPU Score: 25000
  MT Score 2T: 44750
  Total Score: 37558
  Your system scores: 37558 Mark!   Checksum: RIYYOTTIYQETTU.WUT
)");
}

// The host steals a quarter of every row's time: the report says which rows
// lost it, in the text and in the JSON, beside the document's own lines.
TEST(ReportTest, DisturbedRowsAreNamed) {
  report::ReportEnvironment env = FakeMachine();
  env.benchmark.sample_machine = [](int processor) {
    // Only differences between two samples of one thread matter. Between neighbouring calls the
    // wall clock and the thread's own time both move by 1 s, so no waiting shows, while steal
    // grows by a quarter of a second's ticks: at 100 ticks per second 25, 50, 75. The counter is
    // per thread, so workers sampling at the same time cannot widen each other's intervals.
    thread_local std::int64_t calls = 0;
    ++calls;
    bench::MachineSample s;
    s.processor = processor;
    s.wall_ns = calls * 1'000'000'000;
    s.thread_ns = calls * 1'000'000'000;
    s.processors[processor].steal =
        static_cast<std::uint64_t>(calls * platform::TicksPerSecond() / 4);
    return s;
  };
  const Outcome text = Report(env, {"--bench"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("  Your system scores: 37558 Mark!"), std::string::npos);
  // Every timed row gets the same loss, so the count of disturbed rows and the count of all rows
  // are one number. It is taken from the row table, and the text stays right when rows are added.
  const std::string every = std::to_string(bench::kTimedRows);
  EXPECT_NE(text.out.find("\nDisturbed: " + every + " of " + every +
                          " rows lost more than 5% of their time to other "
                          "programs or the host\n"
                          "  ALU Fibonachi digits: 25.0% of its time lost (stolen by the host: "
                          "25.0%)\n"),
            std::string::npos)
      << text.out;
  const Outcome json = Report(env, {"--bench", "--json"});
  const Json doc = Json::parse(json.out);
  for (const char* group : {"alu", "fpu", "multi_thread"})
    for (const Json& row : doc["benchmark"][group]["rows"]) EXPECT_EQ(row["disturbed"], true);
  // The loop above would also pass over an empty list of rows. Asking for the eighth multi-thread
  // row by its index shows that the worker rows are there and marked as well.
  EXPECT_EQ(doc["benchmark"]["multi_thread"]["rows"][7]["disturbed"], true);
  EXPECT_DOUBLE_EQ(doc["benchmark"]["fpu"]["rows"][0]["steal_ratio"].get<double>(), 0.25);
}

TEST(ReportTest, JsonHoldsEveryPartWithItsTypes) {
  const Outcome o =
      Report(FakeMachine(), {"--json", "--memory", "--bench", "--diag", "--rows", "2,7"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json doc = Json::parse(o.out);
  EXPECT_EQ(doc["program"], "velistra-report");
  EXPECT_EQ(doc["version"], platform::kProgramVersion);
  EXPECT_EQ(doc["time"], "2026-03-01T12:34:56Z");
  EXPECT_FALSE(doc.contains("error"));

  // The processor as values: sizes in bytes with their source, speeds in
  // bytes per second, the clock in hertz; captions beside them.
  const Json& cpu = doc["processor"];
  EXPECT_EQ(cpu["name"], "Test CPU 3000");
  EXPECT_EQ(cpu["family_id"], "x86 Family 6 Model 1 Stepping 2");
  EXPECT_EQ(cpu["vendor"], "TestVendor");
  EXPECT_EQ(cpu["features"], Json({"MMX", "SSE2", "AVX"}));
  EXPECT_EQ(cpu["logical_processors"], 2);
  EXPECT_DOUBLE_EQ(cpu["clock_hz"].get<double>(), 2446.164e6);
  EXPECT_DOUBLE_EQ(cpu["loaded_clock_hz"].get<double>(), 3012.25e6);
  EXPECT_EQ(cpu["l1_bytes"], 32768);
  EXPECT_EQ(cpu["l1_source"], "confirmed");
  // The page's Mb is 1048576 bytes here, whereas the clock's Mhz is a decimal million. The product
  // is 41943040000, more than a 32-bit int holds, hence the LL on the first factor.
  EXPECT_EQ(cpu["l1_read_bytes_per_second"], 40000LL * 1048576);
  EXPECT_EQ(cpu["l2_bytes"], 1048576);
  EXPECT_EQ(cpu["l2_read_bytes_per_second"], 20000LL * 1048576);
  EXPECT_EQ(cpu["memory_read_bytes_per_second"], 10000LL * 1048576);
  EXPECT_EQ(cpu["cache_description_source"], "CPUID leaf 4");
  EXPECT_EQ(cpu["memory_read_block_bytes"], 64 << 20);
  EXPECT_EQ(cpu["captions"]["l1_bytes"], "Core Cache L1");

  EXPECT_EQ(doc["memory"], Json::parse(R"({
      "virtual_total_bytes": 140737488351232, "virtual_in_use_bytes": 1073741824,
      "page_file_total_bytes": 2147483648, "page_file_in_use_bytes": 536870912,
      "physical_total_bytes": 8589934592, "physical_in_use_bytes": 2147483648,
      "physical_load_percent": 25, "clock_hz": 2446164000.0,
      "captions": {"virtual_total_bytes": "Virtual memory",
                   "virtual_in_use_bytes": "Virtual mem. in use",
                   "page_file_total_bytes": "Size of pagefile",
                   "page_file_in_use_bytes": "Pagefile in use",
                   "physical_total_bytes": "Physical memory",
                   "physical_in_use_bytes": "Physical mem. in use",
                   "physical_load_percent": "Physical memory load",
                   "clock_hz": "Core realtime clock"}})"));

  const Json& bench = doc["benchmark"];
  // The loop goes through the group table, so the JSON's member names, its row counts and the
  // table are held together: a group added to the table without its JSON fails here. Only the
  // kinds of the values are checked in the loop; exact figures follow for chosen rows.
  for (const bench::GroupDescription& g : bench::kGroupTable) {
    const std::string group(g.key);
    ASSERT_TRUE(bench[group]["rows"].is_array()) << group;
    EXPECT_EQ(bench[group]["rows"].size(), static_cast<std::size_t>(bench::GroupRowCount(g.group)))
        << group;
    EXPECT_TRUE(bench[group]["caption"].is_string()) << group;
    for (const Json& row : bench[group]["rows"]) {
      EXPECT_TRUE(row["key"].is_string());
      EXPECT_TRUE(row["caption"].is_string());
      EXPECT_TRUE(row["mark"].is_number_integer());
    }
  }
  // nlohmann::json reads the outer braces as an object because each entry is a pair that begins
  // with a string; {1000} becomes an array of one number, one per worker. A processor of -1 with a
  // null core_type says the row was held nowhere. Since the object is compared whole, an added
  // member in a row has to be added here.
  EXPECT_EQ(bench["alu"]["rows"][3], Json({{"key", "brute_force"},
                                           {"caption", "Brute force"},
                                           {"mark", 24500},
                                           {"elapsed_ms", {1000}},
                                           {"lost_ratio", 0.0},
                                           {"steal_ratio", 0.0},
                                           {"disturbed", false},
                                           {"processor", -1},
                                           {"core_type", nullptr}}));
  // Each worker's milliseconds in a multi-thread row.
  EXPECT_EQ(bench["workers"], 2);
  EXPECT_EQ(bench["multi_thread"]["rows"][0]["elapsed_ms"].size(), 2u);
  EXPECT_EQ(bench["multi_thread"]["rows"][5]["key"], "digit_e");
  EXPECT_EQ(bench["multi_thread"]["caption"], "Multi Thread Speed");
  EXPECT_EQ(bench["mt_score"], 44750);
  EXPECT_EQ(bench["total_score"], 37558);
  EXPECT_EQ(bench["result_code"], "RIYYOTTIYQETTU.WUT");

  // This is a copy, because the loop below removes each row's load after checking its kind. What
  // is left of the rows holds no measured time and can be compared exactly with the literal
  // further down.
  Json d = doc["diagnostic"];
  // Each row's time and load: figures of the machine, so their kinds only.
  for (Json& row : d["rows"]) {
    EXPECT_EQ(row["load"]["threads"], 1);
    EXPECT_GE(row["load"]["seconds"].get<double>(), 0);
    EXPECT_GE(row["load"]["processor_seconds"].get<double>(), 0);
    EXPECT_GE(row["load"]["busy_share"].get<double>(), 0);
    row.erase("load");
  }
  EXPECT_EQ(d["threads"], 1);
  EXPECT_EQ(d["rows"], Json::parse(R"([
      {"row": 2, "key": "cache_l1_read", "caption": "Cache L1 Data read", "text": "done: Ok",
       "errors_found": 0},
      {"row": 7, "key": "alu_ferma_formula", "caption": "[ALU] Ferma formula",
       "text": "done: Ok", "errors_found": 0}])"));
  EXPECT_EQ(d["passes"], 1);
  EXPECT_EQ(d["stopped"], false);
  EXPECT_EQ(d["status"], "CPU is testing now!");
  EXPECT_EQ(d["errors_found"], 0);
}

// ---- command line ------------------------------------------------------------------

TEST(CommandLineTest, UsageErrorsExitTwoWithTheMessageAndTheHint) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each message is given without the program's name in front and the hint behind, which the loop
  // adds. A value that is empty or holds a blank is quoted in the messages so that it can be seen,
  // as in ' 2' or ''. The bytes e2 80 a6 are the UTF-8 form of the ellipsis that ends a shortened
  // argument.
  const Case cases[] = {
      {{"--fast"}, "The following argument was not expected: --fast"},
      {{"extra"}, "The following argument was not expected: extra"},
      {{"--rows", "1"}, "--rows requires --diag"},
      {{"--passes", "2"}, "--passes requires --diag"},
      {{"--threads", "2"}, "--threads requires --diag"},
      {{"--diag", "--threads", "0"}, "--threads: Value 0 not in range 1 to 1024 (or all)"},
      {{"--diag", "--threads", "1025"}, "--threads: Value 1025 not in range 1 to 1024 (or all)"},
      {{"--diag", "--threads", "All"}, "--threads: Value All not in range 1 to 1024 (or all)"},
      {{"--diag", "--threads", "02"}, "--threads: Value 02 not in range 1 to 1024 (or all)"},
      // No more threads than processors the program may use (the fake
      // machine's two).
      {{"--diag", "--threads", "3"},
       "--threads: 3 is more than the 2 processors the program may use"},
      {{"--diag", "--rows", "9"}, "--rows: Value 9 not in range 1 to 8"},
      {{"--diag", "--rows", "1,0"}, "--rows: Value 0 not in range 1 to 8"},
      {{"--diag", "--rows", "2,x"}, "--rows: Value x not in range 1 to 8"},
      {{"--diag", "--rows"}, "--rows: 1 required LIST:INT in [1 - 8] missing"},
      {{"--diag", "--passes", "0"}, "--passes: Value 0 not in range 1 to 2147483647"},
      // An empty entry is a slip, not "no row".
      {{"--diag", "--rows", "1,,2"}, "--rows: empty entry in 1,,2"},
      {{"--diag", "--rows", ""}, "--rows: empty entry in ''"},
      {{"--diag", "--rows", "1,"}, "--rows: empty entry in 1,"},
      {{"--diag", "--rows", ",3"}, "--rows: empty entry in ,3"},
      // Plain decimal digits only: no sign, blank, base prefix or leading 0.
      {{"--diag", "--rows", "01"}, "--rows: Value 01 not in range 1 to 8"},
      {{"--diag", "--rows", "2,+5"}, "--rows: Value +5 not in range 1 to 8"},
      {{"--diag", "--rows", "-3"}, "--rows: Value -3 not in range 1 to 8"},
      {{"--diag", "--rows", "1, 2"}, "--rows: Value ' 2' not in range 1 to 8"},
      {{"--diag", "--passes", "0x10"}, "--passes: Value 0x10 not in range 1 to 2147483647"},
      {{"--diag", "--passes", "+5"}, "--passes: Value +5 not in range 1 to 2147483647"},
      {{"--diag", "--passes", " 5"}, "--passes: Value ' 5' not in range 1 to 2147483647"},
      {{"--diag", "--passes", "5 "}, "--passes: Value '5 ' not in range 1 to 2147483647"},
      {{"--diag", "--passes", "010"}, "--passes: Value 010 not in range 1 to 2147483647"},
      {{"--diag", "--passes", "5e1"}, "--passes: Value 5e1 not in range 1 to 2147483647"},
      {{"--diag", "--passes", "2147483648"},
       "--passes: Value 2147483648 not in range 1 to 2147483647"},
      {{"--diag", "--passes", "99999999999999999999"},
       "--passes: Value 99999999999999999999 not in range 1 to 2147483647"},
      // A word after the options is no value of the option before it.
      {{"--diag", "--rows", "1", "extra"}, "The following argument was not expected: extra"},
      {{"--diag", "--passes", "2", "3"}, "The following argument was not expected: 3"},
      // Result files: --repeat counts like --passes and needs a run; two
      // files to compare leave nothing to run.
      {{"--bench", "--repeat", "0"}, "--repeat: Value 0 not in range 1 to 2147483647"},
      {{"--bench", "--repeat", "02"}, "--repeat: Value 02 not in range 1 to 2147483647"},
      {{"--repeat", "2"}, "--repeat requires --bench"},
      {{"--compare", "a.json", "b.json", "--repeat", "2"}, "--repeat requires --bench"},
      {{"--compare", "a.json", "b.json", "--bench"},
       "--compare with two files runs nothing: leave out --bench"},
      {{"--compare", "a.json", "--diag"}, "--diag excludes --compare"},
      {{"--compare"}, "--compare: 1 required A.json [B.json] missing"},
      {{"--compare", "a.json", "b.json", "c.json"},
       "The following argument was not expected: c.json"},
      // What the message quotes reaches the terminal without its controls.
      {{"\x1b]0;title\a"}, "The following argument was not expected: ?]0;title?"},
      // An empty word is named; a long one is cut to 80 characters.
      {{""}, "The following argument was not expected: an empty argument"},
      {{std::string(131000, 'y')},
       "The following argument was not expected: " + std::string(80, 'y') + "\xe2\x80\xa6"},
      // A fleet's options: processors as the kernel lists them, each one the
      // program may use (the fake machine's 0 and 1); a time with its unit
      // up to a week; up to ten retests; a 64-bit seed.
      {{"--processors", "0"}, "--processors requires --diag"},
      {{"--diag", "--processors", "0-x"},
       "--processors: Malformed processor list 0-x: give e.g. 0-3,8,10-11"},
      {{"--diag", "--processors", "1,,2"},
       "--processors: Malformed processor list 1,,2: give e.g. 0-3,8,10-11"},
      {{"--diag", "--processors", ""}, "--processors: The processor list '' names no processor"},
      {{"--diag", "--processors", "1,5-6"},
       "--processors: processors 5-6 are offline or not one the program may use; it may use 0-1"},
      {{"--diag", "--processors", "0", "--threads", "2"}, "--threads excludes --processors"},
      {{"--duration", "10m"}, "--duration requires --diag"},
      {{"--diag", "--duration", "0s"},
       "--duration: Malformed or out-of-range duration 0s: give a whole number with the unit s, "
       "m or h, from 1s to 168h (e.g. 90s, 10m, 2h)"},
      {{"--diag", "--duration", "10"},
       "--duration: Malformed or out-of-range duration 10: give a whole number with the unit s, "
       "m or h, from 1s to 168h (e.g. 90s, 10m, 2h)"},
      {{"--diag", "--duration", "-1m"},
       "--duration: Malformed or out-of-range duration -1m: give a whole number with the unit "
       "s, m or h, from 1s to 168h (e.g. 90s, 10m, 2h)"},
      {{"--diag", "--duration", "169h"},
       "--duration: Malformed or out-of-range duration 169h: give a whole number with the unit "
       "s, m or h, from 1s to 168h (e.g. 90s, 10m, 2h)"},
      {{"--diag", "--duration", "1.5h"},
       "--duration: Malformed or out-of-range duration 1.5h: give a whole number with the unit "
       "s, m or h, from 1s to 168h (e.g. 90s, 10m, 2h)"},
      {{"--diag", "--duration", "10m", "--passes", "2"}, "--passes excludes --duration"},
      {{"--diag", "--retest", "11"}, "--retest: Value 11 not in range 0 to 10"},
      {{"--diag", "--retest", "-1"}, "--retest: Value -1 not in range 0 to 10"},
      {{"--diag", "--seed", "0x"},
       "--seed: Malformed seed 0x: give the report's seed (0x and up to 16 hexadecimal digits) "
       "or a decimal number below 2^64"},
      {{"--diag", "--seed", "0x10000000000000000"},
       "--seed: Malformed seed 0x10000000000000000: give the report's seed (0x and up to 16 "
       "hexadecimal digits) or a decimal number below 2^64"},
  };
  for (const Case& c : cases) {
    report::ReportEnvironment env = FakeMachine();
    int probes = 0;
    // Start-up asks for the processor count, so this hook serves as a tripwire: if the count stays
    // 0, the arguments were refused before measuring began. The empty standard output checked
    // below shows the same from the outside.
    env.startup.processor_count = [&] {
      ++probes;
      return std::uint8_t{2};
    };
    const Outcome o = Report(env, c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, std::string("velistra-report: ") + c.message +
                         "\nRun 'velistra-report --help' for more information.\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(probes, 0) << "nothing runs after a usage error: " << c.message;
  }
}

// A file name that names nothing says so.
TEST(CommandLineTest, AnEmptyFileNameToCompareIsNamed) {
  // The status is 2 as for a usage error, but the message is one line without the hint to --help,
  // so this case cannot stand in the table above, whose loop expects the hint.
  const Outcome o = Report(FakeMachine(), {"--compare", "", "--no-save"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "velistra-report: --compare: an empty file name\n");
  EXPECT_EQ(o.out, "");
}

TEST(CommandLineTest, HelpAndVersionAnswerAlone) {
  const Outcome help = Report(FakeMachine(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Every option and every exit status is explained; the man page carries
  // the same options.
  std::ifstream page(VELISTRA_REPORT_MAN_PAGE);
  // The path comes from the build as a macro. If the page cannot be opened the string stays empty,
  // and the searches in it below fail, so a wrong path does not pass unnoticed.
  const std::string man{std::istreambuf_iterator<char>(page), {}};
  for (const std::string option :
       {"memory", "bench", "diag", "rows", "passes", "ram-size", "json", "format", "explain",
        "help", "version", "repeat", "no-save", "compare"}) {
    EXPECT_NE(help.out.find("--" + option), std::string::npos) << option;
    // Every hyphen of an option is escaped in the man page.
    std::string escaped = "\\-\\-";
    // In man source a hyphen is written with a backslash before it. "ram-size" is therefore
    // searched as \-\-ram\-size, with the one inside the name escaped as well as the two in front.
    for (const char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find(escaped), std::string::npos) << option;
  }
  // The blanks around each digit make the search find an entry of the status list rather than a
  // digit in a version, range or example elsewhere in the help.
  for (const char* status : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  "})
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  // The help and the man page list the diagnostic's rows by number and
  // caption, top to bottom, as the row table has them.
  EXPECT_NE(help.out.find("Diagnostic rows, top to bottom: " + diag::RowList() + ".\n"),
            std::string::npos);
  EXPECT_NE(help.out.find("numbers 1 to " + std::to_string(diag::kRowCount) + " "),
            std::string::npos);
  // The man page may break its lines anywhere inside the list of rows. All words are joined again
  // with single blanks, so the list is found wherever the breaks fall. The last read of the stream
  // fails at its end and adds nothing.
  std::string man_words;
  for (std::istringstream words(man); words;) {
    std::string word;
    if (words >> word) man_words += (man_words.empty() ? "" : " ") + word;
  }
  EXPECT_NE(man_words.find(diag::RowList() + "."), std::string::npos) << diag::RowList();

  const Outcome version = Report(FakeMachine(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "velistra-report 2.0.0\n");
}

TEST(CommandLineTest, RamSizeTakesASizeWithAUnitUpToTheMemoryAvailable) {
  // The fake machine has 6 GiB available. Nothing runs after a refusal.
  struct Refused {
    std::vector<std::string> args;
    const char* message;
  };
  // The unit letter alone, or the form with iB used further down, is taken; "64MB" is not. 7G is 7
  // x 1024 = 7168 MiB against 6144 available. 18446744073709551616 is 2^64, one more than an
  // unsigned 64-bit number holds, so a parser that wrapped round would see 0 instead of refusing
  // it as too large.
  const Refused refused[] = {
      {{"--ram-size", "1G"}, "--ram-size requires --diag"},
      {{"--diag", "--ram-size", "64"},
       "--ram-size: Malformed size 64: give a whole number with the unit K, M, G or T, e.g. 64M "
       "or 1G"},
      {{"--diag", "--ram-size", "1.5G"},
       "--ram-size: Malformed size 1.5G: give a whole number with the unit K, M, G or T, e.g. "
       "64M or 1G"},
      {{"--diag", "--ram-size", "64MB"},
       "--ram-size: Malformed size 64MB: give a whole number with the unit K, M, G or T, e.g. "
       "64M or 1G"},
      {{"--diag", "--ram-size", "0M"}, "--ram-size: A block of 0M holds nothing: give at least 1K"},
      {{"--diag", "--ram-size", "7G"},
       "--ram-size: 7G (7168 MiB) is more than the 6144 MiB of memory available"},
      // Beyond what a number holds: what was typed, not a figure capped.
      {{"--diag", "--ram-size", "18446744073709551616K"},
       "--ram-size: 18446744073709551616K is more than the 6144 MiB of memory available"},
      {{"--diag", "--ram-size", "99999999999999999999T"},
       "--ram-size: 99999999999999999999T is more than the 6144 MiB of memory available"},
  };
  for (const Refused& r : refused) {
    report::ReportEnvironment env = FakeMachine();
    int probes = 0;
    env.startup.processor_count = [&] {
      ++probes;
      return std::uint8_t{2};
    };
    const Outcome o = Report(env, r.args);
    EXPECT_EQ(o.status, 2) << r.message;
    EXPECT_EQ(o.err, std::string("velistra-report: ") + r.message +
                         "\nRun 'velistra-report --help' for more information.\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(probes, 0) << r.message;
  }

  // The RAM rows get the block in 64-bit elements.
  struct Taken {
    std::vector<std::string> args;
    std::int64_t elements;
  };
  // The elements are the bytes divided by 8. 1G gives 2^30 / 8 = 2^27, 512K gives 524288 / 8 =
  // 65536, and the default 8388608 elements are a block of 64 MiB. 6GiB is exactly what the fake
  // machine has available, so the limit itself is still allowed.
  const Taken taken[] = {
      {{"--diag"}, 8388608},
      {{"--diag", "--ram-size", "1G"}, std::int64_t{1} << 27},
      {{"--diag", "--ram-size", "512K"}, 65536},
      {{"--diag", "--ram-size", "6GiB"}, std::int64_t{6} << 27},
  };
  for (const Taken& t : taken) {
    report::ReportEnvironment env = FakeMachine();
    std::vector<std::int64_t> seen;
    const auto remember = [&seen](platform::Screen&, const diag::RunState&,
                                  const diag::CacheParameters& c) {
      seen.push_back(c.RamBlockElements);
      return std::int64_t{0};
    };
    // Both RAM rows record into one list. The expected two equal entries show that each ran once
    // and that write and read were given blocks of the same size.
    env.diagnostic.ram_write = remember;
    env.diagnostic.ram_read = remember;
    EXPECT_EQ(Report(env, t.args).status, 0);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{t.elements, t.elements})) << t.elements;
  }
}

// ---- diagnostic --------------------------------------------------------------------

// The report without its rows' time lines, whose figures are the machine's.
std::string WithoutTimes(const std::string& out) {
  // A call of rfind with position 0 can match only at the start, so each condition means "does not
  // begin with this". The prefixes include their indentation: a caption or message that merely
  // contains "time: " is kept. The rest is put back line by line and can be compared as one block
  // of text.
  std::istringstream in(out);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("    time: ", 0) != 0 && line.rfind("  Run time: ", 0) != 0 &&
        line.rfind("  Seed of the random fill: ", 0) != 0)
      kept += line + "\n";
  return kept;
}

// Row 2 runs the real L1 read test on a small block; from step 50 on, two
// of its elements have the wrong value.
report::ReportEnvironment WithWrongValuesInRow2(report::ReportEnvironment env) {
  // The zeros are written once, at step 50, and the counts expected by the tests show that they
  // are still there in the steps that follow. Element 1 normally holds 1, so zeroing it changes
  // bit 0 alone, and at 8 bytes per element it is reported at byte offset 0x8. The replaced hook
  // is the four-argument shape, whose findings keep the place and both values.
  env.diagnostic.l1_read = [](platform::Screen& s, const diag::RunState& r,
                              const diag::CacheParameters&, diag::Findings& f) {
    diag::L1ReadTest(s, r, 64, 1,
                     {.tamper =
                          [](int step, diag::Block& b) {
                            if (step == 50) b[1] = b[6] = 0;
                          }},
                     &f);
  };
  return env;
}

// How a wrong value met on `processor` names it: its place in the fake
// machine's topology where it has one.
std::string PlaceOf(int processor) {
  // The row is really held on a processor of the machine that runs the tests, while the report
  // looks it up in the fake topology. Where the process may use, say, only processor 5, the
  // two-processor topology has no entry for it and the plain number is expected instead.
  const platform::Topology topology = testing_support::PlainTopology(2);
  const platform::LogicalProcessor* known = topology.Find(processor);
  return known != nullptr ? platform::ProcessorPlaceText(*known)
                          : "processor " + std::to_string(processor);
}

TEST(DiagnosticReportTest, WrongValuesExitOneAndShowPerRow) {
  // 51 steps x 2 repetitions x 2 elements per pass.
  const Outcome o =
      Report(WithWrongValuesInRow2(FakeMachine()), {"--diag", "--rows", "2,7", "--passes", "2"});
  EXPECT_EQ(o.status, 1);
  // Each on the processor the row was held on, with the bit that differs.
  const int held = platform::AllowedProcessors().front();
  // One pass gives 204 wrong values and two give 408. The same 408 has to appear in the row's
  // text, in its count by processor, in the status line and in the total. The block is searched as
  // one piece, so the order of these lines is checked too.
  EXPECT_NE(
      WithoutTimes(o.out).find(
          R"(
Stability diagnostic
  Cache L1 Data read: done: 408 errors (errors found: 408)
    first wrong value: row 2, pass 1, )" +
          PlaceOf(held) +
          R"(, reading: byte offset 0x8, expected 0x0000000000000001, found 0x0000000000000000 (1 bit differs: bit 0)
    wrong values by processor: processor )" +
          std::to_string(held) +
          R"(: 408
  [ALU] Ferma formula: done: Ok (errors found: 0)
  Threads per row: 1
  Passes: 2 (complete: 2)
  Stopped by user: no
  Status line: Errors found: 408
  Errors found: 408
)"),
      std::string::npos)
      << o.out;

  // The same rows without the wrong values.
  EXPECT_EQ(Report(FakeMachine(), {"--diag", "--rows", "2,7", "--passes", "2"}).status, 0);
}

// --threads N runs each checked row on N threads at once and says so per
// row; "all" is one per processor the program may use. The RAM rows'
// threads share the block.
TEST(DiagnosticReportTest, FullLoadRunsEachRowOnTheThreadsAskedFor) {
  const int processors = static_cast<int>(platform::AllowedProcessors().size());
  for (const auto& [asked, threads] :
       std::vector<std::pair<std::string, int>>{{"3", 3}, {"all", processors}}) {
    SCOPED_TRACE(asked);
    report::ReportEnvironment env = FakeMachine();
    // Three processors are offered so that "3" gets past the usage check, which refuses more
    // threads than processors. For "all" the expected number is instead the count this process may
    // really use, computed above.
    env.allowed_processors = [] { return std::vector<int>{0, 1, 2}; };
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::set<std::int64_t> blocks;
    // Several threads run this hook at once and may run it again until the row ends, so the sets
    // are filled under the mutex. Only the thread whose text can be read back after SetText counts
    // as the one that shows. A wrong value is reported on a thread's first round only, which makes
    // the row's total equal to the number of threads.
    env.diagnostic.ram_write = [&](platform::Screen& s, const diag::RunState&,
                                   const diag::CacheParameters& c, diag::Findings& f) {
      s.SetText(Control::Panel54, "writing");
      const bool shows = s.Text(Control::Panel54) == "writing";
      bool first_round = false;
      {
        std::lock_guard lock(mutex);
        first_round = seen.insert(std::this_thread::get_id()).second;
        blocks.insert(c.RamBlockElements);
      }
      if (first_round)
        f.Wrong("address in address", diag::Place::kByteOffset, 8, diag::Bits64(8),
                diag::Bits64(0));
      // The thread that shows its texts ends the row once each had its turn.
      while (shows) {
        // The showing thread keeps pumping while it waits, and the lock is taken anew in each
        // round so that the others can enter themselves. Without the wait a fast first thread
        // could end the row before the others had their turn, and the counts checked below would
        // vary from run to run.
        s.Pump();
        std::lock_guard lock(mutex);
        if (seen.size() == static_cast<std::size_t>(threads)) break;
      }
    };
    const Outcome json =
        Report(env, {"--diag", "--rows", "5", "--ram-size", "1M", "--threads", asked, "--json"});
    EXPECT_EQ(json.status, 1);
    // 1M is 131072 elements of 8 bytes. Each thread gets an equal part rounded down to a multiple
    // of 16: for three threads 131072 / 3 = 43690, less the remainder 10, gives 43680. The set
    // holding this single value shows that each thread had a part of the same size.
    const std::int64_t share = 131072 / threads;
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads));
    EXPECT_EQ(blocks, std::set<std::int64_t>{share - share % 16});
    const Json d = Json::parse(json.out)["diagnostic"];
    EXPECT_EQ(d["threads"], threads);
    EXPECT_EQ(d["rows"][0]["load"]["threads"], threads);
    EXPECT_EQ(d["rows"][0]["errors_found"], threads);
    EXPECT_EQ(d["rows"][0]["first_wrong_value"]["thread"], 1);
    // The threads are held on the processors in turn: thread 1 on the first.
    const std::vector<int> allowed = platform::AllowedProcessors();
    EXPECT_EQ(d["rows"][0]["first_wrong_value"]["text"],
              "row 5, pass 1, thread 1, " + PlaceOf(allowed.front()) +
                  ", address in address: byte offset 0x8, expected 0x0000000000000008, found "
                  "0x0000000000000000 (1 bit differs: bit 3)");
    EXPECT_EQ(d["rows"][0]["first_wrong_value"]["processor"]["number"], allowed.front());
    // One wrong value per thread, each counted on the processor it was held on.
    std::map<std::string, int> by_processor;
    // Threads are dealt to the processors in turn. With three threads on two processors, the first
    // processor is expected to have 2 wrong values and the second 1. The keys are strings because
    // JSON objects have no number keys.
    for (int t = 0; t < threads; ++t)
      ++by_processor[std::to_string(allowed[static_cast<std::size_t>(t) % allowed.size()])];
    EXPECT_EQ(d["rows"][0]["errors_by_processor"], Json(by_processor));

    // The second run may use threads with new ids. Were the old ones left in the set, its size
    // could go past the number of threads, and the showing thread's wait for exactly that size
    // would not end.
    seen.clear();
    const Outcome text = Report(env, {"--diag", "--rows", "5", "--threads", asked});
    EXPECT_NE(text.out.find(" s on " + std::to_string(threads) + " threads, processors busy "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  Threads per row: " + std::to_string(threads) + "\n"),
              std::string::npos);
  }
}

TEST(DiagnosticReportTest, HardwareReportsShowAndARisingCountExitsOne) {
  // Nothing to read: each source says so, and nothing counts as a finding.
  report::ReportEnvironment env = FakeMachine();
  Outcome o = Report(env, {"--diag", "--rows", "7"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find(R"(
  Errors found: 0
  Hardware reports (read 4 times):
    Memory errors (EDAC): not available
    Machine checks: not available
    Thermal throttling: not available
    Temperatures: not available
    Processor clocks: not available
  Hardware findings: none
)"),
            std::string::npos)
      << o.out;
  // The same machine without any source must tell "cannot be read" apart from "read, and nothing
  // rose". In the JSON the sources are listed under not_available, while rises stays an empty
  // object rather than one filled with zeros.
  Json h = Json::parse(
      Report(env, {"--diag", "--rows", "7", "--json"}).out)["diagnostic"]["hardware_reports"];
  EXPECT_EQ(h["not_available"], Json::parse(R"(["memory_errors", "machine_checks",
      "thermal_throttling", "temperatures", "processor_clocks"])"));
  EXPECT_EQ(h["rises"], Json::object());

  // A made-up machine whose corrected-error count rises while row 6 runs.
  const std::string root = testing_support::FakeRoot(
      "report_hw", {{"sys/devices/system/edac/mc/mc0/ce_count", "3\n"},
                    {"sys/devices/system/edac/mc/mc0/ue_count", "0\n"},
                    {"sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n"},
                    {"sys/class/hwmon/hwmon0/name", "k10temp\n"},
                    {"sys/class/hwmon/hwmon0/temp1_input", "55250\n"}});
  env.diagnostic.hardware.read = [root] { return platform::ReadHardwareReports(root); };
  // Row 6 itself changes the files while it runs: the corrected count goes from 3 to 4 and the
  // temperature from 55250 to 61000. The readings before and after the row then differ, so the
  // rise is charged to row 6 and not to row 7, and 61.0 C becomes the highest temperature.
  env.diagnostic.ram_read = [root](platform::Screen&, const diag::RunState&,
                                   const diag::CacheParameters&) {
    testing_support::WriteFakeFile(root, "sys/devices/system/edac/mc/mc0/ce_count", "4\n");
    testing_support::WriteFakeFile(root, "sys/class/hwmon/hwmon0/temp1_input", "61000\n");
    return std::int64_t{0};
  };
  o = Report(env, {"--diag", "--rows", "6,7"});
  // The status is 1 although both rows found no error of their own: a rise that the hardware
  // reported during the run is enough. One row gave 4 readings above and two rows give 6 here, so
  // each further row adds two.
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(WithoutTimes(o.out).find(R"(
  RAM Controler read: done: Ok (errors found: 0)
    hardware reported: 1 corrected memory error (mc0)
  [ALU] Ferma formula: done: Ok (errors found: 0)
  Threads per row: 1
  Passes: 1 (complete: 1)
  Stopped by user: no
  Status line: Hardware reported: 1 corrected memory error
  Errors found: 0
  Hardware reports (read 6 times):
    Memory errors (EDAC): corrected 3 -> 4, uncorrected 0 -> 0 (start -> end)
    Machine checks: not available
    Thermal throttling: not available
    Temperatures: highest
      hwmon0 k10temp temp1: 61.0 C
    Processor clocks: kHz, lowest / highest / last
      cpu0: 2400000 / 2400000 / 2400000
  Hardware findings: 1 corrected memory error
)"),
            std::string::npos)
      << o.out;

  // The run before left the count at 4. Without putting 3 back, the JSON run would read 4 at its
  // start and 4 at its end, and there would be no rise to report.
  testing_support::WriteFakeFile(root, "sys/devices/system/edac/mc/mc0/ce_count", "3\n");
  o = Report(env, {"--diag", "--rows", "6,7", "--json"});
  EXPECT_EQ(o.status, 1);
  const Json d = Json::parse(o.out)["diagnostic"];
  EXPECT_EQ(d["rows"][0]["hardware_reported"], "1 corrected memory error (mc0)");
  EXPECT_FALSE(d["rows"][1].contains("hardware_reported"));
  EXPECT_EQ(d["errors_found"], 0);
  h = d["hardware_reports"];
  EXPECT_EQ(h["readings"], 6);
  EXPECT_EQ(h["not_available"], Json::parse(R"(["machine_checks", "thermal_throttling"])"));
  EXPECT_EQ(h["findings"], "1 corrected memory error");
  EXPECT_EQ(h["rises"], Json::parse(R"({"corrected_memory_errors": 1,
      "uncorrected_memory_errors": 0})"));
  EXPECT_EQ(h["counts"][0], Json::parse(R"({"kind": "corrected_memory_errors", "where": "mc0",
      "part": false, "start": 3, "end": 4, "rise": 1, "rise_by_row": {"ram_read": 1}})"));
  EXPECT_EQ(h["temperatures"], Json::parse(R"([{"sensor": "hwmon0 k10temp", "input": "temp1",
      "highest_millidegrees_celsius": 61000}])"));
  EXPECT_EQ(h["processor_clocks"], Json::parse(R"([{"processor": 0, "lowest_khz": 2400000,
      "highest_khz": 2400000, "last_khz": 2400000}])"));
}

TEST(DiagnosticReportTest, TemperaturesShowInTenthsOfADegreeWhateverTheSign) {
  // Digits beyond the tenth are cut, not rounded, toward zero on both sides: 71599 gives 71.5 and
  // -273150 gives -273.1. At -50 nothing is left but zero, and the expected text carries no minus
  // sign.
  const std::pair<std::int64_t, const char*> cases[] = {
      {71500, "71.5 C"}, {71599, "71.5 C"}, {0, "0.0 C"},         {999, "0.9 C"},
      {-5000, "-5.0 C"}, {-50, "0.0 C"},    {-273150, "-273.1 C"}};
  for (const auto& [millidegrees, text] : cases)
    EXPECT_EQ(report::CelsiusText(millidegrees), text) << millidegrees;
}

TEST(DiagnosticReportTest, RowsAndPassesSelectWhatRuns) {
  report::ReportEnvironment env = FakeMachine();
  std::vector<int> turns;
  // The loop goes by index because each hook has to know which row it stands for; i is copied into
  // the lambda, while turns is shared. The first row's test must see the L1 size in bytes, 32768,
  // and the fourth's the L2 speed in the page's unit, 20000, so the figures from start-up are
  // checked on their way into the diagnostic.
  for (int i = 0; i < static_cast<int>(diag::kRowCount); ++i)
    env.diagnostic.*diag::kRowTable[static_cast<std::size_t>(i)].test =
        [&turns, i](platform::Screen&, const diag::RunState&, const diag::CacheParameters& c) {
          // The cache tests get what the start-up probing found.
          if (i == 0) {
            EXPECT_EQ(c.L1CacheSize, 32768);
          }
          if (i == 3) {
            EXPECT_EQ(c.L2CacheSpeed, 20000);
          }
          turns.push_back(i + 1);
          return std::int64_t{0};
        };
  struct Case {
    std::vector<std::string> args;
    std::vector<int> turns;
  };
  std::vector<int> every_row;
  for (const diag::RowDescription& row : diag::kRowTable) every_row.push_back(row.number);
  // The order and the repeats in --rows do not matter: "8,1,4,1" runs 1, 4 and 8 once each, and
  // two --rows options are joined. Passes repeat the whole selection. Both spellings of an option,
  // with a blank and with an equals sign, are covered.
  const Case cases[] = {
      {{"--diag"}, every_row},
      {{"--diag", "--rows", "8,1,4,1"}, {1, 4, 8}},
      {{"--diag", "--rows", "7", "--passes", "3"}, {7, 7, 7}},
      {{"--diag", "--rows", "1", "--rows", "8,4"}, {1, 4, 8}},
      {{"--diag", "--rows=6", "--passes=2"}, {6, 6}},
  };
  for (const Case& c : cases) {
    turns.clear();
    const Outcome o = Report(env, c.args);
    EXPECT_EQ(o.status, 0) << c.args.size();
    EXPECT_EQ(turns, c.turns) << c.args.size();
  }
}

TEST(DiagnosticReportTest, CtrlCActsAsStopIt) {
  report::ReportEnvironment env = FakeMachine();
  std::vector<std::string> calls;
  env.catch_interrupts = [&](bool on) { calls.push_back(on ? "catch" : "release"); };
  int asked = 0;
  // The comparison with exactly 5 answers yes to one question only. Passes 1 and 2 use up four
  // questions, so the calls recorded are two tests between one "catch" and one "release". Catching
  // has to be undone at the end even though the run was stopped.
  env.interrupt_requested = [&] { return ++asked == 5; };
  // A pass pumps twice, once before its rows and once in row 7's test: the
  // fifth pump of the run, pass 3's first, brings the Ctrl-C; the pass then
  // runs no row.
  env.diagnostic.alu_burn = [&](platform::Screen& s, const diag::RunState&,
                                const diag::CacheParameters&) {
    s.Pump();
    calls.push_back("test");
    return std::int64_t{0};
  };
  const Outcome o = Report(env, {"--diag", "--rows", "7", "--passes", "100", "--json"});
  EXPECT_EQ(o.status, 0);
  const Json d = Json::parse(o.out)["diagnostic"];
  EXPECT_EQ(d["passes"], 3);  // the pass in progress ends
  EXPECT_EQ(d["stopped"], true);
  EXPECT_EQ(d["status"], "Test\"s stoped by user");
  EXPECT_EQ(calls, (std::vector<std::string>{"catch", "test", "test", "release"}));
}

// --duration: passes repeat while the time lasts; the pump that finds it
// up stops the pass in flight as "Stop it" would, and the report says the
// time ended it and how many passes were whole. Each call of row 7's test
// takes 4 s of the fake clock.
TEST(DiagnosticReportTest, ADurationRepeatsPassesUntilTheTimeIsUp) {
  report::ReportEnvironment env = FakeMachine();
  // The clock moves only when a row's test adds to it. At 4 s a call the pump in the row sees 4, 8
  // and then 12 s against the 10 s given, so pass 3 is the one cut short: 3 passes, 2 complete, 12
  // s elapsed. The second run goes on from the time reached here, which is harmless since only the
  // difference from its own start counts.
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  env.steady_now = [&now] { return now; };
  const auto row_takes_4s = [&](bool pumps) {
    // The flag is copied into the hook because the parameter is gone by the time the diagnostic
    // calls it; the clock is captured by reference so that the change is seen by steady_now.
    // Moving the time before the pump lets that same pump find it used up.
    env.diagnostic.alu_burn = [&now, pumps](platform::Screen& s, const diag::RunState&,
                                            const diag::CacheParameters&) {
      now += std::chrono::seconds(4);
      if (pumps) s.Pump();
      return std::int64_t{0};
    };
  };
  row_takes_4s(true);
  Outcome o = Report(env, {"--diag", "--rows", "7", "--duration", "10s", "--json"});
  EXPECT_EQ(o.status, 0) << o.err;
  Json d = Json::parse(o.out)["diagnostic"];
  EXPECT_EQ(d["passes"], 3);
  EXPECT_EQ(d["complete_passes"], 2);
  EXPECT_EQ(d["time_up"], true);
  EXPECT_EQ(d["stopped"], false);
  EXPECT_EQ(d["duration_seconds"], 10);
  EXPECT_EQ(d["elapsed_seconds"], 12);
  EXPECT_DOUBLE_EQ(d["seconds"].get<double>(), 12.0);
  EXPECT_EQ(d["status"], "Time is up: 2 passes complete");
  EXPECT_EQ(d["rows"][0]["text"], "stopped: Ok");

  // A time that runs out between passes stops nothing: every pass is whole.
  row_takes_4s(false);
  o = Report(env, {"--diag", "--rows", "7", "--duration", "10s"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("  Passes: 3 (complete: 3)\n  Run time: 12.0 s of 10 s given, ended when "
                       "the time was up\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("  [ALU] Ferma formula: done: Ok"), std::string::npos);
}

// --processors: the full load on exactly those processors, one thread each;
// "all" is every one the program may use.
TEST(DiagnosticReportTest, ProcessorsChooseWhereTheFullLoadRuns) {
  report::ReportEnvironment env = FakeMachine();
  const std::vector<int> allowed = platform::AllowedProcessors();
  // The real list replaces the made-up one, since the threads are really held and the hook records
  // where it ran. A number from the fake list might be one this process cannot run on.
  env.allowed_processors = [allowed] { return allowed; };
  // The last processor is chosen because a row on one thread is otherwise held on the first. Where
  // the process may use more than one, the option must therefore have had its effect for this
  // check to pass.
  const int last = allowed.back();
  std::mutex lock;
  std::set<int> ran_on;
  env.diagnostic.alu_burn = [&](platform::Screen&, const diag::RunState&,
                                const diag::CacheParameters&) {
    const std::lock_guard held(lock);
    ran_on.insert(platform::CurrentProcessor());
    return std::int64_t{0};
  };
  Outcome o =
      Report(env, {"--diag", "--rows", "7", "--processors", std::to_string(last), "--json"});
  EXPECT_EQ(o.status, 0) << o.err;
  Json d = Json::parse(o.out)["diagnostic"];
  EXPECT_EQ(d["threads"], 1);
  EXPECT_EQ(d["rows"][0]["load"]["processors"], Json::array({last}));
  EXPECT_EQ(ran_on, std::set<int>{last});

  ran_on.clear();
  o = Report(env, {"--diag", "--rows", "7", "--processors", "all", "--json"});
  d = Json::parse(o.out)["diagnostic"];
  EXPECT_EQ(d["threads"], static_cast<int>(allowed.size()));
  EXPECT_EQ(d["rows"][0]["load"]["processors"], Json(allowed));
  EXPECT_EQ(ran_on, std::set<int>(allowed.begin(), allowed.end()));
}

// --retest: a row that met wrong values runs again on the processor that met
// them, and the report says whether they came back; the exit status stays 1
// either way. Row 2 of WithWrongValuesInRow2 fails every time; a one-off
// fails in the pass only.
TEST(DiagnosticReportTest, RetestsSayWhetherWrongValuesCameBack) {
  const int held = platform::AllowedProcessors().front();
  const std::string on = std::to_string(held);
  report::ReportEnvironment always = WithWrongValuesInRow2(FakeMachine());
  Outcome o = Report(always, {"--diag", "--rows", "2", "--retest", "3"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("    retest: reproduced on processor " + on + " in 3 of 3 retests\n"),
            std::string::npos)
      << o.out;
  o = Report(always, {"--diag", "--rows", "2", "--retest", "3", "--json"});
  const Json row = Json::parse(o.out)["diagnostic"]["rows"][0];
  EXPECT_EQ(row["errors_found"], 204);  // the pass's alone
  ASSERT_EQ(row["retest"].size(), 1u);
  EXPECT_EQ(row["retest"][0]["processor"]["number"], held);
  EXPECT_EQ(row["retest"][0]["runs"], 3);
  EXPECT_EQ(row["retest"][0]["reproduced"], 3);
  o = Report(always, {"--diag", "--rows", "2", "--retest", "3", "--format", "prometheus"});
  const testing_support::Exposition e = testing_support::ParseExposition(o.out);
  EXPECT_EQ(e.problems, std::vector<std::string>{});
  // The Prometheus samples are found by the row's key and the processor's number together, so the
  // three figures below belong to the same pair. The wrong values stay at the 204 of the pass; the
  // three retests are counted in series of their own.
  const std::map<std::string, std::string> labels = {{"row", "cache_l1_read"}, {"processor", on}};
  ASSERT_EQ(e.Find("velistra_diagnostic_retests", labels).size(), 1u);
  EXPECT_EQ(e.Find("velistra_diagnostic_retests", labels)[0].value, 3);
  EXPECT_EQ(e.Find("velistra_diagnostic_retest_reproduced", labels)[0].value, 3);
  EXPECT_EQ(e.Find("velistra_diagnostic_wrong_values", labels)[0].value, 204);

  report::ReportEnvironment once = FakeMachine();
  int calls = 0;
  // Only the first call reports a wrong value, and that is the pass. The retests are calls 2 to 4
  // and find nothing, hence "0 of 3". The status remains 1, because a fault that does not come
  // back was still met.
  once.diagnostic.l1_read = [&calls](platform::Screen&, const diag::RunState&,
                                     const diag::CacheParameters&, diag::Findings& f) {
    if (++calls == 1)
      f.Wrong("reading", diag::Place::kByteOffset, 8, diag::Bits64(1), diag::Bits64(0));
  };
  o = Report(once, {"--diag", "--rows", "2", "--retest", "3"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("    retest: not reproduced on processor " + on + " (0 of 3)\n"),
            std::string::npos)
      << o.out;

  // A Ctrl-C at the retests' first pump: the row keeps its pass's result,
  // and the processor is named as not retested.
  calls = 0;
  bool armed = false;
  once.interrupt_requested = [&armed] { return armed; };
  // The hook is copied before it is replaced. The new one calls the copy; calling the member by
  // name would lead back to itself without end. Setting the flag after the wrong value was
  // recorded lets the pass's row finish, so the stop is first noticed in the retest, and resetting
  // calls above makes the first call fail again.
  const auto fail_once = once.diagnostic.l1_read;
  once.diagnostic.l1_read = [&](platform::Screen& s, const diag::RunState& r,
                                const diag::CacheParameters& c, diag::Findings& f) {
    fail_once(s, r, c, f);
    armed = true;
  };
  o = Report(once, {"--diag", "--rows", "2", "--retest", "3"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("  Cache L1 Data read: done: 1 error (errors found: 1)\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(
      o.out.find("    retest: not retested on processor " + on + " (the run was stopped first)\n"),
      std::string::npos)
      << o.out;
}

// Every run says its seed; --seed gives a run that seed.
TEST(DiagnosticReportTest, EachRunSaysItsSeedAndASeedIsTakenBack) {
  const report::ReportEnvironment env = FakeMachine();
  // The arguments every run shares are added behind those of the case. The seed is read as text:
  // 0x and 16 digits make 18 characters, with zeros kept in front, so 255 comes back as
  // 0x00000000000000ff. A string also avoids readers of JSON that would round a 64-bit number.
  const auto seed_of = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--diag", "--rows", "7", "--json"});
    return Json::parse(Report(env, args).out)["diagnostic"]["seed"].get<std::string>();
  };
  const std::string first = seed_of({});
  EXPECT_EQ(first.size(), 18u);
  EXPECT_NE(seed_of({}), first);
  EXPECT_EQ(seed_of({"--seed", first}), first);
  EXPECT_EQ(seed_of({"--seed", "255"}), "0x00000000000000ff");
}

TEST(DiagnosticReportTest, RowsAfterTheStopAreNotRunAndSaySo) {
  report::ReportEnvironment env = FakeMachine();
  int asked = 0;
  // The pass's first pump, then row 7's: the Ctrl-C comes inside row 7.
  env.interrupt_requested = [&] { return ++asked == 2; };
  bool fpu_ran = false;
  env.diagnostic.alu_burn = [](platform::Screen& s, const diag::RunState&,
                               const diag::CacheParameters&) {
    s.Pump();
    return std::int64_t{0};
  };
  env.diagnostic.fpu_burn = [&](platform::Screen&, const diag::RunState&,
                                const diag::CacheParameters&) {
    fpu_ran = true;
    return std::int64_t{0};
  };
  const Outcome json = Report(env, {"--diag", "--rows", "7,8", "--json"});
  EXPECT_FALSE(fpu_ran);
  const Json rows = Json::parse(json.out)["diagnostic"]["rows"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["text"], "stopped: Ok");
  EXPECT_TRUE(rows[0].contains("load"));
  // A row cut short and a row not begun have the same text, "stopped: Ok". In the JSON the missing
  // load tells them apart, and in the lines it is "not tested in this run".
  EXPECT_EQ(rows[1]["text"], "stopped: Ok");
  EXPECT_FALSE(rows[1].contains("load"));
  // The counter has to start again for the second run; otherwise it would already be past 2, the
  // comparison would not come true, and row 8 would run.
  asked = 0;
  const Outcome text = Report(env, {"--diag", "--rows", "7,8"});
  const std::size_t fpu = text.out.find("[FPU]");
  // The position after the line end of the FPU row must be exactly where the note begins, so the
  // note stands directly under it. The check after it compares the first and the last occurrence,
  // which are equal only if there is one.
  ASSERT_NE(fpu, std::string::npos);
  // Under the FPU row, and only there.
  EXPECT_EQ(text.out.find("    not tested in this run\n"), text.out.find('\n', fpu) + 1);
  EXPECT_EQ(text.out.find("not tested"), text.out.rfind("not tested"));
}

// ---- errors ------------------------------------------------------------------------

TEST(ReportTest, AnErrorEndsTheRunWithTheErrorBoxText) {
  struct Case {
    const char* name;
    std::function<void(report::ReportEnvironment&)> spoil;
    std::vector<std::string> args;
    const char* message;
    const char* shown;  // printed although the run failed
  };
  // Each case fails in another part: the benchmark, the memory page and the diagnostic. The lines
  // finished before the error are still printed, e.g. Ferma formula: 0 after a kernel of 0 ms.
  // Where --diag follows the failing part, it must not run; in the last case the fault is in a RAM
  // row, and the FPU row after it must not run.
  const Case cases[] = {
      {"a 0 ms kernel",
       [](report::ReportEnvironment& e) { e.benchmark.alu[2].kernel = [] { return 0; }; },
       {"--bench", "--diag"},
       "Division by zero.",
       "  Factorial formula: 22000\n  Ferma formula: 0\n"},
      {"no physical memory",
       [](report::ReportEnvironment& e) {
         e.memory_status = [] {
           platform::MemoryStatus none;
           none.source = "/proc/meminfo";
           return none;
         };
       },
       {"--memory", "--diag"},
       // The window's text, and what it came from.
       "Invalid floating point operation. (/proc/meminfo: MemTotal is 0 kB)",
       "  Physical mem. in use: 0 Kbyte\n  Core realtime clock: N/D\n"},
      {"out of memory in a test",
       [](report::ReportEnvironment& e) {
         e.diagnostic.ram_write = [](platform::Screen&, const diag::RunState&,
                                     const diag::CacheParameters&) -> std::int64_t {
           throw std::bad_alloc();
         };
       },
       {"--diag"},
       "Out of memory.",
       "  RAM Controler write:  (errors found: 0)\n"},
  };
  for (const Case& c : cases) {
    report::ReportEnvironment env = FakeMachine();
    c.spoil(env);
    bool diagnostic_ran = false;
    env.diagnostic.fpu_burn = [&](platform::Screen&, const diag::RunState&,
                                  const diag::CacheParameters&) {
      diagnostic_ran = true;
      return std::int64_t{0};
    };
    const Outcome o = Report(env, c.args);
    EXPECT_EQ(o.status, 3) << c.name;
    EXPECT_EQ(o.err, std::string(c.message) + "\n") << c.name;
    EXPECT_NE(o.out.find(c.shown), std::string::npos) << c.name << "\n" << o.out;
    EXPECT_FALSE(diagnostic_ran) << c.name;

    // The same fault is run again as JSON. The document must still be whole enough to parse, carry
    // the message as its error member and give the same status 3.
    auto json_args = c.args;
    json_args.push_back("--json");
    const Outcome j = Report(env, json_args);
    EXPECT_EQ(j.status, 3) << c.name;
    EXPECT_EQ(Json::parse(j.out)["error"], c.message) << c.name;
  }
}

// A standard output with room for so many bytes and no more: a disk that
// fills up, or with no room at all, /dev/full and a closed descriptor.
class FullOutput : public std::streambuf {
 public:
  // No buffer is set for the stream, so each character or string written arrives at one of the two
  // functions below. Both keep the rule that taken holds at most room_ bytes.
  explicit FullOutput(std::size_t room) : room_(room) {}
  std::string taken;

 protected:
  // An end-of-file argument means there is no character to store, and any other return than
  // end-of-file is success. When the room is used up, returning end-of-file makes the std::ostream
  // above it go into its bad state, which is how the loss can be noticed.
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (taken.size() >= room_) return traits_type::eof();
    taken.push_back(static_cast<char>(c));
    return c;
  }
  // As much as fits is taken and the true count is returned. With room 100 and 30 bytes taken, a
  // write of 90 stores 70 and returns 70; a count below the one asked for sets the stream's bad
  // state. The subtraction cannot wrap, since taken does not grow past room_.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto fits = std::min(n, static_cast<std::streamsize>(room_ - taken.size()));
    taken.append(s, static_cast<std::size_t>(fits));
    return fits;
  }

 private:
  std::size_t room_;
};

TEST(ReportOutputTest, AReportThatCannotBeWrittenWhollyIsAnError) {
  struct Case {
    std::vector<std::string> args;
    std::size_t room;
    int status;
    std::string err;
  };
  const std::string lost = "velistra-report: the report could not be written to standard output\n";
  // The row is the arguments, the room in bytes, the status and the exact text on standard error.
  // Where an error of the run and lost output meet, both lines are expected, the run's first, but
  // the status is 4. The last two rows have a megabyte of room and show that the stream itself
  // changes nothing.
  const Case cases[] = {
      {{}, 0, 4, lost},
      {{"--json"}, 0, 4, lost},
      {{}, 100, 4, lost},  // a short write: the header went out, the rest did not
      {{"--json", "--memory"}, 300, 4, lost},
      // Lost output outranks the diagnostic's wrong values and a run's error.
      {{"--diag", "--rows", "2,7", "--passes", "2"}, 500, 4, lost},
      {{"--memory"}, 0, 4, "Invalid floating point operation. (MemTotal is 0 kB)\n" + lost},
      // --help and --version answer with a report of their own.
      {{"--help"}, 0, 4, lost},
      {{"--version"}, 10, 4, lost},
      // Room for all of it: as usual.
      {{}, 1 << 20, 0, ""},
      {{"--diag", "--rows", "2,7", "--passes", "2"}, 1 << 20, 1, ""},
  };
  for (const Case& c : cases) {
    report::ReportEnvironment env = WithWrongValuesInRow2(FakeMachine());
    // The expected text decides the environment: only the case whose message names MemTotal gets a
    // machine without memory figures. A new case that mentions it would get one too.
    if (c.err.find("MemTotal") != std::string::npos)
      env.memory_status = [] { return platform::MemoryStatus{}; };
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "velistra-report");
    std::vector<const char*> argv;
    // The pointers refer to the strings in args, so the program's name has to be inserted before
    // this loop. Changing the vector or its strings afterwards could leave them dangling.
    // RunReport is called directly because the test needs a stream of its own for standard output.
    for (const auto& a : args) argv.push_back(a.c_str());
    FullOutput full(c.room);
    std::ostream out(&full);
    std::ostringstream err;
    const int status = report::RunReport(static_cast<int>(argv.size()), argv.data(), env, out, err);
    EXPECT_EQ(status, c.status) << c.room << " " << c.args.size();
    EXPECT_EQ(err.str(), c.err) << c.room << " " << c.args.size();
    EXPECT_LE(full.taken.size(), c.room);
    if (c.status != 4) {
      EXPECT_NE(full.taken.find("Velistra Multi Core 2.0.0 report"), std::string::npos);
    }
  }
}

// ---- signals -----------------------------------------------------------------------

// The program's own signal handling, each case in a child process of its
// own (the handlers stay installed for the rest of a process).
class SignalsTest : public testing::Test {
 protected:
  // In this style GoogleTest starts the test program again for each death test and runs it up to
  // the statement, instead of going on in a plain fork. That suits tests whose program uses
  // threads, and it gives each case a process with signal handlers not yet installed.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // The real handlers wired as main() wires them.
  static report::ReportEnvironment Wired(report::ReportEnvironment env) {
    // The handlers go in first, then the hooks: one switches catching on and off around the
    // diagnostic, one is asked at each pump whether a signal came, and one is told which part
    // begins, so that the closing line can say "during the diagnostic".
    report::HandleSignals(false);
    env.catch_interrupts = report::CatchStopSignals;
    env.interrupt_requested = report::StopSignalArrived;
    env.entering = report::SignalPart;
    return env;
  }

  // A diagnostic of row 7 for up to 100 passes, whose test raises `signal`
  // in the passes listed; prints what the report says.
  static void RaiseDuringTheDiagnostic(int signal, std::vector<int> in_passes) {
    report::ReportEnvironment env = Wired(FakeMachine());
    int pass = 0;
    env.diagnostic.alu_burn = [&](platform::Screen& s, const diag::RunState&,
                                  const diag::CacheParameters&) {
      ++pass;
      // The list is walked whole in every pass, so a number given twice raises the signal twice in
      // that pass, before the pump. {2} is one signal, which the pump turns into an orderly stop;
      // {2, 2} brings the second while the first is still pending, and that one ends the process.
      for (const int p : in_passes)
        if (p == pass) std::raise(signal);
      s.Pump();
      return std::int64_t{0};
    };
    const Outcome o = Report(env, {"--diag", "--rows", "7", "--passes", "100", "--json"});
    const Json d = Json::parse(o.out)["diagnostic"];
    // EXPECT_EXIT matches its pattern against standard error only, so the result is printed there
    // in one line. The exit that follows ends the child with status 0 whatever the report's status
    // was; that one is part of the text.
    std::fprintf(stderr, "status %d, passes %d, stopped %s, status line %s", o.status,
                 d["passes"].get<int>(), d["stopped"].get<bool>() ? "true" : "false",
                 d["status"].get<std::string>().c_str());
    std::exit(0);
  }
};

TEST_F(SignalsTest, DuringTheDiagnosticEachStopsItAndTheResultIsPrinted) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(RaiseDuringTheDiagnostic(signal, {2}), testing::ExitedWithCode(0),
                "^status 0, passes 2, stopped true, status line Test\"s stoped by user$")
        << signal;
  }
}

TEST_F(SignalsTest, ASecondOneOrOneElsewhereEndsTheProgramWithOneLine) {
  // The first SIGTERM only asks for a stop. The second must end the process by the signal itself,
  // not by an exit status, so that a calling shell sees how it died. The pattern allows exactly
  // one line, which means no report is printed.
  EXPECT_EXIT(RaiseDuringTheDiagnostic(SIGTERM, {2, 2}), testing::KilledBySignal(SIGTERM),
              "^velistra-report: stopped by SIGTERM during the diagnostic\n$");
  EXPECT_EXIT(
      {
        report::ReportEnvironment env = Wired(FakeMachine());
        env.benchmark.fpu[3].kernel = [] {
          std::raise(SIGHUP);
          return 1000;
        };
        Report(env, {"--bench"});
      },
      testing::KilledBySignal(SIGHUP),
      "^velistra-report: stopped by SIGHUP during the benchmark\n$");
  // Start-up, like the benchmark above, does not catch signals for an orderly stop, so a single
  // one already ends the program. Raising it inside a hook fixes the part that is running at that
  // moment.
  EXPECT_EXIT(
      {
        report::ReportEnvironment env = Wired(FakeMachine());
        env.startup.processor_count = [] {
          std::raise(SIGINT);
          return std::uint8_t{2};
        };
        Report(env, {});
      },
      testing::KilledBySignal(SIGINT), "^velistra-report: stopped by SIGINT during start-up\n$");
}

TEST_F(SignalsTest, OneIgnoredAtTheStartStaysIgnored) {
  // The signal is raised twice, once while stop signals are caught and once after. If the handlers
  // had taken over SIGHUP, the first would be seen as a stop and the second would end the child
  // before it could print. sigaction with a null second argument only reads the present setting.
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        report::HandleSignals(false);
        report::CatchStopSignals(true);
        std::raise(SIGHUP);
        const bool stop = report::StopSignalArrived();
        report::CatchStopSignals(false);
        std::raise(SIGHUP);
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        std::fprintf(stderr, "stop %d, ignored %d", stop, now.sa_handler == SIG_IGN);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^stop 0, ignored 1$");
}

TEST(ReportTest, FiguresThatDoNotAddUpShowNoneInUseAndSaySo) {
  report::ReportEnvironment env = FakeMachine();
  // More memory is available than there is in total. Subtracting the unsigned figures would wrap
  // to nearly 2^64 bytes in use, so the report shows 0 and a load of 0%, and explains it in the
  // details. The run still ends with status 0.
  env.memory_status = [] {
    platform::MemoryStatus m;
    m.total_phys = 8ull << 30;
    m.avail_phys = 9ull << 30;
    m.total_virtual = platform::kUserAddressSpace;
    m.avail_virtual = platform::kUserAddressSpace;
    m.source = "/proc/meminfo";
    return m;
  };
  const Outcome o = Report(env, {"--memory"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find(R"(
  Physical mem. in use: 0 Kbyte
  Core realtime clock: 2446.164 Mhz
  Physical memory load: 0%

Ram Info details
  Physical mem. in use: The system reported inconsistent figures (/proc/meminfo: MemAvailable above MemTotal). The part in use is shown as 0.
)"),
            std::string::npos)
      << o.out;
}

TEST(ReportTest, ControlCharactersNeverReachTheTerminal) {
  report::ReportEnvironment env = FakeMachine();
  // The name holds an escape sequence, a bell and the two bytes c2 9b, the UTF-8 form of the
  // control character U+009B. Each control becomes one question mark in the lines, the two-byte
  // one included; the printable rest of the sequence, [2J, stays.
  env.startup.processor_key = [] {
    return std::optional<platform::ProcessorKey>(
        platform::ProcessorKey{"Evil\x1b[2J\aCPU\xc2\x9b", "Vendor", "x86"});
  };
  env.progress_to_terminal = [] { return true; };
  const Outcome text = Report(env, {});
  EXPECT_NE(text.out.find("  CPU Name: Evil?[2J?CPU? [2446.164 Mhz]\n"), std::string::npos);
  // On standard error, the progress line's own "erase the line" only.
  std::string err = text.err;
  // The progress line legitimately uses a carriage return and the sequence that erases the line,
  // four bytes together. These are removed first, so whatever escape, bell or carriage return is
  // left must have come from the processor's name.
  for (std::size_t at; (at = err.find("\r\x1b[K")) != std::string::npos;) err.erase(at, 4);
  EXPECT_EQ(err.find_first_of("\x1b\a\r"), std::string::npos) << err;
  EXPECT_NE(err.find("CPU Name: Evil?[2J?CPU? [2446.164 Mhz]"), std::string::npos);
  // JSON escapes them and keeps the text as it is.
  const Outcome json = Report(env, {"--json"});
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(Json::parse(json.out)["processor"]["name"], "Evil\x1b[2J\aCPU\xc2\x9b");
}

TEST(ReportTest, ProgressGoesToATerminalOnly) {
  report::ReportEnvironment env = FakeMachine();
  env.progress_to_terminal = [] { return true; };
  const Outcome o = Report(env, {});
  EXPECT_EQ(o.out, kCpuInfoText);
  // The splash's dots one by one, each rewriting the line, and the line
  // taken away at the end.
  EXPECT_NE(o.err.find("\r\x1b[Kpreparing [.]"), std::string::npos);
  EXPECT_NE(o.err.find("\r\x1b[Kpreparing [...............]"), std::string::npos);
  EXPECT_NE(o.err.find("\r\x1b[KCore Number: Dual Core"), std::string::npos);
  // The last four bytes must be the erase sequence itself. Nothing of the progress then stays on
  // the terminal when the report is printed or the prompt comes back.
  EXPECT_EQ(o.err.substr(o.err.size() - 4), "\r\x1b[K");
}

// ---- the window's captions ---------------------------------------------------------

// A widget of the window's form: its position in its parent and its text.
struct FormWidget {
  int x = 0, y = 0;
  std::string text;
};

// The text between `open` and the next `close` at or after `from` in
// `text`, or nothing when `open` is not found before `limit`.
std::optional<std::string> Between(const std::string& text, const std::string& open,
                                   const std::string& close, std::size_t from, std::size_t limit) {
  // The limit applies to where the opening text starts, not to where the closing one is found. If
  // the closing text is missing, the length computed from npos is larger than what remains, and
  // substr returns everything up to the end.
  const std::size_t at = text.find(open, from);
  if (at == std::string::npos || at >= limit) return std::nullopt;
  const std::size_t begin = at + open.size();
  return text.substr(begin, text.find(close, begin) - begin);
}

std::string Unescaped(std::string text) {
  // &amp; has to come last. A text written as &amp;lt; stands for the four characters &lt;, and
  // turning &amp; first would make it < in the next round. Each replacement shortens the text, so
  // the inner loop ends.
  for (const auto& [entity, ch] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                   {"&apos;", "'"},
                                   {"&lt;", "<"},
                                   {"&gt;", ">"},
                                   {"&amp;", "&"}})
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, entity.size(), ch);
  return text;
}

// The form's widgets by objectName, with the few properties the check
// needs, each read from the widget's own part of the file (up to its first
// child widget).
std::map<std::string, FormWidget> ReadForm(const std::string& path) {
  std::ifstream file(path);
  const std::string ui{std::istreambuf_iterator<char>(file), {}};
  std::map<std::string, FormWidget> widgets;
  const std::string opening = "<widget class=\"";
  for (std::size_t at = ui.find(opening); at != std::string::npos; at = ui.find(opening, at + 1)) {
    const std::optional<std::string> name = Between(ui, "name=\"", "\"", at, ui.find('>', at));
    if (!name) continue;
    // A widget's own part ends at its first child or at its closing tag, whichever comes first.
    // Without this bound a container lacking a text would take that of a child. A search that
    // finds nothing gives npos, the largest value, so std::min then picks the other one.
    const std::size_t own_end = std::min(ui.find("<widget", at + 1), ui.find("</widget>", at));
    FormWidget w;
    if (const auto x = Between(ui, "<x>", "</x>", at, own_end)) w.x = std::stoi(*x);
    if (const auto y = Between(ui, "<y>", "</y>", at, own_end)) w.y = std::stoi(*y);
    // Labels keep their wording in the text property and group boxes in title, so either is stored
    // in the same field. The value is looked for in two steps, first the property, then the string
    // element inside it, so that a string of another property is not taken.
    for (const char* property : {"<property name=\"text\">", "<property name=\"title\">"})
      if (const auto p = Between(ui, property, "</property>", at, own_end))
        if (const auto text = Between(*p, "<string>", "</string>", 0, p->size()))
          w.text = Unescaped(*text);
    widgets[*name] = w;
  }
  return widgets;
}

std::string TrimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(WindowCaptionsTest, EverySlotsCaptionStandsBesideItInTheForm) {
  const auto form = ReadForm(VELISTRA_MAIN_FORM);
  // A form that cannot be opened gives an empty map. Stopping here reports that once, in place of
  // an exception from the first lookup below.
  ASSERT_GT(form.size(), 100u);
  std::vector<report::Slot> slots(report::kCpuInfoPage.begin(), report::kCpuInfoPage.end());
  slots.insert(slots.end(), report::kRamInfoPage.begin(), report::kRamInfoPage.end());
  for (const report::Group& g : report::kBenchmarkGroups) {
    slots.insert(slots.end(), g.rows.begin(), g.rows.end());
    EXPECT_EQ(form.at(std::string(platform::ControlName(g.group_box))).text, g.name);
  }
  slots.insert(slots.end(), report::kSystemResults.begin(), report::kSystemResults.end());
  slots.insert(slots.end(), report::kDiagnosticRows.begin(), report::kDiagnosticRows.end());

  for (const report::Slot& slot : slots) {
    const std::string name(platform::ControlName(slot.control));
    EXPECT_TRUE(form.count(name)) << name;
    if (!form.count(name)) continue;
    const FormWidget& w = form.at(name);
    EXPECT_EQ(w.text, slot.initial) << name;
    if (slot.caption_labels.empty()) continue;
    // caption_labels holds the names of one or more labels, separated by blanks, because a caption
    // may be spread over several labels in the window. Their texts, without blanks at the end, are
    // joined with single blanks and must give the report's caption.
    std::istringstream labels{std::string(slot.caption_labels)};
    std::string caption;
    for (std::string label; labels >> label;) {
      EXPECT_TRUE(form.count(label)) << label;
      if (!form.count(label)) continue;
      const FormWidget& l = form.at(label);
      // On the slot's row (within a few pixels), to its left.
      EXPECT_LE(std::abs(l.y - w.y), 8) << label << " beside " << name;
      EXPECT_LT(l.x, w.x) << label << " beside " << name;
      caption += (caption.empty() ? "" : " ") + TrimmedRight(l.text);
    }
    EXPECT_EQ(caption, slot.caption) << name;
  }
}

TEST(WindowCaptionsTest, TheDiagnosticRowsStandTopToBottomWithTheirBoxes) {
  // A pass visits the rows in the table's order: the page's, top to bottom.
  // Each row's check box stands on its slot's row, to its right.
  const auto form = ReadForm(VELISTRA_MAIN_FORM);
  // Starting at -1 lets a first row at height 0 pass. Each further slot must lie strictly below
  // the one before, so two rows at the same height fail as well as two in the wrong order.
  int above = -1;
  for (const diag::RowDescription& row : diag::kRowTable) {
    const std::string slot(platform::ControlName(row.slot));
    const std::string box(platform::ControlName(row.check_box));
    ASSERT_TRUE(form.count(slot)) << slot;
    ASSERT_TRUE(form.count(box)) << box;
    EXPECT_GT(form.at(slot).y, above) << slot;
    above = form.at(slot).y;
    EXPECT_LE(std::abs(form.at(box).y - form.at(slot).y), 4) << box << " beside " << slot;
    EXPECT_GT(form.at(box).x, form.at(slot).x) << box << " beside " << slot;
  }
}

TEST(ReportExplainTest, EachRowsLineFollowsTheStatusLine) {
  const Outcome o = Report(FakeMachine(), {"--bench", "--explain"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::size_t section = o.out.find("\nWhat the marks stand for\n");
  ASSERT_NE(section, std::string::npos) << o.out;
  EXPECT_LT(o.out.find("  Your system scores: "), section);
  // The lines the slots' hints hold: every kernel took 1000 ms, and each
  // multi-thread test ran on the fake's two processors.
  for (std::size_t g = 0; g < report::kBenchmarkGroups.size(); ++g) {
    const report::Group& group = report::kBenchmarkGroups[g];
    const bench::GroupRows& rows = g == 0   ? FakeMachine().benchmark.alu
                                   : g == 1 ? FakeMachine().benchmark.fpu
                                            : FakeMachine().benchmark.mt;
    ASSERT_EQ(rows.size(), group.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The expected line is built with the function the report uses, from the row's constant: at
      // 1000 ms the mark is constant / 1000, and for the multi-thread group twice that. This
      // checks that each row passes on its own constant, times and mark; the wording is pinned by
      // the literal line after the loops.
      const std::int32_t constant = rows[i].constant;
      const int timed = bench::GroupRow(g, i);
      const std::string line =
          g < 2 ? bench::ExplainMark(timed, constant, {1000}, 2, constant / 1000)
                : bench::ExplainMark(timed, constant, {1000, 1000}, 2, 2 * (constant / 1000));
      EXPECT_NE(o.out.find("\n  " + std::string(group.name) + " " +
                               std::string(group.rows[i].caption) + ": " + line + "\n",
                           section),
                std::string::npos)
          << line << "\n"
          << o.out;
    }
  }
  // The figures can be followed by hand: 31 multiplications in each of 18 000 001 rounds make 558
  // 000 031, and 22000000 / 1000 ms = 22000.
  EXPECT_NE(o.out.find("  ALU Speed Factorial formula: 558 000 031 multiplications of 64-bit "
                       "integers (31! modulo 2^64, 18 000 001 times) in 1000 ms; mark = "
                       "22000000 / ms = 22000\n"),
            std::string::npos);

  // Only when asked for; in JSON as each row's explanation.
  EXPECT_EQ(Report(FakeMachine(), {"--bench"}).out.find("What the marks stand for"),
            std::string::npos);
  const Json doc = Json::parse(Report(FakeMachine(), {"--bench", "--explain", "--json"}).out);
  EXPECT_EQ(doc["benchmark"]["multi_thread"]["rows"][1]["explanation"],
            bench::ExplainMark(bench::RowOfKey(bench::Group::kMultiThread, "factorial_formula"),
                               22000000, {1000, 1000}, 2, 44000));
  EXPECT_EQ(doc["benchmark"]["alu"]["rows"][0]["explanation"],
            bench::ExplainMark(bench::RowOfKey(bench::Group::kAlu, "fibonachi_digits"), 19000000,
                               {1000}, 2, 19000));
}

// On a machine of two kinds of core each single-thread row's line and its
// JSON row say where it was held; the multi-thread rows ran on many.
TEST(ReportExplainTest, EachSingleThreadRowSaysWhereItWasHeld) {
  report::ReportEnvironment env = FakeMachine();
  bench::Placement& placement = env.benchmark.placement;
  // Processors 0 and 1 are made performance cores and 2 and 3 efficiency cores. row_processor
  // takes the last of those offered, and the rows are expected on processor 1, not 3: only the
  // performance cores may be offered to it. hold just calls the work without moving the thread, so
  // the test needs no machine with these processors.
  placement.allowed = [] { return std::vector<int>{0, 1, 2, 3}; };
  placement.topology = [](const std::vector<int>& allowed) {
    platform::Topology t;
    for (const int n : allowed) {
      platform::LogicalProcessor p;
      p.number = n;
      p.core_type = n < 2 ? platform::CoreType::kPerformance : platform::CoreType::kEfficiency;
      t.processors.push_back(p);
    }
    return t;
  };
  placement.row_processor = [](const std::vector<int>& among) { return among.back(); };
  placement.hold = [](int processor, const std::function<void(int)>& work) { work(processor); };

  const Outcome o = Report(env, {"--bench", "--explain"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("  ALU Speed Factorial formula: 558 000 031 multiplications of 64-bit "
                       "integers (31! modulo 2^64, 18 000 001 times) in 1000 ms; mark = "
                       "22000000 / ms = 22000; held on processor 1 (performance core)\n"),
            std::string::npos)
      << o.out;
  const Json doc = Json::parse(Report(env, {"--bench", "--explain", "--json"}).out);
  for (const bench::GroupDescription& g : bench::kGroupTable) {
    // The multi-thread rows spread over several processors, so they have no single place: -1 and
    // null in the JSON, and no ending on the explanation. Comparing ends_with against this flag
    // checks both the presence and the absence of that ending.
    const bool single = g.group != bench::Group::kMultiThread;
    for (const Json& row : doc["benchmark"][std::string(g.key)]["rows"]) {
      EXPECT_EQ(row["processor"], single ? 1 : -1) << row;
      EXPECT_EQ(row["core_type"], single ? Json("performance") : Json(nullptr)) << row;
      EXPECT_EQ(row["explanation"].get<std::string>().ends_with(
                    "; held on processor 1 (performance core)"),
                single)
          << row;
    }
  }
}

TEST(ReportFormatTest, UsageErrorsOfTheNewOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // --json and --format exclude each other in either order, even when both ask for JSON. The last
  // two cases pair options that are valid alone but have no form in Prometheus text, and their
  // messages say why.
  const Case cases[] = {
      {{"--explain"}, "--explain requires --bench"},
      {{"--json", "--format", "prometheus"}, "--json excludes --format"},
      {{"--format", "json", "--json"}, "--json excludes --format"},
      {{"--format", "xml"}, "--format: xml not in {text,json,prometheus}"},
      {{"--bench", "--explain", "--format", "prometheus"},
       "--explain writes text lines: it cannot be combined with --format prometheus"},
      {{"--compare", "a.json", "--format", "prometheus"},
       "--compare writes text or JSON: it cannot be combined with --format prometheus"},
  };
  for (const Case& c : cases) {
    report::ReportEnvironment env = FakeMachine();
    int probes = 0;
    env.startup.processor_count = [&] {
      ++probes;
      return std::uint8_t{2};
    };
    const Outcome o = Report(env, c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, std::string("velistra-report: ") + c.message +
                         "\nRun 'velistra-report --help' for more information.\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(probes, 0) << c.message;
  }
  // --format json is --json; --format text the lines.
  EXPECT_EQ(Report(FakeMachine(), {"--format", "json", "--memory"}).out,
            Report(FakeMachine(), {"--json", "--memory"}).out);
  EXPECT_EQ(Report(FakeMachine(), {"--format", "text"}).out, Report(FakeMachine(), {}).out);
}

TEST(ReportFormatTest, PrometheusHoldsEveryPartThatRanWithTheJsonsFigures) {
  const std::vector<std::string> parts = {"--memory", "--bench", "--diag", "--rows", "2,7"};
  // The shared parts come first and the format last. One format is a word and its value, the other
  // a single word, for which the second pointer is null and is left out.
  auto with = [&](const char* a, const char* b) {
    std::vector<std::string> args = parts;
    args.push_back(a);
    if (b) args.push_back(b);
    return args;
  };
  report::ReportEnvironment env = WithWrongValuesInRow2(FakeMachine());
  const Outcome o = Report(env, with("--format", "prometheus"));
  EXPECT_EQ(o.status, 1);  // the diagnostic's wrong values, as in any format
  const testing_support::Exposition e = testing_support::ParseExposition(o.out);
  EXPECT_EQ(e.problems, std::vector<std::string>{}) << o.out;
  const Json doc = Json::parse(Report(env, with("--json", nullptr)).out);

  const auto one = [&](const std::string& name,
                       const std::map<std::string, std::string>& labels = {}) {
    // The lookup must give exactly one sample, so a duplicate series fails like a missing one.
    // When nothing is found the helper returns -1, which no figure here equals, and the comparison
    // fails as well without reading from an empty list.
    const auto found = e.Find(name, labels);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? -1.0 : found.front().value;
  };
  // CPU Info and Ram Info: the JSON's values, in the same base units.
  const Json& cpu = doc["processor"];
  EXPECT_DOUBLE_EQ(one("velistra_cpu_core_speed_hertz"), 2446164000);
  EXPECT_DOUBLE_EQ(cpu["clock_hz"].get<double>(), 2446.164e6);
  EXPECT_EQ(one("velistra_cpu_cache_bytes", {{"level", "L1"}}), 32768);
  EXPECT_EQ(cpu["l1_bytes"], 32768);
  EXPECT_EQ(one("velistra_cpu_cache_bytes", {{"level", "L2"}}), 1048576);
  EXPECT_EQ(cpu["l2_bytes"], 1048576);
  EXPECT_EQ(cpu["l2_source"], "confirmed");
  const std::pair<const char*, const char*> speeds[] = {
      {"L1 Speed", "l1_read_bytes_per_second"},
      {"L2 Speed", "l2_read_bytes_per_second"},
      {"Mem read", "memory_read_bytes_per_second"},
      {"Mem write", "memory_write_bytes_per_second"}};
  for (const auto& [slot, key] : speeds)
    EXPECT_EQ(one("velistra_cpu_transfer_speed_bytes_per_second", {{"slot", slot}}),
              cpu[key].get<double>())
        << slot;
  EXPECT_EQ(cpu["memory_write_bytes_per_second"], 5000LL * 1048576);
  const auto info = e.Find("velistra_cpu_info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].labels.at("name"), "Test CPU 3000");  // no clock in it: one series per machine
  EXPECT_EQ(info[0].labels.at("logical_processors"), "2");
  EXPECT_EQ(info[0].labels.at("features"), "MMX, SSE2, AVX");
  EXPECT_EQ(one("velistra_ram_bytes", {{"figure", "Physical memory"}}), 8.0 * (1ull << 30));
  EXPECT_EQ(doc["memory"]["physical_total_bytes"], 8ull << 30);
  EXPECT_EQ(one("velistra_ram_physical_load_percent"),
            doc["memory"]["physical_load_percent"].get<double>());

  // Every row's mark and ms, the scores and the total; rows are labelled by
  // their keys, their captions given once beside them.
  const Json& b = doc["benchmark"];
  const char* const groups[] = {"alu", "fpu", "multi_thread"};
  for (const char* group : groups) {
    for (const Json& row : b[group]["rows"]) {
      // A row's samples are tied to its JSON row by group and key. The caption appears only in the
      // info series, whose value is 1, so rewording a caption does not break the history of the
      // marks. 1000 ms must be 1.0 s, with one sample per worker: two for the multi-thread rows,
      // one for the others.
      const std::map<std::string, std::string> labels = {{"group", group}, {"row", row["key"]}};
      EXPECT_EQ(one("velistra_benchmark_row_info",
                    {{"group", group}, {"row", row["key"]}, {"caption", row["caption"]}}),
                1);
      EXPECT_EQ(one("velistra_benchmark_mark", labels), row["mark"].get<double>());
      EXPECT_EQ(one("velistra_benchmark_disturbed", labels), row["disturbed"] ? 1 : 0);
      const auto seconds = e.Find("velistra_benchmark_kernel_seconds", labels);
      EXPECT_EQ(seconds.size(), std::string(group) == "multi_thread" ? 2u : 1u) << row["caption"];
      for (const auto& s : seconds) EXPECT_EQ(s.value, 1.0);
    }
  }
  for (const auto& [group, key] : {std::pair{"alu", "alu_score"}, std::pair{"fpu", "fpu_score"},
                                   std::pair{"multi_thread", "mt_score"}})
    EXPECT_EQ(one("velistra_benchmark_score", {{"group", group}}), b[key].get<double>());
  const std::size_t every_row = bench::kTimedRows;
  EXPECT_EQ(e.Find("velistra_benchmark_mark").size(), every_row);
  EXPECT_EQ(e.Find("velistra_benchmark_row_info").size(), every_row);
  EXPECT_EQ(one("velistra_benchmark_total_score"), b["total_score"].get<double>());
  EXPECT_EQ(one("velistra_benchmark_workers"), 2);

  // Each machine keeps one series per figure: two runs that measured other
  // figures (another clock, other kernel times) give the same series.
  report::ReportEnvironment other = WithWrongValuesInRow2(FakeMachine());
  // The second machine differs in what it measures, a clock of 3000.5 Mhz and ALU kernels of 1234
  // ms, but not in what it is. If a measured figure had got into a label, the two sets of series
  // would differ.
  other.startup.measure_clock = [] { return sysinfo::ClockReading{"3000.5", 3000.5e6}; };
  for (bench::Row& row : other.benchmark.alu) row.kernel = [] { return 1234; };
  // (Not the seed, which is each run's own, nor the processors the fakes'
  // wrong values happened to be met on: these rows are held nowhere.)
  const auto series = [](const std::string& text) {
    std::set<std::string> keys;
    for (const auto& s : testing_support::ParseExposition(text).samples) {
      if (s.name == "velistra_diagnostic_seed_info" || s.name == "velistra_diagnostic_wrong_values")
        continue;
      // The key is the name with its labels and leaves out the value, since the values are meant
      // to differ here. A set also makes the order of the samples irrelevant.
      std::string key = s.name;
      for (const auto& [k, v] : s.labels) key += " " + k + "=" + v;
      keys.insert(key);
    }
    return keys;
  };
  EXPECT_EQ(series(Report(other, with("--format", "prometheus")).out), series(o.out));

  // The diagnostic's rows that ran, with their wrong values.
  for (const Json& row : doc["diagnostic"]["rows"]) {
    EXPECT_EQ(one("velistra_diagnostic_errors_found", {{"row", row["key"]}}),
              row["errors_found"].get<double>());
    EXPECT_EQ(
        one("velistra_diagnostic_row_info", {{"row", row["key"]},
                                             {"number", std::to_string(row["row"].get<int>())},
                                             {"caption", row["caption"]}}),
        1);
  }
  EXPECT_EQ(e.Find("velistra_diagnostic_errors_found").size(), 2u);
  EXPECT_EQ(e.Find("velistra_diagnostic_errors_found", {{"row", "alu_ferma_formula"}}).size(), 1u);
  EXPECT_EQ(e.Find("velistra_diagnostic_row_info").size(), 2u);
  EXPECT_GT(one("velistra_diagnostic_errors_found_all_rows"), 0);
  EXPECT_EQ(one("velistra_report_error"), 0);
  EXPECT_EQ(one("velistra_report_timestamp_seconds"), 1772368496);

  // Parts that did not run give no samples.
  const Outcome cpu_only = Report(FakeMachine(), {"--format", "prometheus"});
  // A part that did not run must leave no sample at all. A zero would be taken by a reader of the
  // metrics as a measured value, such as a mark of 0 or no memory.
  const testing_support::Exposition c = testing_support::ParseExposition(cpu_only.out);
  EXPECT_EQ(c.problems, std::vector<std::string>{});
  EXPECT_EQ(c.Find("velistra_benchmark_mark").size(), 0u);
  EXPECT_EQ(c.Find("velistra_ram_bytes").size(), 0u);
  EXPECT_EQ(c.Find("velistra_diagnostic_passes").size(), 0u);
  EXPECT_EQ(c.Find("velistra_cpu_core_speed_hertz").size(), 1u);
}

TEST(ReportFormatTest, PrometheusLabelValuesAreEscaped) {
  // Texts from the system's records may hold quotes, backslashes, line
  // breaks and controls; each label value must read back as the text (with
  // controls replaced, as everywhere in the report).
  report::ReportData data;
  // The record is filled by hand and given to the writer directly, because a run on fakes would
  // not bring such texts together. The row has no key of its own, yet its mark is looked up below
  // as "fibonachi_digits": the label follows from its place, the first row of the first group.
  data.record.version = "2.0.0";
  data.record.time = "2026-03-01T12:34:56Z";
  data.parts = {true, true};
  data.record.processor.name = "Evil \"CPU\" \\ 9000\nsecond line\x1b[2J";
  data.record.processor.vendor = "\xff\xfe";
  data.record.processor.clock_hz = 2446.164e6;  // l1_bytes 0: nothing found, no sample
  results::BenchRow row;
  row.caption = "Quote \"row\"";
  row.mark = 5;
  row.elapsed_ms = {7};
  data.record.benchmark.groups[0].rows.push_back(row);
  for (std::size_t g = 0; g < 3; ++g)
    data.record.benchmark.groups[g].key = bench::kGroupTable[g].key;
  data.error = "Division by zero.";

  const std::string text = report::PrometheusText(data);
  const testing_support::Exposition e = testing_support::ParseExposition(text);
  EXPECT_EQ(e.problems, std::vector<std::string>{}) << text;
  const auto info = e.Find("velistra_cpu_info");
  ASSERT_EQ(info.size(), 1u);
  // Quotes, backslash and line break come back unchanged, since the format can escape them, while
  // the escape byte was replaced by a question mark before that. The vendor's two bytes are no
  // valid UTF-8, and each turns into a question mark of its own.
  EXPECT_EQ(info[0].labels.at("name"), "Evil \"CPU\" \\ 9000\nsecond line?[2J");
  EXPECT_EQ(info[0].labels.at("vendor"), "??");
  ASSERT_EQ(e.Find("velistra_cpu_core_speed_hertz").size(), 1u);
  EXPECT_DOUBLE_EQ(e.Find("velistra_cpu_core_speed_hertz")[0].value, 2446.164e6);
  // A cache size of 0 stands for "nothing found". It gives no sample, in contrast to the clock,
  // which was set and appears once.
  EXPECT_EQ(e.Find("velistra_cpu_cache_bytes").size(), 0u);
  EXPECT_EQ(e.Find("velistra_benchmark_row_info", {{"caption", "Quote \"row\""}}).size(), 1u);
  EXPECT_EQ(e.Find("velistra_benchmark_mark", {{"row", "fibonachi_digits"}}).size(), 1u);
  EXPECT_EQ(e.Find("velistra_report_error")[0].value, 1);

  // The reader itself refuses what the format forbids.
  for (const char* bad :
       {"velistra_x{a=\"b\"c\"} 1\n", "velistra_x{a=\"b\\q\"} 1\n", "velistra-x 1\n",
        "velistra_x 1", "velistra_x one\n", "# comment\n", "velistra_x{1a=\"b\"} 1\n"})
    EXPECT_FALSE(testing_support::ParseExposition(bad).problems.empty()) << bad;
}

}  // namespace
