// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostic's stress tests at small sizes: their exact sequences of
// progress texts and pumps, proof that every verifier counts wrong values,
// and how each test reacts to the stop flag.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Affinity.h"
#include "AppError.h"
#include "CommittedMemory.h"
#include "DifferingBits.h"
#include "FaultModels.h"
#include "FloatingPoint.h"
#include "RecordingScreen.h"
#include "Stress.h"
#include "VectorChains.h"

using namespace diag;
using platform::Control;
using testing_support::RecordingScreen;

namespace {

using Log = std::vector<std::string>;

RunState Running() {
  RunState state;
  state.StopFlag = false;
  return state;
}

RunState Stopped() {
  return RunState{};
}

// A screen whose pump number `at` (1-based) raises the stop flag, as a
// "Stop it" click handled inside that pump would.
class StoppingScreen : public RecordingScreen {
 public:
  StoppingScreen(RunState& state, int at) : state_(state), at_(at) {}
  void Pump() override {
    RecordingScreen::Pump();
    if (++pumps_ == at_) state_.StopFlag = true;
  }

 private:
  RunState& state_;
  const int at_;
  int pumps_ = 0;
};

// Holds the test's thread on the processor it runs on, so that the processor
// its wrong values name is known.
class HeldHere {
 public:
  int processor() const { return pinned_.processor(); }

 private:
  const platform::PinnedThread pinned_{platform::CurrentProcessor()};
};

// The message of the error that ends f, or "" when it returns.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::AppError& e) {
    return e.what();
  }
  return "";
}

// ---- cache tests -------------------------------------------------------------------

// Returns what the test returns: the wrong values found (none for a write test).
using CacheRun = std::int64_t (*)(platform::Screen&, const RunState&, std::int32_t size,
                                  std::int32_t speed, const BlockTamper&);

struct CacheCase {
  const char* name;
  CacheRun run;
  std::string slot;
  std::string verb;
  bool zero_first;            // the L1 write form: 0% first, a pump before each text too
  int repetitions_per_speed;  // 2 for the L1 tests
  std::int64_t pattern;       // read tests: the value the block holds
};

const CacheCase kWriteTests[] = {
    {"L1WriteTest",
     [](platform::Screen& s, const RunState& st, std::int32_t size, std::int32_t speed,
        const BlockTamper&) {
       L1WriteTest(s, st, size, speed);
       return std::int64_t{0};
     },
     "Panel52", "writing: ", true, 2, 0},
    {"L2WriteTest",
     [](platform::Screen& s, const RunState& st, std::int32_t size, std::int32_t speed,
        const BlockTamper&) {
       L2WriteTest(s, st, size, speed);
       return std::int64_t{0};
     },
     "Panel53", "writing: ", false, 1, 0},
};

const CacheCase kReadTests[] = {
    {"L1ReadTest",
     [](platform::Screen& s, const RunState& st, std::int32_t size, std::int32_t speed,
        const BlockTamper& t) { return L1ReadTest(s, st, size, speed, {.tamper = t}); },
     "Panel55", "reading: ", false, 2, 1},
    {"L2ReadTest",
     [](platform::Screen& s, const RunState& st, std::int32_t size, std::int32_t speed,
        const BlockTamper& t) { return L2ReadTest(s, st, size, speed, {.tamper = t}); },
     "Panel56", "reading: ", false, 1, 0},
};

std::vector<CacheCase> AllCacheTests() {
  return {kWriteTests[0], kReadTests[0], kWriteTests[1], kReadTests[1]};
}

// The 100 steps of a cache test; errors_before(p) is the count the status
// line shows at the start of step p (not shown while 0).
Log CacheLog(const CacheCase& c, const std::function<int(int)>& errors_before = {}) {
  Log log;
  if (c.zero_first) log.push_back(c.slot + "=" + c.verb + "0%");
  for (int p = 1; p <= 100; ++p) {
    if (c.zero_first) log.push_back("Pump");
    log.push_back(c.slot + "=" + c.verb + std::to_string(p) + "%");
    const int errors = errors_before ? errors_before(p) : 0;
    if (errors > 0) log.push_back("Label64=Errors found: " + std::to_string(errors));
    log.push_back("Pump");
  }
  return log;
}

TEST(CacheTests, ProgressTextsAndPumpsForSoundAndEmptyBlocks) {
  // Size 0 is a level start-up did not detect: the read tests, too, write and
  // read nothing and only count their progress.
  for (const CacheCase& c : AllCacheTests()) {
    for (const std::int32_t size : {64, 0}) {
      RecordingScreen screen;
      c.run(screen, Running(), size, 2, {});
      EXPECT_EQ(screen.log, CacheLog(c)) << c.name << " size " << size;
    }
  }
}

TEST(CacheTests, ReadTestsCountWrongElementsFromTheStepTheyAppearIn) {
  // Three elements go wrong before step 5's reads, each in a different bit;
  // they stay wrong, so every repetition of every later step counts them again.
  for (const CacheCase& c : kReadTests) {
    const int repetitions = 2 * c.repetitions_per_speed;  // speed 2
    RecordingScreen screen;
    const std::int64_t found = c.run(screen, Running(), 64, 2, [](int step, Block& block) {
      if (step != 5) return;
      block[0] ^= std::int64_t{1};
      block[5] ^= std::int64_t{1} << 32;
      block[7] ^= std::int64_t{1} << 63;
    });
    EXPECT_EQ(screen.log,
              CacheLog(c, [&](int p) { return p <= 5 ? 0 : 3 * repetitions * (p - 5); }))
        << c.name;
    // The returned count includes the last step's reads, which no status
    // text shows.
    EXPECT_EQ(found, 3 * repetitions * 96) << c.name;
  }
}

TEST(CacheTests, StopDuringReadTestLeavesOneGroupPerRepetition) {
  // Every element is made wrong before each step's reads, so a step counts
  // exactly the elements it compares: all 8 per repetition before the stop,
  // the first group of 4 from the step whose pump raised the flag on.
  for (const CacheCase& c : kReadTests) {
    const int r = 2 * c.repetitions_per_speed;
    RunState state = Running();
    StoppingScreen screen(state, 3);  // the pump of step 3
    const std::int64_t found = c.run(screen, state, 64, 2, [](int, Block& block) {
      for (std::int64_t j = 0; j < 8; ++j) block[j] = 2;
    });
    EXPECT_EQ(found, 16 * r + 4 * r * 98) << c.name;
    EXPECT_EQ(
        screen.log,
        CacheLog(c, [&](int p) { return p <= 3 ? 8 * r * (p - 1) : 16 * r + 4 * r * (p - 3); }))
        << c.name;
  }
}

TEST(CacheTests, ReadTestEnteredWithFlagRaisedFillsOnlyTheFirstGroup) {
  RecordingScreen screen;
  std::vector<std::int64_t> seen;
  L1ReadTest(screen, Stopped(), 64, 2, {.tamper = [&](int step, Block& block) {
               if (step == 1) seen.assign(block.data(), block.data() + block.size());
             }});
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(screen.log, CacheLog(kReadTests[0]));
}

TEST(CacheTests, OddSizedBlockIsBoundsCheckedAndAStopCutsTheWalkToItsFirstGroup) {
  // 40 bytes are 5 elements: a full walk reaches the second group, whose
  // element 7 fails the bounds check; a walk that stops after the first group
  // never gets there, and without repetitions there is no walk at all.
  struct Case {
    const CacheCase& test;
    bool stopped;
    std::int32_t speed;
    const char* error;
  };
  const Case cases[] = {
      {kWriteTests[0], false, 1, "Range check error"},
      {kWriteTests[0], true, 1, ""},
      {kWriteTests[0], false, 0, ""},
      {kWriteTests[0], false, -1, ""},
      {kWriteTests[1], false, 1, "Range check error"},
      {kWriteTests[1], true, 1, ""},
      {kWriteTests[1], false, 0, ""},
      {kReadTests[0], false, 1, "Range check error"},  // in the fill
      {kReadTests[0], true, 1, ""},
      {kReadTests[1], false, 0, "Range check error"},
      {kReadTests[1], true, 1, ""},
  };
  for (const Case& k : cases) {
    RecordingScreen screen;
    const RunState state = k.stopped ? Stopped() : Running();
    EXPECT_EQ(ErrorOf([&] { k.test.run(screen, state, 40, k.speed, {}); }), k.error)
        << k.test.name << " stopped " << k.stopped << " speed " << k.speed;
    if (*k.error == '\0') {
      EXPECT_EQ(screen.log, CacheLog(k.test)) << k.test.name;
    }
  }
}

TEST(CacheTests, NoRepetitionMeansNoReads) {
  for (const CacheCase& c : kReadTests) {
    for (const std::int32_t speed : {0, -1}) {
      RecordingScreen screen;
      c.run(screen, Running(), 64, speed, [](int, Block& block) {
        for (std::int64_t j = 0; j < 8; ++j) block[j] = 2;
      });
      EXPECT_EQ(screen.log, CacheLog(c)) << c.name << " speed " << speed;
    }
  }
}

TEST(CacheTests, DoublingTheL1SpeedIsChecked) {
  RecordingScreen screen;
  EXPECT_EQ(ErrorOf([&] { L1WriteTest(screen, Running(), 64, 1 << 30); }), "Integer overflow");
  EXPECT_EQ(ErrorOf([&] { L1ReadTest(screen, Running(), 64, 1 << 30); }), "Integer overflow");
}

// The four cache tests with a measured speed, in AllCacheTests' order.
struct MeasuredCase {
  bool read;
  std::function<std::int64_t(platform::Screen&, const RunState&, std::int32_t size,
                             const StressSeams&)>
      run;
};
const MeasuredCase kMeasured[] = {
    {false,
     [](platform::Screen& s, const RunState& st, std::int32_t size, const StressSeams& k) {
       L1WriteTest(s, st, size, CacheSpeed::Measured(), k);
       return std::int64_t{0};
     }},
    {true, [](platform::Screen& s, const RunState& st, std::int32_t size,
              const StressSeams& k) { return L1ReadTest(s, st, size, CacheSpeed::Measured(), k); }},
    {false,
     [](platform::Screen& s, const RunState& st, std::int32_t size, const StressSeams& k) {
       L2WriteTest(s, st, size, CacheSpeed::Measured(), k);
       return std::int64_t{0};
     }},
    {true, [](platform::Screen& s, const RunState& st, std::int32_t size,
              const StressSeams& k) { return L2ReadTest(s, st, size, CacheSpeed::Measured(), k); }},
};

TEST(CacheTests, MeasuredSpeedIsTheTestsOwnWalkTimedOnItsBlock) {
  // A clock that advances `tick_ns` per reading makes every timed window
  // last tick_ns, whatever it holds: the warm-up ends after one walk and
  // each window then holds one walk of the 64 KiB block. 62.5 ms per walk
  // is 1 Mb/s, 31.25 ms 2 Mb/s; a step walks 2 × that for L1, 1 × for L2.
  // The six timed walks (one warm-up, five windows) come before step 1; a
  // write test's walks show in its write hook, a read test's as the wrong
  // value that step 1's tamper leaves, counted once per walk of each step.
  const std::vector<CacheCase> names = AllCacheTests();
  for (std::size_t t = 0; t < names.size(); ++t) {
    for (const std::int64_t tick_ns : {62'500'000, 31'250'000}) {
      const int per_mb = t < 2 ? 2 : 1;
      const int walks_per_step = per_mb * static_cast<int>(62'500'000 / tick_ns);
      RecordingScreen screen;
      std::int64_t now = 0;
      StressSeams seams;
      seams.ns_clock = [&] { return now += tick_ns; };
      seams.after_write = [&](Block&, std::int64_t) { screen.log.push_back("walk"); };
      seams.tamper = [](int step, Block& block) {
        if (step == 1) block[3] ^= 4;
      };
      const std::int64_t found = kMeasured[t].run(screen, Running(), 65536, seams);
      const std::string what = std::string(names[t].name) + " " + std::to_string(tick_ns);
      if (kMeasured[t].read) {
        EXPECT_EQ(found, 100 * walks_per_step) << what;
        continue;
      }
      std::vector<int> walks(101, 0);  // before the first step, then per step
      int step = 0;
      for (const std::string& e : screen.log) {
        if (e.ends_with("%")) step = std::stoi(e.substr(e.find(": ") + 2));
        if (e == "walk") ++walks[static_cast<std::size_t>(step)];
      }
      EXPECT_EQ(walks[0], 6) << what;
      EXPECT_EQ(std::count(walks.begin() + 1, walks.end(), walks_per_step), 100) << what;
    }
  }

  // With the flag raised there is nothing to time: the clock is never read,
  // and each step walks once (the read tests' walks are their two fills).
  for (std::size_t t = 0; t < names.size(); ++t) {
    RecordingScreen screen;
    int walks = 0;
    StressSeams seams;
    seams.ns_clock = [] {
      ADD_FAILURE() << "clock read";
      return std::int64_t{0};
    };
    seams.after_write = [&](Block&, std::int64_t) { ++walks; };
    kMeasured[t].run(screen, Stopped(), 64, seams);
    EXPECT_EQ(screen.log, CacheLog(names[t])) << names[t].name;
    EXPECT_EQ(walks, kMeasured[t].read ? 2 : 100) << names[t].name;
  }
}

// The read tests with their seams and findings.
struct ReadForm {
  const char* name;
  std::int64_t (*run)(platform::Screen&, const RunState&, std::int32_t, CacheSpeed,
                      const StressSeams&, Findings*);
  std::int64_t pattern;
  int repetitions_per_speed;
};
const ReadForm kReadForms[] = {{"L1ReadTest", L1ReadTest, 1, 2}, {"L2ReadTest", L2ReadTest, 0, 1}};

// The distinct values of a block, in order.
std::string Values(const Block& block) {
  const std::set<std::int64_t> values(block.data(), block.data() + block.size());
  std::string text;
  for (const std::int64_t v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

TEST(CacheTests, ReadTestsWriteThePatternsComplementFirstSoALostWriteShows) {
  for (const ReadForm& r : kReadForms) {
    // The block as each write phase finds it and leaves it.
    std::vector<std::string> phases;
    StressSeams watch;
    watch.before_write = [&](Block& b, std::int64_t phase) {
      phases.push_back("before " + std::to_string(phase) + ": " + Values(b));
    };
    watch.after_write = [&](Block& b, std::int64_t phase) {
      phases.push_back("after " + std::to_string(phase) + ": " + Values(b));
    };
    RecordingScreen screen;
    EXPECT_EQ(r.run(screen, Running(), 64, 1, watch, nullptr), 0) << r.name;
    const std::string pattern = std::to_string(r.pattern);
    const std::string complement = std::to_string(~r.pattern);
    EXPECT_EQ(phases, (std::vector<std::string>{"before 1: 0", "after 1: " + complement,
                                                "before 2: " + complement, "after 2: " + pattern}))
        << r.name;

    // The pattern's store into element 6 never lands: every read counts it,
    // the first one with the complement it found.
    StressSeams lost;
    std::int64_t kept = 0;
    lost.before_write = [&](Block& b, std::int64_t phase) {
      if (phase == 2) kept = b[6];
    };
    lost.after_write = [&](Block& b, std::int64_t phase) {
      if (phase == 2) b[6] = kept;
    };
    std::int64_t count = 0;
    std::optional<WrongValue> first;
    Findings findings(4, 3, count, first);
    RecordingScreen lost_screen;
    const HeldHere here;
    ASSERT_GE(here.processor(), 0);
    EXPECT_EQ(r.run(lost_screen, Running(), 64, 1, lost, &findings), 100 * r.repetitions_per_speed)
        << r.name;
    EXPECT_EQ(count, 100 * r.repetitions_per_speed) << r.name;
    EXPECT_EQ(first, (WrongValue{4, 3, "reading", Place::kByteOffset, 48, Bits64(r.pattern),
                                 Bits64(~r.pattern), 0, here.processor()}))
        << r.name;
  }
}

TEST(CacheTests, FindingsGetEveryWrongElementAndKeepTheFirst) {
  // Element 2 goes wrong before step 3, element 5 before step 4; the walk
  // meets element 2 first. The findings add to what the row had before.
  for (const ReadForm& r : kReadForms) {
    std::int64_t count = 10;
    std::optional<WrongValue> first;
    Findings findings(2, 1, count, first);
    StressSeams seams;
    seams.tamper = [&](int step, Block& b) {
      if (step == 3) b[2] ^= std::int64_t{1} << 42;
      if (step == 4) b[5] = -1;
    };
    RecordingScreen screen;
    const HeldHere here;
    const std::int64_t found = r.run(screen, Running(), 64, 1, seams, &findings);
    const std::int64_t reps = r.repetitions_per_speed;
    EXPECT_EQ(found, reps * 98 + reps * 97) << r.name;
    EXPECT_EQ(count, 10 + found) << r.name;
    EXPECT_EQ(first, (WrongValue{2, 1, "reading", Place::kByteOffset, 16, Bits64(r.pattern),
                                 Bits64(r.pattern ^ (std::int64_t{1} << 42)), 0, here.processor()}))
        << r.name;
    // The findings' own counts by processor: only what this call found.
    EXPECT_EQ(findings.errors_by_processor(), (ProcessorCounts{{here.processor(), found}}))
        << r.name;
  }
}

TEST(CacheTests, WrongValuesCountUnderTheProcessorOfTheirCheckAlsoWhenCountedInBulk) {
  // After the stop a step reads its first group once and counts each wrong
  // element in it for all its remaining repetitions at once: that bulk too
  // counts under the processor the check ran on.
  const HeldHere here;
  for (const ReadForm& r : kReadForms) {
    RunState state = Running();
    StoppingScreen screen(state, 3);
    Findings findings;
    StressSeams seams;
    seams.tamper = [](int, Block& block) {
      for (std::int64_t j = 0; j < 8; ++j) block[j] = 2;
    };
    const std::int64_t found = r.run(screen, state, 64, 2, seams, &findings);
    EXPECT_GT(found, 0) << r.name;
    EXPECT_EQ(findings.count(), found) << r.name;
    EXPECT_EQ(findings.errors_by_processor(), (ProcessorCounts{{here.processor(), found}}))
        << r.name;
  }
}

// What differs between the expected and the found value, bit by bit, for
// each width a test compares; a time has no bits.
TEST(DifferingBitsTest, MaskCountAndTextOfEveryWidth) {
  struct Case {
    Bits expected, found;
    const char* mask;
    int count;
    const char* text;
  };
  const Bits one80 = Bits80(1.0L);
  Bits three80 = one80;
  three80.low ^= 0x81;
  three80.high ^= 1;
  const Case cases[] = {
      {Bits64(0x5555), Bits64(0x5555 ^ (std::int64_t{1} << 40)), "0x0000010000000000", 1,
       "1 bit differs: bit 40"},
      {Bits64(7), Bits64(7), "0x0000000000000000", 0, ""},
      {Bits32(0), Bits32(-1), "0xFFFFFFFF", 32, "32 bits differ, from bit 0 to bit 31"},
      {Bits32(0x10), Bits32(0x13), "0x00000003", 2, "2 bits differ: bits 0, 1"},
      {one80, Bits80(-1.0L), "0x80000000000000000000", 1, "1 bit differs: bit 79"},
      {one80, three80, "0x00010000000000000081", 3, "3 bits differ: bits 0, 7, 64"},
  };
  for (const Case& c : cases) {
    const std::optional<DifferingBits> d = BitsThatDiffer(c.expected, c.found);
    ASSERT_TRUE(d.has_value()) << c.mask;
    EXPECT_EQ(HexText(d->mask), c.mask);
    EXPECT_EQ(d->count, c.count) << c.mask;
    EXPECT_EQ(DifferingBitsText(*d), c.text) << c.mask;
  }
  EXPECT_FALSE(BitsThatDiffer(Milliseconds(5), Milliseconds(9)).has_value());
  EXPECT_FALSE(BitsThatDiffer(Bits32(1), Bits64(1)).has_value());
}

// ---- RAM tests ---------------------------------------------------------------------

constexpr RamTestSize kSmallRam{32, 3};

// One RAM step: its announcement and its pumps.
void AddRamStep(Log& log, bool read, int s) {
  log.push_back(std::string(read ? "Panel57" : "Panel54") + "=done " + std::to_string(s) + "%");
  log.push_back("Pump");
  if (read) log.push_back("Pump");  // the read step's own, after its fill
}

TEST(RamTests, ProgressTextsAndPumps) {
  for (const bool read : {false, true}) {
    RecordingScreen screen;
    if (read)
      RamReadTest(screen, Running(), {32, 100});
    else
      RamWriteTest(screen, Running(), {32, 100});
    Log expected;
    for (int s = 0; s < 100; ++s) AddRamStep(expected, read, s);
    EXPECT_EQ(screen.log, expected) << (read ? "read" : "write");
  }
}

TEST(RamTests, ReadStepShowsItsOwnCountOfWrongElements) {
  // Call 1 spoils three elements (the first and last of a group, the last of
  // the block), call 2 one, call 3 none. The count starts from 0 in each step.
  int call = 0;
  RecordingScreen screen;
  const std::int64_t found =
      RamReadTest(screen, Running(), kSmallRam, {.tamper = [&](int step, Block& block) {
                    EXPECT_EQ(step, 0);
                    ++call;
                    if (call == 1) {
                      block[0] = 0;
                      block[15] ^= std::int64_t{1} << 32;
                      block[31] ^= std::int64_t{1} << 63;
                    } else if (call == 2) {
                      block[16] = 3;
                    }
                  }});
  Log expected;
  AddRamStep(expected, true, 0);
  expected.insert(expected.end(), {"Label64=1", "Label64=2", "Label64=3"});
  AddRamStep(expected, true, 1);
  expected.push_back("Label64=1");
  AddRamStep(expected, true, 2);
  EXPECT_EQ(screen.log, expected);
  EXPECT_EQ(found, 4);  // the steps' counts together
}

TEST(RamTests, StopTakesEffectAfterTheStepInProgress) {
  // Each read step meets one wrong element: its count on the status line
  // shows that the step's reads still ran after the flag went up.
  struct Case {
    bool read;
    int stop_at_pump;  // 0: entered with the flag raised
    int steps_run;
  };
  const Case cases[] = {
      {false, 0, 1}, {false, 2, 2},  // write: raised at the pump of step 1
      {true, 0, 1},  {true, 3, 2},   // read: at the driver's pump of step 1
      {true, 4, 2},                  // read: at the pump inside step 1
  };
  for (const Case& k : cases) {
    RunState state = k.stop_at_pump == 0 ? Stopped() : Running();
    StoppingScreen screen(state, k.stop_at_pump);
    if (k.read)
      RamReadTest(screen, state, kSmallRam, {.tamper = [](int, Block& block) { block[3] = 0; }});
    else
      RamWriteTest(screen, state, kSmallRam);
    Log expected;
    for (int s = 0; s < k.steps_run; ++s) {
      AddRamStep(expected, k.read, s);
      if (k.read) expected.push_back("Label64=1");
    }
    EXPECT_EQ(screen.log, expected) << (k.read ? "read" : "write") << " at " << k.stop_at_pump;
  }
}

TEST(RamTests, BlocksAreDistinctResidentPagesWhenRead) {
  // Fresh pages come in with the test's own first write: by the read-back
  // every page of the block is resident (Linux would otherwise answer reads
  // of untouched pages from one shared page of zeros).
  const std::int64_t elements = 64 * static_cast<std::int64_t>(platform::PageBytes()) / 8;
  std::vector<long> resident;
  StressSeams seams;
  seams.tamper = [&](int, Block& block) {
    resident.push_back(platform::ResidentPages(block.data(), block.size() * 8));
  };
  RecordingScreen screen;
  RamReadTest(screen, Running(), {elements, 1}, seams);
  RamCheckTest(screen, Running(), Control::Panel54, RamCheck::kAddressesAndRandom, elements, seams);
  L2ReadTest(screen, Running(), static_cast<std::int32_t>(elements * 8), 0, seams);
  EXPECT_EQ(resident, std::vector<long>(1 + 4 + 100, 64));
}

// ---- RAM checks --------------------------------------------------------------------

// The slot's texts and pumps of the checks: one text and one pump per pass.
Log CheckLog(const char* slot, int passes) {
  Log log;
  for (int p = 0; p < passes; ++p) {
    log.push_back(std::string(slot) + "=checking: " + std::to_string(p * 100 / passes) + "%");
    log.push_back("Pump");
  }
  return log;
}

TEST(RamChecks, ProgressTextsAndPumpsOnSoundMemory) {
  struct Case {
    RamCheck check;
    Control slot;
    int passes;
  };
  for (const Case& k : {Case{RamCheck::kAddressesAndRandom, Control::Panel54, 4},
                        Case{RamCheck::kWalkingBits, Control::Panel57, 130}}) {
    RecordingScreen screen;
    EXPECT_EQ(RamCheckTest(screen, Running(), k.slot, k.check, 64), 0);
    EXPECT_EQ(screen.log, CheckLog(std::string(platform::ControlName(k.slot)).c_str(), k.passes));
  }
}

TEST(RamChecks, EachPassWritesValuesThatDifferFromThePassBefore) {
  // What element i holds after each write pass: its byte offset and the
  // complement; a seeded series and its complement, the series new in each
  // pass of the run; a one, then a zero, walking over the 64 bits, then the
  // byte offset and its complement again.
  struct Seen {
    std::vector<std::vector<std::int64_t>> blocks;
  };
  const auto watch = [](Seen& seen) {
    StressSeams seams;
    seams.after_write = [&seen](Block& b, std::int64_t) {
      seen.blocks.emplace_back(b.data(), b.data() + b.size());
    };
    return seams;
  };
  Seen addresses, other_pass, walking;
  RecordingScreen screen;
  RamCheckTest(screen, Running(), Control::Panel54, RamCheck::kAddressesAndRandom, 64,
               watch(addresses));
  RunState second_pass = Running();
  second_pass.PassCount = 1;
  RamCheckTest(screen, second_pass, Control::Panel54, RamCheck::kAddressesAndRandom, 64,
               watch(other_pass));
  RamCheckTest(screen, Running(), Control::Panel57, RamCheck::kWalkingBits, 64, watch(walking));

  ASSERT_EQ(addresses.blocks.size(), 4u);
  for (std::int64_t i = 0; i < 64; ++i) {
    EXPECT_EQ(addresses.blocks[0][i], i * 8);
    EXPECT_EQ(addresses.blocks[1][i], ~(i * 8));
    EXPECT_EQ(addresses.blocks[3][i], ~addresses.blocks[2][i]);
    EXPECT_NE(addresses.blocks[2][i], other_pass.blocks[2][i]) << i;
  }
  const std::set<std::int64_t> series(addresses.blocks[2].begin(), addresses.blocks[2].end());
  EXPECT_EQ(series.size(), 64u);

  ASSERT_EQ(walking.blocks.size(), 130u);
  for (std::uint64_t k = 0; k < 64; ++k) {
    for (std::int64_t i = 0; i < 64; ++i) {
      const std::uint64_t one = std::uint64_t{1} << ((static_cast<std::uint64_t>(i) + k) % 64);
      EXPECT_EQ(static_cast<std::uint64_t>(walking.blocks[k][i]), one);
      EXPECT_EQ(static_cast<std::uint64_t>(walking.blocks[64 + k][i]), ~one);
    }
  }
  EXPECT_EQ(walking.blocks[128], addresses.blocks[0]);
  EXPECT_EQ(walking.blocks[129], addresses.blocks[1]);
}

TEST(RamChecks, FaultsOfTheCellsAndOfTheAddresses) {
  // Each fault against both checks: which finds it, how many wrong values,
  // and the first. Two aliased pages hold the same walking value (a page is
  // a multiple of 64 elements): the address passes see them, in both checks.
  struct Case {
    const char* name;
    std::function<StressSeams()> seams;
    std::size_t elements;
    RamCheck check;
    std::int64_t count;
    std::optional<WrongValue> first;
  };
  const auto stuck_at_zero = [] {
    StressSeams s;
    s.after_write = [](Block& b, std::int64_t) { b[5] &= ~(std::int64_t{1} << 42); };
    return s;
  };
  const auto aliased = [] {
    StressSeams s;
    s.allocate = testing_support::AliasedBlock;
    return s;
  };
  const auto flipped_once = [] {
    StressSeams s;
    s.tamper = [](int pass, Block& b) {
      if (pass == 3) b[9] ^= 1;
    };
    return s;
  };
  const std::int64_t two_pages = 2 * sysconf(_SC_PAGESIZE) / 8;
  const Case cases[] = {
      // Once in the walking ones, in 63 walking zeros, and in the offset's
      // complement.
      {"stuck-at-0", stuck_at_zero, 64, RamCheck::kWalkingBits, 65,
       WrongValue{0, 0, "walking ones", Place::kByteOffset, 40, Bits64(std::int64_t{1} << 42),
                  Bits64(0)}},
      // The offset's complement has bit 42 set, and one of the random value
      // and its complement.
      {"stuck-at-0", stuck_at_zero, 64, RamCheck::kAddressesAndRandom, 2,
       WrongValue{0, 0, "address in address", Place::kByteOffset, 40, Bits64(~std::int64_t{40}),
                  Bits64(~std::int64_t{40} & ~(std::int64_t{1} << 42))}},
      // Each pass meets every element of the first page holding the value of
      // its alias on the last page, written later.
      {"aliased pages", aliased, static_cast<std::size_t>(two_pages), RamCheck::kAddressesAndRandom,
       4 * two_pages / 2,
       WrongValue{0, 0, "address in address", Place::kByteOffset, 0, Bits64(0),
                  Bits64(two_pages / 2 * 8)}},
      {"aliased pages", aliased, static_cast<std::size_t>(two_pages), RamCheck::kWalkingBits,
       2 * two_pages / 2,
       WrongValue{0, 0, "address in address", Place::kByteOffset, 0, Bits64(0),
                  Bits64(two_pages / 2 * 8)}},
      {"flipped in the random pass", flipped_once, 64, RamCheck::kAddressesAndRandom, 1,
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::int64_t count = 0;
    std::optional<WrongValue> first;
    Findings findings(0, 0, count, first);
    RecordingScreen screen;
    const HeldHere here;
    const std::int64_t found =
        RamCheckTest(screen, Running(), Control::Panel54, c.check,
                     static_cast<std::int64_t>(c.elements), c.seams(), &findings);
    EXPECT_EQ(found, count) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    if (c.first) {
      WrongValue expected = *c.first;
      expected.processor = here.processor();
      EXPECT_EQ(first, expected) << c.name;
    } else if (c.count > 0) {
      EXPECT_TRUE(first.has_value()) << c.name;
      if (!first) continue;
      EXPECT_EQ(first->check, "random fill") << c.name;
      EXPECT_EQ(first->where, 72) << c.name;
      EXPECT_EQ(first->found.low, first->expected.low ^ 1) << c.name;
    }
  }
}

TEST(RamChecks, TheStatusLineShowsTheCountAtEachPassAndAStopEndsTheCheck) {
  // Element 0 keeps 0 through every write: wrong in passes 2 to 4, counted
  // on the status line from pass 3 and, with pass 4's, at the end. A stop
  // raised at pass 3's pump lets that pass finish and runs no further one; a
  // check entered stopped does nothing.
  StressSeams stuck;
  stuck.after_write = [](Block& b, std::int64_t) { b[0] = 0; };
  RecordingScreen screen;
  EXPECT_EQ(
      RamCheckTest(screen, Running(), Control::Panel54, RamCheck::kAddressesAndRandom, 16, stuck),
      3);
  EXPECT_EQ(screen.log, (Log{"Panel54=checking: 0%", "Pump", "Panel54=checking: 25%", "Pump",
                             "Panel54=checking: 50%", "Label64=Errors found: 1", "Pump",
                             "Panel54=checking: 75%", "Label64=Errors found: 2", "Pump",
                             "Label64=Errors found: 3"}));

  RunState state = Running();
  StoppingScreen stopping(state, 3);
  EXPECT_EQ(
      RamCheckTest(stopping, state, Control::Panel54, RamCheck::kAddressesAndRandom, 16, stuck), 2);
  EXPECT_EQ(stopping.log, (Log{"Panel54=checking: 0%", "Pump", "Panel54=checking: 25%", "Pump",
                               "Panel54=checking: 50%", "Label64=Errors found: 1", "Pump",
                               "Label64=Errors found: 2"}));

  RecordingScreen entered_stopped;
  EXPECT_EQ(RamCheckTest(entered_stopped, Stopped(), Control::Panel57, RamCheck::kWalkingBits, 16),
            0);
  EXPECT_TRUE(entered_stopped.log.empty());
}

// ---- burn tests --------------------------------------------------------------------

// Wrong whenever the base is 4.
std::int64_t WrongForFour(std::int64_t exponent, std::int64_t base) {
  std::int64_t r = 1;
  for (std::int64_t k = 0; k < exponent; ++k) r *= base;
  return base == 4 ? r + 1 : r;
}

TEST(AluFermaTest, ProgressTextsAndPumps) {
  RecordingScreen screen;
  AluFermaTest(screen, Running(), {2, 10, 100});
  Log expected;
  for (int s = 0; s < 100; ++s) {
    expected.push_back("Pump");
    expected.push_back("Panel58=done " + std::to_string(s) + "%");
  }
  EXPECT_EQ(screen.log, expected);
}

TEST(AluFermaTest, EachDisagreementIsCountedShownAndPumped) {
  // x = s + i meets 4 once per round: at i = 4 in step 0, at i = 3 in step 1.
  RecordingScreen screen;
  EXPECT_EQ(AluFermaTest(screen, Running(), {2, 6, 2}, WrongForFour), 4);
  const Log expected = {"Pump", "Panel58=done 0%", "Label64=1", "Pump", "Label64=2", "Pump",
                        "Pump", "Panel58=done 1%", "Label64=3", "Pump", "Label64=4", "Pump"};
  EXPECT_EQ(screen.log, expected);
}

TEST(AluFermaTest, ValuesBeyond32BitsAreARangeError) {
  // 46340^2 + 46340 fits 32 bits; 46341^2 does not.
  RecordingScreen screen;
  EXPECT_EQ(ErrorOf([&] { AluFermaTest(screen, Running(), {1, 46340, 1}); }), "");
  EXPECT_EQ(ErrorOf([&] { AluFermaTest(screen, Running(), {1, 46341, 1}); }), "Range check error");
}

// Differs from the real value for every third argument in the lowest bit of
// the significand, and for argument 5 in the sign alone: a comparison in
// double, or of the significand only, misses some of them.
long double WrongInPlaces(std::int32_t argument) {
  const long double v = FpuBurnValue(argument);
  if (argument == 5) return -v;
  if (argument % 3 == 0) return std::nextafter(v, HUGE_VALL);
  return v;
}
constexpr int kWrongPerWorker = 4;  // of arguments 1 .. 10

TEST(FpuBurnTest, ProgressTextsAndPumps) {
  RecordingScreen screen;
  FpuBurnTest(screen, Running(), 2, {100, 8});
  Log expected;
  for (int s = 0; s < 100; ++s) {
    expected.push_back("Panel59=done " + std::to_string(s) + "%");
    expected.push_back("Pump");
  }
  EXPECT_EQ(screen.log, expected);
}

TEST(FpuBurnTest, DisagreementsOfAllWorkersAddUpOnTheStatusLine) {
  struct Case {
    std::uint8_t threads;
    int workers;
  };
  for (const Case k : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{6, 4}}) {
    RecordingScreen screen;
    EXPECT_EQ(FpuBurnTest(screen, Running(), k.threads, {3, 10}, WrongInPlaces),
              kWrongPerWorker * k.workers * 3);
    Log expected;
    for (int s = 0; s < 3; ++s) {
      expected.push_back("Panel59=done " + std::to_string(s) + "%");
      expected.push_back("Pump");
      expected.push_back("Label64=" + std::to_string(kWrongPerWorker * k.workers * (s + 1)));
      expected.push_back("Pump");
    }
    EXPECT_EQ(screen.log, expected) << int{k.threads} << " threads";
  }
}

TEST(FpuBurnTest, AWorkersFloatingPointErrorEndsTheTest) {
  RecordingScreen screen;
  const std::string error = ErrorOf([&] {
    FpuBurnTest(screen, Running(), 2, {3, 4}, [](std::int32_t) {
      volatile long double zero = 0.0L;
      return zero / zero;
    });
  });
  EXPECT_EQ(error, "Invalid floating point operation");
  EXPECT_EQ(screen.log, (Log{"Panel59=done 0%", "Pump"}));
}

TEST(BurnTests, StopTakesEffectAfterTheStepInProgress) {
  struct Case {
    const char* name;
    int stop_at_pump;  // 0: entered with the flag raised
    std::function<void(platform::Screen&, const RunState&)> run;
    Log expected;
  };
  const Case cases[] = {
      {"ALU entered stopped",
       0,
       [](platform::Screen& s, const RunState& st) {
         AluFermaTest(s, st, {2, 6, 3});
       },
       {"Pump", "Panel58=done 0%"}},
      // Raised at the pump after the first error: the step still meets its
      // second error.
      {"ALU stopped in step 0",
       2,
       [](platform::Screen& s, const RunState& st) {
         AluFermaTest(s, st, {2, 6, 3}, WrongForFour);
       },
       {"Pump", "Panel58=done 0%", "Label64=1", "Pump", "Label64=2", "Pump"}},
      {"FPU entered stopped",
       0,
       [](platform::Screen& s, const RunState& st) {
         FpuBurnTest(s, st, 2, {3, 10});
       },
       {"Panel59=done 0%", "Pump"}},
      {"FPU stopped in step 0",
       1,
       [](platform::Screen& s, const RunState& st) {
         FpuBurnTest(s, st, 1, {3, 10}, WrongInPlaces);
       },
       {"Panel59=done 0%", "Pump", "Label64=" + std::to_string(kWrongPerWorker), "Pump"}},
  };
  for (const Case& k : cases) {
    RunState state = k.stop_at_pump == 0 ? Stopped() : Running();
    StoppingScreen screen(state, k.stop_at_pump);
    k.run(screen, state);
    EXPECT_EQ(screen.log, k.expected) << k.name;
  }
}

TEST(AluFermaTest, KnownAnswersCatchAFaultThatAgreesWithItself) {
  // PowerInt64 always 8 too high: both computations agree, the sampled
  // iterations i = 1 and 9 of each round do not. Their count is shown after
  // the round and reaches the window with the next pump.
  StressSeams seams;
  seams.power = testing_support::PowerEightTooHigh;
  std::int64_t count = 0;
  std::optional<WrongValue> first;
  Findings findings(7, 2, count, first);
  RecordingScreen screen;
  const HeldHere here;
  EXPECT_EQ(AluFermaTest(screen, Running(), {2, 10, 2}, nullptr, seams, &findings), 8);
  EXPECT_EQ(screen.log, (Log{"Pump", "Panel58=done 0%", "Label64=2", "Label64=4", "Pump",
                             "Panel58=done 1%", "Label64=6", "Label64=8"}));
  EXPECT_EQ(count, 8);
  // Iteration 1: x = 1, known 1 + 1, found 9 + 1.
  EXPECT_EQ(first, (WrongValue{7, 2, "known answers", Place::kIteration, 1, Bits32(2), Bits32(10),
                               0, here.processor()}));

  // A disagreement is a finding too: the first at iteration 4 (x = 4).
  std::int64_t disagreements = 0;
  std::optional<WrongValue> first_disagreement;
  Findings twice(7, 1, disagreements, first_disagreement);
  RecordingScreen twice_screen;
  EXPECT_EQ(AluFermaTest(twice_screen, Running(), {2, 6, 2}, WrongForFour, {}, &twice), 4);
  EXPECT_EQ(first_disagreement, (WrongValue{7, 1, "computed twice", Place::kIteration, 4,
                                            Bits32(20), Bits32(21), 0, here.processor()}));
}

TEST(FpuBurnTest, KnownAnswersCatchAFaultThatAgreesWithItself) {
  // Every value the unit computes is wrong from the start, the same way
  // each time: arguments 1, 65 and 129 have known answers, in each worker
  // and step, computed by the C library.
  StressSeams seams;
  seams.fpu_value = testing_support::FpuWrongFromTheStart;
  std::int64_t count = 0;
  std::optional<WrongValue> first;
  Findings findings(8, 1, count, first);
  RecordingScreen screen;
  // Both workers held on one processor: the one their wrong values name.
  const int held = platform::AllowedProcessors().back();
  EXPECT_EQ(FpuBurnTest(screen, Running(), 2, {2, 130}, nullptr, seams, &findings, {held}), 12);
  EXPECT_EQ(screen.log, (Log{"Panel59=done 0%", "Pump", "Label64=6", "Pump", "Panel59=done 1%",
                             "Pump", "Label64=12", "Pump"}));
  EXPECT_EQ(count, 12);
  EXPECT_EQ(first,
            (WrongValue{8, 1, "known answers", Place::kIteration, 1, Bits80(FpuBurnReference(1)),
                        Bits80(testing_support::FpuWrongFromTheStart(1)), 0, held}));

  // A disagreement is a finding too: the first at argument 3 of step 1,
  // iteration 10 + 3 of the call.
  std::int64_t disagreements = 0;
  std::optional<WrongValue> first_disagreement;
  Findings twice(8, 1, disagreements, first_disagreement);
  RecordingScreen twice_screen;
  FpuBurnTest(twice_screen, Running(), 1, {2, 10}, WrongInPlaces, {}, &twice, {held});
  EXPECT_EQ(disagreements, 2 * kWrongPerWorker);
  EXPECT_EQ(first_disagreement,
            (WrongValue{8, 1, "computed twice", Place::kIteration, 3, Bits80(FpuBurnValue(3)),
                        Bits80(WrongInPlaces(3)), 0, held}));
}

TEST(FpuBurnTest, TheReferencesAgreeWithASoundUnitWithinTheTolerance) {
  // Over every argument the burn computes (x repeats after 65536), in the
  // workers' floating-point mode: the two methods differ by a few units in
  // the last place, well inside the 16 the check allows.
  const auto ulps = [](long double value, long double reference) {
    return std::fabs(value - reference) / std::ldexp(1.0L, std::ilogb(reference) - 63);
  };
  std::fenv_t saved;
  std::fegetenv(&saved);
  platform::SetKernelFpuMode();
  long double worst = 0;
  std::int32_t worst_at = 0;
  for (std::int32_t a = 0; a < 65536; ++a) {
    const long double d = ulps(FpuBurnValue(a), FpuBurnReference(a));
    if (!(d <= worst)) {
      worst = d;
      worst_at = a;
    }
  }
  const long double faulty = ulps(testing_support::FpuWrongFromTheStart(1), FpuBurnReference(1));
  std::fesetenv(&saved);
  EXPECT_LE(worst, 4.0L) << "argument " << worst_at;
  EXPECT_GT(faulty, 1e9L);
}

// A clock that moves only while the FPU burn computes: the first call of
// each step moves it on by the milliseconds the step is given, so steps take
// the times a test chooses and nothing depends on the real clock.
struct TimedSteps {
  std::vector<std::uint32_t> step_ms;
  std::int64_t calls_per_step = 0;
  std::atomic<std::int64_t> calls{0};
  std::atomic<std::uint32_t> now{0};
};
TimedSteps* timed_steps = nullptr;

long double TimedValue(std::int32_t argument) {
  const std::int64_t call = timed_steps->calls++;
  if (call % timed_steps->calls_per_step == 0)
    timed_steps->now +=
        timed_steps->step_ms.at(static_cast<std::size_t>(call / timed_steps->calls_per_step));
  return FpuBurnValue(argument);
}

TEST(FpuBurnTest, AStepFarFasterThanTheFastestBeforeItIsASpeedFault) {
  // One worker, 10 arguments computed twice per step. Right values at once
  // (0 ms) after steps of 240 ms are wrong; half the time is not, nor is a
  // step after ones too short to judge (below 100 ms); a slow first step is
  // judged against the faster sound one after it.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> step_ms;
    std::int64_t wrong;
    std::optional<WrongValue> first;
  };
  const WrongValue at_once_after_240{
      8, 1, "speed", Place::kIteration, 21, Milliseconds(240), Milliseconds(0)};
  const Case cases[] = {
      {"at once after two sound steps", {240, 240, 0, 0}, 2, at_once_after_240},
      {"twice as fast", {240, 120, 120, 120}, 0, std::nullopt},
      {"after steps too short to judge", {90, 0, 0}, 0, std::nullopt},
      {"a slow first step, then a sound one a quarter of it", {960, 240, 0}, 1, at_once_after_240},
  };
  for (const Case& c : cases) {
    TimedSteps steps;
    steps.step_ms = c.step_ms;
    steps.calls_per_step = 2 * 10;
    timed_steps = &steps;
    StressSeams seams;
    seams.fpu_value = TimedValue;
    seams.clock = [&steps] { return steps.now.load(); };
    std::int64_t count = 0;
    std::optional<WrongValue> first;
    Findings findings(8, 1, count, first);
    RecordingScreen screen;
    const auto step_count = static_cast<std::int32_t>(c.step_ms.size());
    // The speed is judged on the calling thread.
    const HeldHere here;
    EXPECT_EQ(FpuBurnTest(screen, Running(), 1, {step_count, 10}, nullptr, seams, &findings),
              c.wrong)
        << c.name;
    EXPECT_EQ(count, c.wrong) << c.name;
    std::optional<WrongValue> expected = c.first;
    if (expected) expected->processor = here.processor();
    EXPECT_EQ(first, expected) << c.name;
    timed_steps = nullptr;
  }
  EXPECT_EQ(WrongValueText(at_once_after_240),
            "row 8, pass 1, speed: iteration 21, expected 240 ms, found 0 ms");
}

TEST(FpuBurnTest, WorkersAreHeldOnTheProcessorsInTurnAndTheirWrongValuesCountThere) {
  // Three workers over two processors: the first and the third on the
  // first, the second on the second. Each meets its three known answers
  // wrong in each of the two steps.
  const std::vector<int> allowed = platform::AllowedProcessors();
  const std::vector<int> processors = {allowed.back(), allowed.front()};
  StressSeams seams;
  seams.fpu_value = testing_support::FpuWrongFromTheStart;
  Findings findings;
  RecordingScreen screen;
  EXPECT_EQ(FpuBurnTest(screen, Running(), 3, {2, 130}, nullptr, seams, &findings, processors), 18);
  ProcessorCounts expected;
  expected[processors[0]] += 12;
  expected[processors[1]] += 6;
  EXPECT_EQ(findings.errors_by_processor(), expected);
  EXPECT_EQ(findings.first()->processor, processors[0]);
}

// The value of a unit that is wrong from the start, whose first computation
// of a test (in whichever worker makes it) ends with an error.
std::atomic<bool> failed_once{false};
long double WrongAndFailingOnce(std::int32_t argument) {
  if (!failed_once.exchange(true)) throw platform::AppError("Invalid floating point operation");
  return testing_support::FpuWrongFromTheStart(argument);
}

TEST(FpuBurnTest, AnErrorInOneWorkerIsRaisedAfterWhatTheOthersFoundWasAdded) {
  // Three workers: the one that fails finds nothing, the other two their
  // three known answers each; the step is the test's last.
  failed_once = false;
  StressSeams seams;
  seams.fpu_value = WrongAndFailingOnce;
  Findings findings;
  RecordingScreen screen;
  EXPECT_EQ(ErrorOf([&] {
              FpuBurnTest(screen, Running(), 3, {2, 130}, nullptr, seams, &findings);
            }),
            "Invalid floating point operation");
  EXPECT_EQ(findings.count(), 6);
  EXPECT_EQ(screen.log, (Log{"Panel59=done 0%", "Pump"}));
}

TEST(FpuBurnTest, KnownAnswersDoNotDependOnTheCallersFloatingPointMode) {
  // The window thread computes the known answers: with its x87 unit set to
  // a 53-bit significand they would differ from the workers' in the last
  // bits, unless it computes them in the kernels' mode. Its own mode stays.
  const unsigned short saved = platform::X87ControlWord();
  const unsigned short double_precision = static_cast<unsigned short>((saved & ~0x0300) | 0x0200);
  asm volatile("fldcw %0" : : "m"(double_precision));
  RecordingScreen screen;
  const std::int64_t found = FpuBurnTest(screen, Running(), 2, {1, 200});
  const unsigned short after = platform::X87ControlWord();
  asm volatile("fldcw %0" : : "m"(saved));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(after, double_precision);
}

TEST(FpuBurnTest, AWrongVectorUnitIsCaughtInEveryPassFromTheFirstStep) {
  // Lane 37 of every pass is wrong: two workers, three passes each per
  // step, two steps. The first is chain 38 (lane 37 of pass 0).
  StressSeams seams;
  seams.vector_chains = testing_support::VectorWrongFromTheStart;
  std::int64_t count = 0;
  std::optional<WrongValue> first;
  Findings findings(8, 1, count, first);
  RecordingScreen screen;
  const int held = platform::AllowedProcessors().front();
  EXPECT_EQ(FpuBurnTest(screen, Running(), 2, {2, 10, 3}, nullptr, seams, &findings, {held}), 12);
  EXPECT_EQ(screen.log, (Log{"Panel59=done 0%", "Pump", "Label64=6", "Pump", "Panel59=done 1%",
                             "Pump", "Label64=12", "Pump"}));
  const VectorBurn& burn = VectorBurnFor(WidestVectorUnit(ThisProcessorsVectorSupport()));
  const auto answer = static_cast<std::int64_t>(burn.answers[testing_support::kWrongVectorLane]);
  EXPECT_EQ(first, (WrongValue{8, 1, "vector chains", Place::kIteration, 38, Bits64(answer),
                               Bits64(answer ^ (std::int64_t{1} << 20)), 0, held}));
  // The passes count their wrong lanes in bulk, under the workers' processor.
  EXPECT_EQ(findings.errors_by_processor(), (ProcessorCounts{{held, 12}}));
  // The rate counts the 79 right lanes of each pass only.
  ASSERT_TRUE(findings.rate().has_value());
  EXPECT_EQ(findings.rate()->operations, 12 * 79 * kChainLaneOperations);
}

TEST(FpuBurnTest, TheRateCountsTheVectorPassesOfEveryWorkerAndStep) {
  // Three workers, four steps, five passes: 60 passes of every lane, under
  // the name of the unit this processor runs them on. A row's rate adds up
  // over the calls of a run.
  const VectorBurn& burn = VectorBurnFor(WidestVectorUnit(ThisProcessorsVectorSupport()));
  Findings findings;
  RecordingScreen screen;
  EXPECT_EQ(FpuBurnTest(screen, Running(), 3, {4, 10, 5}, nullptr, {}, &findings), 0);
  ASSERT_TRUE(findings.rate().has_value());
  EXPECT_EQ(findings.rate()->unit, burn.name);
  EXPECT_EQ(findings.rate()->operations, 60 * kChainPassOperations);
  EXPECT_GT(findings.rate()->nanoseconds, 0);
  const std::int64_t ns = findings.rate()->nanoseconds;
  FpuBurnTest(screen, Running(), 1, {1, 10, 5}, nullptr, {}, &findings);
  EXPECT_EQ(findings.rate()->operations, 65 * kChainPassOperations);
  EXPECT_GT(findings.rate()->nanoseconds, ns);
  // 80 lanes, 2048 steps of two multiply-adds, two operations each.
  EXPECT_EQ(kChainPassOperations, 655360);
}

MsClock Hurrying();

TEST(FpuBurnTest, AStopSeenWhileTheWorkersComputeEndsTheirStep) {
  // A long step (8192 extended values and 100000 vector passes per worker,
  // seconds of work): the first keep-alive pump raises the flag, and the
  // workers leave the rest of the step out. The step is not judged by its
  // speed, and only the passes done count in the rate.
  RunState state = Running();
  StoppingScreen screen(state, 2);
  Findings findings;
  const std::int64_t found =
      FpuBurnTest(screen, state, 2, {3, 8192, 100000}, nullptr, {.clock = Hurrying()}, &findings);
  EXPECT_EQ(found, 0);
  // Its own pump, then keep-alive pumps until the workers have finished.
  ASSERT_GE(screen.log.size(), 3u);
  EXPECT_EQ(screen.log[0], "Panel59=done 0%");
  for (std::size_t i = 1; i < screen.log.size(); ++i) EXPECT_EQ(screen.log[i], "Pump") << i;
  ASSERT_TRUE(findings.rate().has_value());
  EXPECT_LT(findings.rate()->operations, 2 * 100000 * kChainPassOperations / 10);
}

// ---- keep-alive pumps --------------------------------------------------------------

// A clock that moves on 60 ms at every reading, so every check finds a pump
// due; and one that stands still.
MsClock Hurrying() {
  auto now = std::make_shared<std::uint32_t>(0);
  return [now] { return *now += 60; };
}
MsClock Frozen() {
  return [] { return std::uint32_t{0}; };
}

Log WithoutPumps(const Log& log) {
  Log texts;
  for (const auto& entry : log)
    if (entry != "Pump") texts.push_back(entry);
  return texts;
}

long Pumps(const Log& log) {
  return std::count(log.begin(), log.end(), "Pump");
}

TEST(KeepAliveTest, LongStretchesOfWorkPumpWhenDueAndOnlyAddPumps) {
  // Each test at a size whose work between its own pumps is a few times
  // 65536 elements or iterations, the clock consulted after each 65536: the
  // extra pumps are the checks that found one due, and nothing else changes.
  struct Case {
    const char* name;
    std::function<void(platform::Screen&, const StressSeams&)> run;
    long extra_pumps;
  };
  const Case cases[] = {
      // 24 repetitions of 8192 elements per step: 3 checks per step.
      {"L1WriteTest",
       [](platform::Screen& s, const StressSeams& k) { L1WriteTest(s, Running(), 65536, 12, k); },
       300},
      {"L1ReadTest",
       [](platform::Screen& s, const StressSeams& k) { L1ReadTest(s, Running(), 65536, 12, k); },
       300},
      {"L2WriteTest",
       [](platform::Screen& s, const StressSeams& k) { L2WriteTest(s, Running(), 65536, 24, k); },
       300},
      {"L2ReadTest",
       [](platform::Screen& s, const StressSeams& k) { L2ReadTest(s, Running(), 65536, 24, k); },
       300},
      // 131072 elements: 2 checks per fill and per read-back.
      {"RamWriteTest",
       [](platform::Screen& s, const StressSeams& k) {
         RamWriteTest(s, Running(), {131072, 3}, k);
       },
       6},
      {"RamReadTest",
       [](platform::Screen& s, const StressSeams& k) {
         RamReadTest(s, Running(), {131072, 3}, k);
       },
       12},
      // 65536 elements: one check per write pass and per read pass.
      {"RamCheckTest",
       [](platform::Screen& s, const StressSeams& k) {
         RamCheckTest(s, Running(), Control::Panel54, RamCheck::kAddressesAndRandom, 65536, k);
       },
       8},
      // 4 rounds of 32768 iterations per step: 2 checks per step.
      {"AluFermaTest",
       [](platform::Screen& s, const StressSeams& k) {
         AluFermaTest(s, Running(), {4, 32768, 2}, nullptr, k);
       },
       4},
  };
  for (const Case& c : cases) {
    RecordingScreen frozen, hurried;
    c.run(frozen, {.clock = Frozen()});
    c.run(hurried, {.clock = Hurrying()});
    EXPECT_EQ(WithoutPumps(hurried.log), WithoutPumps(frozen.log)) << c.name;
    EXPECT_EQ(Pumps(hurried.log), Pumps(frozen.log) + c.extra_pumps) << c.name;
  }

  // "Stop it" seen at the first keep-alive pump of step 1: every later walk
  // stops after its first group and never again reaches a check.
  RunState state = Running();
  StoppingScreen stopping(state, 2);
  L2ReadTest(stopping, state, 65536, 24, {.clock = Hurrying()});
  EXPECT_EQ(Pumps(stopping.log), 101);
  EXPECT_EQ(stopping.log.back(), "Pump");
  EXPECT_EQ(stopping.log[stopping.log.size() - 2], "Panel56=reading: 100%");
}

TEST(KeepAliveTest, AStepOverALargeBlockEndsAtTheKeepAlivePumpThatBringsTheStop) {
  // 131072 elements: a keep-alive check after each half of the fill and of
  // the read-back. "Stop it" comes at the first, in the middle of the fill.
  for (const bool within : {true, false}) {
    RunState state = Running();
    StoppingScreen screen(state, 2);  // pump 1 is the driver's
    StressSeams seams;
    seams.clock = Hurrying();
    seams.tamper = [](int, Block& block) { block[3] = 0; };
    const std::int64_t found = RamReadTest(screen, state, {131072, 3, within}, seams);
    if (within) {
      // The half-filled block is not read back, and no other step runs.
      EXPECT_EQ(found, 0);
      EXPECT_EQ(screen.log, (Log{"Panel57=done 0%", "Pump", "Pump"}));
    } else {
      // The step in progress runs to its end.
      EXPECT_EQ(found, 1);
      EXPECT_EQ(WithoutPumps(screen.log), (Log{"Panel57=done 0%", "Label64=1"}));
    }
  }
}

}  // namespace
