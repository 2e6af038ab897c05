// SPDX-License-Identifier: GPL-3.0-or-later
// Faulty machines under the real diagnostic, at small sizes: each fault of
// the fault table put under each row through the test seams. Every fault is
// caught by the rows that can see it, which show "done: N errors" in red
// with the first wrong value on their hint; velistra-report prints the same
// and exits with status 1. A sound machine gets "done: Ok" in all eight rows
// and status 0.

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "Affinity.h"
#include "DiagnosticRun.h"
#include "DifferingBits.h"
#include "FakeMachine.h"
#include "FaultModels.h"
#include "RecordingScreen.h"
#include "Report.h"
#include "ReportRun.h"

using platform::Control;
using Json = nlohmann::json;
using testing_support::Fault;

namespace {

// The RAM rows' block: 16 pages, so that two of them can alias.
constexpr std::int64_t kRamElements = 8192;

diag::DiagnosticSizes SmallSizes() {
  diag::DiagnosticSizes sizes;
  // Two pages for L1, four for L2, one repetition per step.
  sizes.caches = diag::CacheParameters{8192, 1, 16384, 1};
  sizes.ram_steps = 2;
  sizes.alu = {1, 10, 2};
  sizes.fpu = {2, 70};
  return sizes;
}

int HeldProcessor() {
  return platform::AllowedProcessors().front();
}

// Where a row's wrong values are counted: on the processor the row was held
// on; the FPU burn's (row 8) two workers are held on the processors in turn
// and each meets half of them.
diag::ProcessorCounts CountsOf(std::size_t row, std::int64_t count) {
  if (diag::kRowTable[row].number != 8) return {{HeldProcessor(), count}};
  const std::vector<int> allowed = platform::AllowedProcessors();
  diag::ProcessorCounts counts;
  for (std::size_t worker = 0; worker < 2; ++worker)
    counts[allowed[worker % allowed.size()]] += count / 2;
  return counts;
}

// A wrong value's text with the processor it was met on in place of the
// "@" of `text`: "processor 1" in the window, which names the processor
// alone, and "processor 1 (package 0, core 1, thread 0)" in the report,
// whose fake machine tells its topology.
std::string Placed(const std::string& text, bool with_topology) {
  std::string clause = "processor " + std::to_string(HeldProcessor());
  if (with_topology) {
    const platform::Topology topology = testing_support::PlainTopology(2);
    if (const platform::LogicalProcessor* known = topology.Find(HeldProcessor()))
      clause = platform::ProcessorPlaceText(*known);
  }
  std::string out = text;
  if (const auto at = out.find('@'); at != std::string::npos) out.replace(at, 1, ", " + clause);
  return out;
}

// The real rows at small sizes, each with fresh seams of the fault: a
// fault that happens once happens once in each row.
diag::DiagnosticEnvironment FaultyMachine(const Fault* fault) {
  diag::DiagnosticEnvironment env;
  for (const diag::RowDescription& row : diag::kRowTable) {
    const diag::DiagnosticEnvironment fresh(
        SmallSizes(), fault ? fault->seams() : diag::StressSeams{}, [] { return std::uint8_t{2}; });
    env.*row.test = fresh.*row.test;
  }
  // A row on one thread is held on the first processor the process may
  // use, so that its findings name one processor.
  env.placement.row_processor = [] { return HeldProcessor(); };
  return env;
}

// A start-up that measures nothing real, for velistra-report.
report::ReportEnvironment QuickReport(const Fault* fault) {
  report::ReportEnvironment env;
  testing_support::MachineFacts facts;
  facts.cache_speeds = {};
  facts.clock = {"1000.000", 1e9};
  facts.loaded_mhz = 1000.0;
  facts.key = std::nullopt;
  env.startup = testing_support::FakeStartup(facts);
  env.memory_status = [] {
    platform::MemoryStatus m;
    m.avail_phys = 1ull << 30;
    return m;
  };
  env.diagnostic = FaultyMachine(fault);
  return env;
}

using testing_support::Outcome;
using testing_support::Report;

// What a fault must do: the rows (1 .. 8) that catch it, and the first wrong
// value one of them shows.
struct Expected {
  const char* fault;  // nullptr: a sound machine
  std::vector<int> rows;
  int shown_row;
  std::string first;
};

std::string FpuFirst() {
  const diag::Bits expected = diag::Bits80(diag::FpuBurnReference(1));
  const diag::Bits found = diag::Bits80(testing_support::FpuWrongFromTheStart(1));
  return "row 8, pass 1@, known answers: iteration 1, expected " + diag::HexText(expected) +
         ", found " + diag::HexText(found) + " (" +
         diag::DifferingBitsText(*diag::BitsThatDiffer(expected, found)) + ")";
}

// Lane 37 of the first pass: chain 38 of the row's first step.
std::string VectorFirst() {
  const diag::VectorBurn& burn =
      diag::VectorBurnFor(diag::WidestVectorUnit(diag::ThisProcessorsVectorSupport()));
  const std::uint64_t answer = burn.answers[testing_support::kWrongVectorLane];
  return "row 8, pass 1@, vector chains: iteration 38, expected " +
         diag::HexText(diag::Bits64(static_cast<std::int64_t>(answer))) + ", found " +
         diag::HexText(diag::Bits64(static_cast<std::int64_t>(answer ^ (1u << 20)))) +
         " (1 bit differs: bit 20)";
}

// A count as the rows give it: "1 error", "2 errors".
std::string Errors(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " error" : " errors");
}

const Fault* FaultNamed(const std::vector<Fault>& faults, const char* name) {
  for (const Fault& f : faults)
    if (name != nullptr && std::string(f.name) == name) return &f;
  return nullptr;
}

TEST(FaultInjectionTest, EachFaultIsCaughtShownInRedAndReportedWithStatus1) {
  // The memory faults hit bit 42 of element 5 (byte offset 0x28). The cache
  // and RAM steps write one value into every element, so only what changes
  // that value shows there; the RAM checks see a bit that does not follow
  // its writes and two addresses that reach one cell.
  const Expected table[] = {
      {nullptr, {}, 0, ""},
      {"one flipped bit",
       {2, 4, 5, 6},
       2,
       "row 2, pass 1@, reading: byte offset 0x28, expected 0x0000000000000001, found "
       "0x0000040000000001 (1 bit differs: bit 42)"},
      {"a stuck-at-0 bit",
       {5, 6},
       6,
       "row 6, pass 1@, walking ones: byte offset 0x28, expected 0x0000040000000000, found "
       "0x0000000000000000 (1 bit differs: bit 42)"},
      // The last page of the block is its first: the first page reads the
      // offsets written through the last, in both RAM rows' checks.
      {"two aliased pages",
       {5, 6},
       5,
       "row 5, pass 1@, address in address: byte offset 0x0, expected 0x0000000000000000, found "
       "0x000000000000F000 (4 bits differ: bits 12, 13, 14, 15)"},
      // The pattern's store lands on the complement the read tests wrote
      // first; the RAM steps write a fresh block once, so only the checks'
      // later passes see it there.
      {"a lost write",
       {2, 4, 5, 6},
       4,
       "row 4, pass 1@, reading: byte offset 0x28, expected 0x0000000000000000, found "
       "0xFFFFFFFFFFFFFFFF (64 bits differ, from bit 0 to bit 63)"},
      {"a deterministic PowerInt64 fault",
       {7},
       7,
       "row 7, pass 1@, known answers: iteration 1, expected 0x00000002, found 0x0000000A (1 bit "
       "differs: bit 3)"},
      {"a deterministic FPU fault", {8}, 8, FpuFirst()},
      {"a wrong vector unit", {8}, 8, VectorFirst()},
  };
  const std::vector<Fault> faults = testing_support::FaultTable();
  ASSERT_EQ(faults.size() + 1, std::size(table));
  // Every entry runs, whichever fails: a fault the first one hides would
  // otherwise stay unseen until that one is fixed.
  for (const Expected& e : table) {
    const Fault* fault = FaultNamed(faults, e.fault);
    const char* name = e.fault ? e.fault : "no fault";
    SCOPED_TRACE(name);
    if (fault == nullptr && e.fault != nullptr) {
      ADD_FAILURE() << "the fault table has no fault named " << name;
      continue;
    }

    // The window: each row alone.
    std::vector<int> caught;
    for (std::size_t i = 0; i < diag::kRowCount; ++i) {
      testing_support::RecordingScreen screen;
      screen.checked[diag::kRowTable[i].check_box] = true;
      diag::RunState state;
      diag::CacheParameters caches;
      caches.RamBlockElements = kRamElements;
      diag::StartDiagnostic(screen, state, caches, FaultyMachine(fault));
      const Control slot = diag::kRowTable[i].slot;
      const std::int64_t count = state.ErrorsFound[i];
      if (count == 0) {
        EXPECT_EQ(screen.Text(slot), "done: Ok") << name << ", row " << i + 1;
        EXPECT_EQ(screen.Color(slot), platform::TextColor::kNormal) << name << ", row " << i + 1;
        continue;
      }
      caught.push_back(static_cast<int>(i) + 1);
      EXPECT_EQ(screen.Text(slot), "done: " + Errors(count)) << name;
      EXPECT_EQ(screen.Color(slot), platform::TextColor::kRed) << name;
      EXPECT_TRUE(state.FirstWrongValue[i].has_value()) << name << ", row " << i + 1;
      // Every wrong value is counted on the processor it was met on.
      EXPECT_EQ(state.ErrorsByProcessor[i], CountsOf(i, count)) << name << ", row " << i + 1;
      EXPECT_EQ(screen.hints[slot],
                diag::RowHintText(count, state.FirstWrongValue[i], state.ErrorsByProcessor[i]))
          << name;
      if (static_cast<int>(i) + 1 == e.shown_row && state.FirstWrongValue[i]) {
        EXPECT_EQ(diag::WrongValueText(*state.FirstWrongValue[i]), Placed(e.first, false)) << name;
      }
    }
    EXPECT_EQ(caught, e.rows) << name;

    // velistra-report: one pass over all rows, its JSON and its lines (each
    // with a fault of its own).
    const Outcome json = Report(QuickReport(fault), {"--diag", "--ram-size", "64K", "--json"});
    EXPECT_EQ(json.status, e.rows.empty() ? 0 : 1) << name;
    const Json rows = Json::parse(json.out)["diagnostic"]["rows"];
    EXPECT_EQ(rows.size(), diag::kRowCount) << name;
    std::vector<int> reported;
    for (const Json& row : rows) {
      const auto count = row["errors_found"].get<std::int64_t>();
      if (count == 0) {
        EXPECT_EQ(row["text"], "done: Ok") << name;
        EXPECT_FALSE(row.contains("first_wrong_value")) << name;
        continue;
      }
      reported.push_back(row["row"].get<int>());
      EXPECT_EQ(row["text"], "done: " + Errors(count)) << name;
      Json by_processor = Json::object();
      for (const auto& [processor, n] : CountsOf(row["row"].get<std::size_t>() - 1, count))
        by_processor[std::to_string(processor)] = n;
      EXPECT_EQ(row["errors_by_processor"], by_processor) << name;
      if (row["row"].get<int>() == e.shown_row) {
        EXPECT_EQ(row["first_wrong_value"]["text"], Placed(e.first, true)) << name;
        EXPECT_EQ(row["first_wrong_value"]["processor"]["number"], HeldProcessor()) << name;
      }
    }
    EXPECT_EQ(reported, e.rows) << name;
    // Row 8 gives its vector chains' rate; no other row has one.
    for (const Json& row : rows) {
      if (row["row"] != 8) {
        EXPECT_FALSE(row.contains("rate")) << name;
        continue;
      }
      EXPECT_EQ(
          row["rate"]["unit"],
          diag::VectorBurnFor(diag::WidestVectorUnit(diag::ThisProcessorsVectorSupport())).name)
          << name;
      EXPECT_GT(row["rate"]["operations"].get<std::int64_t>(), 0) << name;
      EXPECT_GT(row["rate"]["operations_per_second"].get<double>(), 0) << name;
    }

    const Outcome text = Report(QuickReport(fault), {"--diag", "--ram-size", "64K"});
    EXPECT_EQ(text.status, json.status) << name;
    EXPECT_NE(text.out.find("\n    floating-point rate: "), std::string::npos) << name << "\n"
                                                                               << text.out;
    if (!e.rows.empty()) {
      EXPECT_NE(text.out.find("    first wrong value: " + Placed(e.first, true) + "\n"),
                std::string::npos)
          << name << "\n"
          << text.out;
    }
  }
}

// Under full load every thread works on a block of its own with the same
// fault and runs the row's whole test at least once, so each catches what
// one thread catches: the rows that catch a fault stay the same and their
// counts are at least the threads' times one thread's (a thread done early
// runs the test again meanwhile). The FPU burn starts its own workers:
// three instead of the two it starts on one thread here.
TEST(FaultInjectionTest, UnderFullLoadEveryThreadCatchesTheFaultInItsOwnBlock) {
  const std::vector<Fault> faults = testing_support::FaultTable();
  // The faults that hit every block alike; the others happen once per row.
  for (const char* name :
       {"a stuck-at-0 bit", "two aliased pages", "a deterministic PowerInt64 fault",
        "a deterministic FPU fault", "a wrong vector unit"}) {
    SCOPED_TRACE(name);
    const Fault* fault = FaultNamed(faults, name);
    ASSERT_NE(fault, nullptr);
    std::array<std::array<std::int64_t, diag::kRowCount>, 2> counts{};
    for (const std::int32_t threads : {1, 3}) {
      testing_support::RecordingScreen screen;
      for (const auto& row : diag::kRowTable) screen.checked[row.check_box] = true;
      diag::RunState state;
      diag::CacheParameters caches;
      caches.RamBlockElements = kRamElements * threads;
      caches.Threads = threads;
      diag::StartDiagnostic(screen, state, caches, FaultyMachine(fault));
      counts[threads == 1 ? 0 : 1] = state.ErrorsFound;
    }
    EXPECT_GT(std::accumulate(counts[0].begin(), counts[0].end(), std::int64_t{0}), 0);
    for (std::size_t i = 0; i < diag::kRowCount; ++i) {
      const std::int64_t one = counts[0][i];
      const std::int64_t full = counts[1][i];
      if (i == 7)
        EXPECT_EQ(full * 2, one * 3) << "row 8";
      else if (one == 0)
        EXPECT_EQ(full, 0) << "row " << i + 1;
      else
        EXPECT_GE(full, one * 3) << "row " << i + 1;
    }
  }
}

TEST(FaultInjectionTest, CountsAbove32BitsReachTheReportExactly) {
  report::ReportEnvironment env = QuickReport(nullptr);
  env.diagnostic.alu_burn = [](platform::Screen&, const diag::RunState&,
                               const diag::CacheParameters&, diag::Findings& found) {
    found.Wrong("known answers", diag::Place::kIteration, 3, diag::Bits32(10), diag::Bits32(11));
    found.Add((std::int64_t{1} << 32) + 6);
  };
  const Outcome text = Report(env, {"--diag", "--rows", "2,7"});
  EXPECT_EQ(text.status, 1);
  const std::string first = Placed(
      "row 7, pass 1@, known answers: iteration 3, expected 0x0000000A, found 0x0000000B (1 bit "
      "differs: bit 0)",
      true);
  EXPECT_NE(text.out.find("  [ALU] Ferma formula: done: 4294967303 errors (errors found: "
                          "4294967303)\n    first wrong value: " +
                          first + "\n    wrong values by processor: processor " +
                          std::to_string(HeldProcessor()) + ": 4294967303\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  Errors found: 4294967303\n"), std::string::npos) << text.out;

  const Outcome json = Report(env, {"--diag", "--rows", "2,7", "--json"});
  const Json d = Json::parse(json.out)["diagnostic"];
  EXPECT_EQ(d["errors_found"].get<std::int64_t>(), 4294967303);
  EXPECT_EQ(d["rows"][1]["errors_found"].get<std::int64_t>(), 4294967303);
  EXPECT_EQ(d["rows"][1]["errors_by_processor"],
            (Json{{std::to_string(HeldProcessor()), 4294967303}}));
  Json wrong = d["rows"][1]["first_wrong_value"];
  EXPECT_EQ(wrong["processor"]["number"], HeldProcessor());
  wrong.erase("processor");
  Json expected = Json::parse(R"json({"pass": 1, "check": "known answers", "iteration": 3,
                            "expected": "0x0000000A", "found": "0x0000000B",
                            "differing_bits": "0x00000001", "differing_bit_count": 1})json");
  expected["text"] = first;
  EXPECT_EQ(wrong, expected);
}

TEST(FaultInjectionTest, AnErrorThatEndsTheRunKeepsTheCountsFoundBeforeIt) {
  // Row 4 meets two wrong values, then its block cannot be had: the run
  // ends with the error, and the window's hint, the lines and the JSON all
  // give the two and the first.
  const auto failing = [](platform::Screen&, const diag::RunState&, const diag::CacheParameters&,
                          diag::Findings& found) {
    found.Wrong("reading", diag::Place::kByteOffset, 0x10, diag::Bits64(0), diag::Bits64(4));
    found.Wrong("reading", diag::Place::kByteOffset, 0x18, diag::Bits64(0), diag::Bits64(4));
    throw std::bad_alloc();
  };
  const std::string first =
      "row 4, pass 1@, reading: byte offset 0x10, expected 0x0000000000000000, found "
      "0x0000000000000004 (1 bit differs: bit 2)";

  testing_support::RecordingScreen screen;
  for (const auto& row : diag::kRowTable) screen.checked[row.check_box] = true;
  diag::RunState state;
  diag::DiagnosticEnvironment env = FaultyMachine(nullptr);
  env.l2_read = failing;
  EXPECT_THROW(diag::StartDiagnostic(screen, state, {}, env), std::bad_alloc);
  EXPECT_EQ(screen.hints[Control::Panel56], "Wrong values found: 2 (processor " +
                                                std::to_string(HeldProcessor()) +
                                                ": 2). First: " + Placed(first, false) + ".");

  report::ReportEnvironment report_env = QuickReport(nullptr);
  report_env.diagnostic.l2_read = failing;
  const Outcome text = Report(report_env, {"--diag"});
  EXPECT_EQ(text.status, 3);
  EXPECT_NE(
      text.out.find("(errors found: 2)\n    first wrong value: " + Placed(first, true) + "\n"),
      std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  Errors found: 2\n"), std::string::npos) << text.out;
  const Json json = Json::parse(Report(report_env, {"--diag", "--json"}).out);
  EXPECT_EQ(json["error"], "Out of memory.");
  EXPECT_EQ(json["diagnostic"]["rows"][3]["errors_found"], 2);
  EXPECT_EQ(json["diagnostic"]["rows"][3]["first_wrong_value"]["text"], Placed(first, true));
  EXPECT_EQ(json["diagnostic"]["errors_found"], 2);
}

}  // namespace
