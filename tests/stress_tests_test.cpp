// The diagnostic's stress tests at small sizes: their exact sequences of
// progress texts and pumps, proof that every verifier counts wrong values,
// and how each test reacts to the stop flag.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AppError.h"
#include "RecordingScreen.h"
#include "Stress.h"

using namespace diag;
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
    const std::int64_t found =
        c.run(screen, Running(), 64, 2, [](int step, Block& block) {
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
    const std::int64_t found =
        c.run(screen, state, 64, 2, [](int, Block& block) {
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
      RamReadTest(screen, state, kSmallRam,
                  {.tamper = [](int, Block& block) { block[3] = 0; }});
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

}  // namespace
