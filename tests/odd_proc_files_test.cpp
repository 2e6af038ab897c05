// SPDX-License-Identifier: GPL-3.0-or-later
// Odd /proc/meminfo and /proc/cpuinfo contents, read from files by the
// platform layer's readers and shown through the Ram Info page: each gives
// a clear fallback or error, never a negative figure, never a control
// character, and never an unbounded read.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "AppError.h"
#include "FileHead.h"
#include "MemoryPage.h"
#include "MemoryStatus.h"
#include "PrintableText.h"
#include "ProcessorKey.h"
#include "RecordingScreen.h"
#include "Startup.h"

using platform::Control;

namespace {

std::string Fixture(const char* name) {
  return std::string(VELISTRA_FIXTURES) + "/" + name;
}

// One refresh of the Ram Info page on what the reader made of a fixture.
struct Shown {
  std::string error = "no error";
  testing_support::RecordingScreen screen;
  sysinfo::MemoryPageState state;
};

void ShowOnTheRamInfoPage(const platform::MemoryStatus& status, Shown& shown) {
  std::string clock;
  try {
    sysinfo::RefreshMemoryPage(shown.screen, shown.state, status, clock, [] {
      return sysinfo::ClockReading{"2000.000", 2e9};
    });
  } catch (const platform::AppError& e) {
    shown.error = e.what();
  }
}

TEST(OddMemInfoTest, EachFileGivesAFallbackOrAnErrorAndNoNegativeFigure) {
  struct Case {
    const char* file;
    const char* error;           // of the refresh, "no error" when it goes through
    const char* physical_fault;  // what the reader's figures say is wrong
    const char* page_file_fault;
    const char* physical_in_use;  // Panel22
    const char* load;             // Label24, "" when the refresh ended first
  };
  const Case cases[] = {
      {"meminfo_normal", "no error", "", "", "852628 Kbyte", "3%"},
      {"meminfo_empty", "Invalid floating point operation",
       "no usable MemTotal; no usable MemAvailable", "no usable SwapTotal; no usable SwapFree",
       "0 Kbyte", ""},
      {"no_such_file", "Invalid floating point operation",
       "no usable MemTotal; no usable MemAvailable", "no usable SwapTotal; no usable SwapFree",
       "0 Kbyte", ""},
      {"meminfo_memtotal_zero", "Invalid floating point operation",
       "MemTotal is 0 kB; MemAvailable above MemTotal", "", "0 Kbyte", ""},
      {"meminfo_available_above_total", "no error", "MemAvailable above MemTotal", "", "0 Kbyte",
       "0%"},
      {"meminfo_swapfree_above_swaptotal", "no error", "", "SwapFree above SwapTotal",
       "852628 Kbyte", "3%"},
      // Numbers too large for 64 bits, beyond 2^63 bytes, signed or in hex.
      {"meminfo_absurd", "Invalid floating point operation",
       "no usable MemTotal; no usable MemAvailable", "no usable SwapTotal; no usable SwapFree",
       "0 Kbyte", ""},
      // Units other than kB are not guessed at.
      {"meminfo_wrong_units", "Invalid floating point operation",
       "no usable MemTotal; no usable MemAvailable", "", "0 Kbyte", ""},
      // Kernels before 3.14: MemFree stands in for MemAvailable.
      {"meminfo_without_memavailable", "no error", "", "", "1543356 Kbyte", "6%"},
      // MemTotal alone: what is in use cannot be known, and is not shown as
      // all of it.
      {"meminfo_only_memtotal", "no error", "no usable MemAvailable",
       "no usable SwapTotal; no usable SwapFree", "N/A", "N/A"},
  };
  for (const Case& c : cases) {
    const std::string path = Fixture(c.file);
    const platform::MemoryStatus status =
        platform::ReadMemoryStatus(path.c_str(), Fixture("self_status").c_str());
    const auto named = [&](const char* fault) {
      return *fault ? path + ": " + fault : std::string();
    };
    EXPECT_EQ(platform::PhysicalMemoryFault(status), named(c.physical_fault)) << c.file;
    EXPECT_EQ(platform::PageFileFault(status), named(c.page_file_fault)) << c.file;
    EXPECT_EQ(status.avail_virtual, platform::kUserAddressSpace - 307200 * 1024) << c.file;

    Shown shown;
    ShowOnTheRamInfoPage(status, shown);
    EXPECT_EQ(shown.error, c.error) << c.file;
    EXPECT_EQ(shown.screen.Text(Control::Panel22), c.physical_in_use) << c.file;
    EXPECT_EQ(shown.screen.Text(Control::Label24), c.load) << c.file;
    // Figures that cannot be known are not given as values either.
    EXPECT_EQ(shown.state.figures.has_value(),
              std::string(c.error) == "no error" && std::string(c.load) != "N/A")
        << c.file;
    if (shown.error == "no error") {
      EXPECT_EQ(shown.screen.Text(Control::Panel23), "2000.000 Mhz") << c.file;
    }
    for (const auto& [control, text] : shown.screen.texts)
      EXPECT_EQ(text.find('-'), std::string::npos)
          << c.file << ": " << platform::ControlName(control) << " = " << text;
    // Whatever is odd is said in the hints of the slots it concerns.
    EXPECT_EQ(shown.screen.hints[Control::Panel22],
              sysinfo::InconsistentFiguresHint(named(c.physical_fault),
                                               status.avail_phys > status.total_phys))
        << c.file;
    EXPECT_EQ(shown.screen.hints[Control::Panel20],
              sysinfo::InconsistentFiguresHint(named(c.page_file_fault),
                                               status.avail_page_file > status.total_page_file))
        << c.file;
  }
}

TEST(OddCpuInfoTest, EachFileGivesTheRecordOrNothingInPlainText) {
  struct Case {
    const char* file;
    bool readable;
    const char* name;
    const char* vendor;
    const char* identifier;
  };
  const Case cases[] = {
      {"cpuinfo_normal", true, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "GenuineIntel",
       "x86 Family 6 Model 158 Stepping 10"},
      // Escape sequences, BEL, NUL, DEL, a C1 control and a stray byte.
      {"cpuinfo_control_characters", true, "Fast?[31m CPU? ??6n?", "Genuine?[2J?]0;owned?Vendor",
       "x86 Family 6? Model 158 Stepping 10"},
      // No name of its own: the processor's brand string, not the name of
      // the next processor's record.
      {"cpuinfo_without_model_name", true, "  Brand CPU @ 3.0GHz", "GenuineIntel",
       "x86 Family 6 Model 158 Stepping 10"},
      {"cpuinfo_empty_model_name", true, "  Brand CPU @ 3.0GHz", "AuthenticAMD",
       "x86 Family 26 Model 2 Stepping 1"},
      // An empty vendor and no stepping: the fields stay empty, not taken
      // from the next processor's record.
      {"cpuinfo_empty_fields", true, "Some CPU", "", ""},
      {"cpuinfo_empty", false, "", "", ""},
      {"no_such_file", false, "", "", ""},
  };
  const auto brand = [] { return std::string("  Brand CPU @ 3.0GHz"); };
  for (const Case& c : cases) {
    const auto key = platform::ReadProcessorKey(Fixture(c.file).c_str(), brand);
    EXPECT_EQ(key.has_value(), c.readable) << c.file;
    if (!key) continue;
    EXPECT_EQ(key->processor_name_string, c.name) << c.file;
    EXPECT_EQ(key->vendor_identifier, c.vendor) << c.file;
    EXPECT_EQ(key->identifier, c.identifier) << c.file;
    // On the CPU Info page an empty field keeps the slot's N/A.
    testing_support::RecordingScreen screen;
    for (Control slot : {Control::Panel4, Control::Panel5, Control::Panel6})
      screen.texts[slot] = "N/A";
    sysinfo::StartupEnvironment env;
    env.measure_clock = [] { return sysinfo::ClockReading{"2000.000", 2e9}; };
    env.processor_key = [&key] { return key; };
    sysinfo::Identification id;
    std::string clock;
    bool stop_flag = false;
    sysinfo::ShowIdentification(screen, id, clock, stop_flag, env.measure_clock(), env);
    EXPECT_EQ(screen.Text(Control::Panel5), *c.identifier ? c.identifier : "N/A") << c.file;
    EXPECT_EQ(screen.Text(Control::Panel6), *c.vendor ? c.vendor : "N/A") << c.file;
    EXPECT_EQ(id.Vendor, c.vendor) << c.file;
  }
  // By default the name comes from this machine's own processor, which
  // every x86-64 processor states (cpuid 0x80000002..4).
  const std::string own = platform::ProcessorBrandString();
  EXPECT_FALSE(own.empty());
  EXPECT_EQ(platform::PrintableText(own), own);
  EXPECT_EQ(platform::ReadProcessorKey(Fixture("cpuinfo_without_model_name").c_str())
                ->processor_name_string,
            own);
}

TEST(OddCpuInfoTest, EndlessOrHugeFilesAreReadOnlyAsFarAsTheLimit) {
  // /dev/zero never ends: without a limit the reader would never return.
  const auto zeros = platform::ReadProcessorKey("/dev/zero", nullptr);
  EXPECT_FALSE(zeros.has_value());  // no line, no field
  const auto noise = platform::ReadFileHead("/dev/urandom", platform::kProcessorRecordLimit);
  ASSERT_TRUE(noise.has_value());
  EXPECT_LE(noise->size(), platform::kProcessorRecordLimit);
  const auto random_key = platform::ReadProcessorKey("/dev/urandom", nullptr);
  if (random_key) {
    for (const std::string* field : {&random_key->processor_name_string,
                                     &random_key->vendor_identifier, &random_key->identifier})
      EXPECT_EQ(platform::PrintableText(*field), *field);
  }
  const platform::MemoryStatus endless = platform::ReadMemoryStatus("/dev/zero", "/dev/zero");
  EXPECT_EQ(endless.total_phys, 0u);

  // A first record whose name line runs past the limit: the cut line is
  // not taken, and the name comes from the processor.
  const std::string path = testing::TempDir() + "cpuinfo_huge_name";
  {
    std::ofstream huge(path);
    huge << "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: "
         << std::string(4 * platform::kProcessorRecordLimit, 'x') << "\n\n";
  }
  const auto key = platform::ReadProcessorKey(path.c_str(), [] { return std::string("Brand"); });
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->vendor_identifier, "GenuineIntel");
  EXPECT_EQ(key->processor_name_string, "Brand");
  std::remove(path.c_str());
}

TEST(PrintableTextTest, ControlCharactersAndBrokenUtf8BecomeQuestionMarks) {
  struct Case {
    std::string text;
    std::string printable;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"\x1b[2J\a\t\r", "?[2J???"},
      {std::string("a\0b", 3), "a?b"},
      {"\x7f", "?"},
      {"\xc2\x9b"
       "6n",
       "?6n"},  // C1 CSI, encoded
      {"\x9b"
       "6n",
       "?6n"},  // C1 CSI, raw byte
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xc0\xaf", "??"},            // overlong '/'
      {"\xed\xa0\x80", "???"},       // a surrogate
      {"\xe2\x82", "??"},            // cut short
      {"\xf4\x90\x80\x80", "????"},  // above U+10FFFF
      // Bidirectional controls and the line and paragraph separators:
      // U+202E, U+2066, U+2069, U+200F, U+061C, U+2028, U+2029; their
      // neighbours U+2027, U+202F, U+2065 (not assigned), U+206A stay.
      {"a\xe2\x80\xae"
       "b\xe2\x81\xa6"
       "c\xe2\x81\xa9"
       "d\xe2\x80\x8f\xd8\x9c",
       "a?b?c?d??"},
      {"x\xe2\x80\xa8"
       "y\xe2\x80\xa9"
       "z",
       "x?y?z"},
      {"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
       "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::PrintableText(c.text), c.printable) << c.printable;
  EXPECT_EQ(platform::PrintableText("one\ntwo\x1b", true), "one\ntwo?");
  EXPECT_EQ(platform::PrintableText("one\ntwo"), "one?two");
}

// Text from outside in a line of the program's own: one line, at most the
// limit's characters (code points, so a cut never splits one), "…" where cut.
TEST(PrintableTextTest, OneLineTextStaysOnItsLineAndWithinItsLength) {
  const std::string euro = "\xe2\x82\xac";
  const std::string ellipsis = "\xe2\x80\xa6";
  struct Case {
    std::string text;
    std::size_t limit;
    std::string shown;
  };
  const Case cases[] = {
      {"AMD EPYC\n\nRow  A  B\nALU", 80, "AMD EPYC??Row  A  B?ALU"},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef" + ellipsis},
      {euro + euro + euro, 2, euro + euro + ellipsis},
      {"", 3, ""},
      {std::string(131000, 'x'), 80, std::string(80, 'x') + ellipsis},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::OneLineText(c.text, c.limit), c.shown) << c.text;
}

}  // namespace
