// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer and the shared helpers: checked arithmetic, the bounded
// array, the tick arithmetic and the parsers of the system's own records.

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Affinity.h"
#include "AppError.h"
#include "Checked.h"
#include "CheckedArray.h"
#include "Clock.h"
#include "CommittedMemory.h"
#include "Locale.h"
#include "MemoryStatus.h"
#include "ProcessorKey.h"
#include "Processors.h"

using namespace platform;

namespace {

// Turns the outcome of a call into text to compare: the message of an AppError, or "no error" if
// `f` returns. An exception of another type is not caught here and fails the test that called it.
template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const AppError& e) {
    return e.what();
  }
  return "no error";
}

TEST(CheckedArithmetic, FailuresCarryTheirMessages) {
  constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(ErrorOf([] { CheckedAdd<std::int32_t>(kMax32, 1); }), "Integer overflow");
  EXPECT_EQ(ErrorOf([] { CheckedSub<std::int32_t>(kMin32, 1); }), "Integer overflow");
  // INT64_MAX / 2 + 1 is 2^62, and twice that is 2^63, one more than the type can hold: the
  // smallest factor that overflows when doubled.
  EXPECT_EQ(ErrorOf([] { CheckedMul<std::int64_t>(INT64_MAX / 2 + 1, 2); }), "Integer overflow");
  // The lowest value has no positive counterpart: 2147483648 is one above the 32-bit maximum.
  // Dividing it by -1 below overflows for the same reason, so a check for zero alone does not
  // cover division.
  EXPECT_EQ(ErrorOf([] { CheckedNeg<std::int32_t>(kMin32); }), "Integer overflow");
  EXPECT_EQ(ErrorOf([] { CheckedDiv<std::int32_t>(19000000, 0); }), "Division by zero");
  EXPECT_EQ(ErrorOf([] { CheckedDiv<std::int32_t>(kMin32, -1); }), "Integer overflow");
  // 2^31 is the first value above the 32-bit range. Narrowing has a message of its own, distinct
  // from that of an overflowing calculation.
  EXPECT_EQ(ErrorOf([] { CheckedNarrow<std::int32_t>(std::int64_t{1} << 31); }),
            "Range check error");
  EXPECT_EQ(ErrorOf([] { CheckedNarrow<std::uint8_t>(-1); }), "Range check error");
}

TEST(CheckedArithmetic, ValuesInRangePassThrough) {
  // The sum is exactly the 32-bit maximum, so this guards against a check that refuses the limit
  // itself.
  EXPECT_EQ(CheckedAdd<std::int32_t>(2147483600, 47), 2147483647);
  EXPECT_EQ(CheckedDiv<std::int32_t>(19000000, 7), 2714285);
  EXPECT_EQ(CheckedDiv<std::int32_t>(-7, 2), -3);  // truncates toward zero
  // The lower limit is written as -2147483647 - 1 because 2147483648 does not fit in an int before
  // the minus sign is applied.
  EXPECT_EQ(CheckedNarrow<std::int32_t>(std::int64_t{-2147483648}), -2147483647 - 1);
}

TEST(CheckedArrayTest, ZeroFilledAndBoundsChecked) {
  CheckedArray<std::int64_t> a(5);
  for (std::int64_t i = 0; i < 5; ++i) EXPECT_EQ(a[i], 0);
  a[4] = 7;
  EXPECT_EQ(a[4], 7);
  // Index 5 is the first one past the end of five elements. Both this and the negative index must
  // throw for a write too, not only for a read.
  EXPECT_EQ(ErrorOf([&] { a[5] = 1; }), "Range check error");
  EXPECT_EQ(ErrorOf([&] { a[-1] = 1; }), "Range check error");
  CheckedArray<int> empty(0);
  EXPECT_EQ(ErrorOf([&] { (void)empty[0]; }), "Range check error");
}

TEST(TickClockTest, ElapsedSurvivesTheWrap) {
  EXPECT_EQ(ElapsedMs(1000, 1250), 250);
  // The first reading is 256 ticks before 2^32 and the second 100 after it, so 256 + 100 = 356 ms
  // have passed although the later reading is the smaller number.
  EXPECT_EQ(ElapsedMs(0xFFFFFF00u, 0x00000064u), 356);  // reading wrapped past 2^32
  EXPECT_EQ(ElapsedMs(500, 500), 0);
  const std::uint32_t a = TickClock();
  SleepMs(20);
  // Only a lower bound is checked, since a busy machine may wake the thread much later than asked.
  EXPECT_GE(ElapsedMs(a, TickClock()), 19);  // at least the sleep, give or take a tick
  SleepMs(0);                                // yields and returns
}

TEST(ProcessorCountTest, ClampsToOneByte) {
  EXPECT_EQ(ClampProcessorCount(0), 1);
  EXPECT_EQ(ClampProcessorCount(1), 1);
  EXPECT_EQ(ClampProcessorCount(24), 24);
  EXPECT_EQ(ClampProcessorCount(255), 255);
  // 256 is the first count that does not fit in one byte; cut to its low byte it would become 0,
  // so it has to stop at 255.
  EXPECT_EQ(ClampProcessorCount(256), 255);
  EXPECT_EQ(ClampProcessorCount(100000), 255);
  EXPECT_GE(ProcessorCount(), 1);
}

// A single-thread measurement chooses only among the processors it is
// given (the fastest kind's), and only those this thread may run on.
TEST(QuietestProcessorTest, ChoosesOnlyAmongTheGivenProcessorsThisThreadMayUse) {
  const std::vector<int> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  // Taken from the allowed list, so the cases below have a processor that is usable on whatever
  // machine runs them.
  const int last = allowed.back();
  struct Case {
    std::vector<int> among;
    std::vector<int> expected;  // any of these; -1 for none
  };
  // Unusable numbers give -1 and duplicates do no harm: {last, last, -1} still yields `last`. With
  // the whole allowed list any member is accepted, because which one is quietest depends on the
  // load at that moment.
  const Case cases[] = {
      {{}, {-1}},       {{-1, 1 << 20}, {-1}},  // none of them usable
      {{last}, {last}}, {{last, last, -1}, {last}}, {allowed, allowed},
  };
  for (const Case& c : cases) {
    const int chosen = QuietestProcessor(c.among);
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), chosen), c.expected.end())
        << ::testing::PrintToString(c.among) << " gave " << chosen;
  }
  // Without an argument the choice is still limited to the processors this thread may run on.
  const int any = QuietestProcessor();
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), any), allowed.end()) << any;
}

TEST(MemoryStatusTest, ParsesKilobyteFigures) {
  // MemFree and MemAvailable differ widely here (1000 against 20000000), so the check of
  // `avail_phys` shows that the figure comes from MemAvailable.
  const char* meminfo =
      "MemTotal:       24591096 kB\nMemFree:         1000 kB\n"
      "MemAvailable:   20000000 kB\nSwapTotal:             0 kB\nSwapFree:   0 kB\n";
  const char* status = "Name:\tvelistra\nVmPeak:\t  900 kB\nVmSize:\t  800 kB\n";
  const MemoryStatus s = ParseMemoryStatus(meminfo, status);
  EXPECT_EQ(s.total_phys, 24591096ull * 1024);
  EXPECT_EQ(s.avail_phys, 20000000ull * 1024);
  EXPECT_EQ(s.total_page_file, 0u);
  EXPECT_EQ(s.total_virtual, kUserAddressSpace);
  // What is left of the address space is its size less VmSize, 800 kB here, and not less the peak
  // of 900 kB.
  EXPECT_EQ(s.avail_virtual, kUserAddressSpace - 800 * 1024);
  // Only whole keys count: "MemFree" is not "Mem", "VmSize" not "VmPeak".
  EXPECT_FALSE(ProcKilobytes(meminfo, "Mem").has_value());
  // A key that is found but has no number after it gives no value, not zero.
  EXPECT_FALSE(ProcKilobytes("MemTotal: lots kB\n", "MemTotal").has_value());
  const MemoryStatus live = ReadMemoryStatus();
  EXPECT_GT(live.total_phys, 0u);
  EXPECT_LT(live.avail_virtual, live.total_virtual);
}

TEST(ProcessorKeyTest, ReadsTheFirstProcessorsRecord) {
  // The blank line ends the first record. The second one has another vendor and name, so a parser
  // that read on would show it in the results.
  const char* two =
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
      "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\nstepping\t: 10\n\n"
      "processor\t: 1\nvendor_id\t: Other\nmodel name\t: Second\n";
  const auto key = ParseProcessorKey(two);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->processor_name_string, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
  EXPECT_EQ(key->vendor_identifier, "GenuineIntel");
  EXPECT_EQ(key->identifier, "x86 Family 6 Model 158 Stepping 10");

  // A missing name leaves an empty string and the record still counts, but the identifier needs
  // family, model and stepping together: with only the model known it stays empty instead of being
  // half filled.
  const auto partial = ParseProcessorKey("processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel\t: 1\n");
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ(partial->processor_name_string, "");
  EXPECT_EQ(partial->vendor_identifier, "AuthenticAMD");
  EXPECT_EQ(partial->identifier, "");  // family and stepping missing

  EXPECT_FALSE(ParseProcessorKey("").has_value());
  EXPECT_TRUE(ReadProcessorKey().has_value());
  EXPECT_FALSE(ReadProcessorKey("/nonexistent/cpuinfo").has_value());  // unreadable record
}

TEST(CommittedBlockTest, ZeroFilledPageAlignedAndMovable) {
  // 12305 bytes, 17 more than three pages, so the size is not a whole number of pages and the
  // block reaches into a fourth.
  CommittedBlock block(3 * 4096 + 17);
  ASSERT_TRUE(block.Valid());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % 4096, 0u);
  const auto* bytes = static_cast<const unsigned char*>(block.data());
  for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Writes to every byte up to size(), which shows that the whole block is usable memory, the part
  // in the last page included.
  std::memset(block.data(), 0xAB, block.size());
  CommittedBlock moved = std::move(block);
  // Moving hands over the memory: the source must report itself invalid, while the new owner sees
  // the bytes written before the move.
  EXPECT_FALSE(block.Valid());
  EXPECT_EQ(static_cast<unsigned char*>(moved.data())[0], 0xAB);
  EXPECT_FALSE(CommittedBlock(0).Valid());
  // 2^62 bytes exceed the address space of an x86-64 process, so the request has to fail, and it
  // shows as an invalid block, not as an exception.
  EXPECT_FALSE(CommittedBlock(std::size_t{1} << 62).Valid());  // more than can be committed
}

// The locale environment variables of one case, put back afterwards, with
// the process's locale.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
  }
  // Runs at the end of each case, also when a check failed, so one case's variables do not reach
  // the next. The locale goes back to "C", the one a C program starts in.
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) Set(kNames[i], saved_[i]);
    setlocale(LC_ALL, "C");
  }
  // nullopt removes the variable, whereas an empty string would leave it set.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  // The constructor fills `saved_` in the order of this list and the destructor pairs the two by
  // index.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(LocaleTest, NumbersStayPlainWhileTheClockSeparatorFollowsTheUser) {
  constexpr const char* kComma = "de_DE.UTF-8";
  // Created only to learn whether the system has this locale, and freed at once; without it the
  // comma cases could not show anything.
  const locale_t comma = newlocale(LC_ALL_MASK, kComma, static_cast<locale_t>(nullptr));
  if (comma == static_cast<locale_t>(nullptr)) GTEST_SKIP() << kComma << " is not installed";
  freelocale(comma);

  using Value = std::optional<std::string>;
  struct Case {
    const char* name;
    Value lc_all, lc_numeric, lang;
    char separator;
    const char* ctype;  // the locale the rest of the program runs under; null: not checked
  };
  // The rows follow the order in which the system looks: LC_ALL beats everything, then the
  // variable of the category, then LANG. So "LC_ALL C" gives a point although the other two name
  // the comma locale.
  const Case cases[] = {
      {"LC_ALL comma", kComma, std::nullopt, std::nullopt, ',', kComma},
      {"LC_ALL C", "C", kComma, kComma, '.', "C"},
      {"LC_NUMERIC only", std::nullopt, kComma, "C", ',', "C"},
      {"LANG only", std::nullopt, std::nullopt, kComma, ',', kComma},
      {"no such locale", "xx_NOWHERE.UTF-8", std::nullopt, std::nullopt, '.', nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be created before the first Set, as it records the values it finds at that moment.
    const LocaleEnvironment restore;
    LocaleEnvironment::Set("LC_ALL", c.lc_all);
    LocaleEnvironment::Set("LC_NUMERIC", c.lc_numeric);
    // Removed so that the character type follows LC_ALL or LANG in each row and not the setting of
    // whoever runs the tests.
    LocaleEnvironment::Set("LC_CTYPE", std::nullopt);
    LocaleEnvironment::Set("LANG", c.lang);
    UseUserLocaleExceptNumbers();

    EXPECT_EQ(DecimalSeparator(), c.separator);
    if (c.ctype != nullptr) {
      EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), c.ctype);
    }
    // A null second argument only asks for the current setting and changes nothing.
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    // The C library takes its decimal separator from LC_NUMERIC: under the comma locale this would
    // give "1,5", and strtod below would stop at the point and return 2.
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(std::to_string(0.25), "0.250000");
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
  }
}

}  // namespace
