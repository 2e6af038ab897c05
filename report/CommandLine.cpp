// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "DiagnosticRows.h"
#include "PrintableText.h"
#include "RowTable.h"
#include "SizeText.h"
#include "Topology.h"
#include "Version.h"

namespace report {

namespace {

// Turns the command line into an Options value, or into an exit status when the program should end
// at once. Validators check each argument's text while CLI11 parses; the texts are converted only
// afterwards, by the same helpers with the same bounds, which is why those later conversions are
// dereferenced without a test. Rules that depend on several options together, such as --repeat
// with --bench, come after parsing, once a single --compare file has switched the benchmark on.
// Help, version and usage messages go to the streams the caller passes in.
constexpr const char* kDescription =
    "Runs the measurements of Velistra Multi Core without a window and prints what the "
    "window would show.\n"
    "Without options: the start-up probing (its progress on standard error when that is a "
    "terminal) and the CPU Info page, with the details its hints give.";

// The help's end; the diagnostic's rows come between its two parts.
constexpr const char* kFooterStart =
    "Parts run in the order CPU Info (always), Ram Info, benchmark, diagnostic.\n"
    "Diagnostic rows, top to bottom: ";
// Opens with the full stop that closes the row list, which is inserted directly before it. The
// exit statuses are written out as text, not built from the kExit constants, so a changed constant
// needs a change here too.
constexpr const char* kFooterEnd =
    ".\n"
    "Ctrl-C, SIGTERM or SIGHUP during the diagnostic stops it as \"Stop it\" would and the "
    "report shows what it found; a second one ends the program. Elsewhere they end the "
    "program with one line on standard error and no report.\n"
    "\n"
    "Exit status:\n"
    "  0  all went well\n"
    "  1  the diagnostic counted wrong values, or the hardware reported errors or throttling "
    "during it\n"
    "  2  usage error\n"
    "  3  an error ended a run (its message on standard error)\n"
    "  4  the report could not be written (standard output full, closed or gone)\n"
    "  5  the result could not be saved (the report itself was written)\n"
    "\n"
    "VELISTRA_SYSFS_ROOT, when set, is a folder laid out like / where the diagnostic reads the "
    "hardware's reports (EDAC, throttling, temperatures, clocks, proc/interrupts) instead of the "
    "machine's own.\n"
    "\n"
    "Every complete benchmark run is saved as a result file in $XDG_DATA_HOME/velistra/results "
    "(else ~/.local/share/velistra/results); one line on standard error says where.";

// CLI11 may spread a message over lines; the report gives one, and the
// words of the command line it quotes reach the terminal as plain text.
std::string OneLine(std::string text) {
  // Line breaks become blanks before the end is trimmed, so a message that ended in a line break
  // or a blank now ends in its last visible character. The ends_with test below relies on that.
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // An empty word leaves nothing to read after the colon.
  if (text.ends_with("was not expected:")) text += " an empty argument";
  return platform::MessageText(text);
}

// A value as a message quotes it: in quotes when it is empty or has blanks
// that would otherwise not be seen.
std::string Quoted(std::string_view value) {
  // An argument of "a b" is shown as 'a b', while 65 is shown bare.
  if (value.empty() || value.find_first_of(" \t") != std::string_view::npos)
    return "'" + std::string(value) + "'";
  return std::string(value);
}

// A number as the command line gives it: decimal digits only, without a
// sign, blanks, a base prefix or leading zeros (so that "010" is neither
// eight nor ten), from `low` to `high`.
std::optional<std::int32_t> PlainNumber(std::string_view text, std::int32_t low,
                                        std::int32_t high) {
  // Ten digits are enough for 2147483647, the largest 32-bit value, and can never overflow the
  // 64-bit variable below. A lone "0" passes this line; whether it is accepted depends on `low`.
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return {};
  // With only digits left, from_chars must consume the whole text, so its result needs no check.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  // The comparison is made in 64 bits: 9999999999 is refused here rather than wrapped by the cast.
  if (value < low || value > high) return {};
  return static_cast<std::int32_t>(value);
}

std::string NotInRange(std::string_view value, std::int32_t low, std::int32_t high) {
  return "Value " + Quoted(value) + " not in range " + std::to_string(low) + " to " +
         std::to_string(high);
}

std::string RangeName(std::int32_t low, std::int32_t high) {
  return "INT in [" + std::to_string(low) + " - " + std::to_string(high) + "]";
}

// Row numbers on the command line run from 1 to this one; the selection is indexed from 0, so one
// is subtracted when a row is stored.
constexpr std::int32_t kLastRow = static_cast<std::int32_t>(diag::kRowCount);
constexpr std::int32_t kMostPasses = std::numeric_limits<std::int32_t>::max();

// The elements of one --rows list.
std::vector<std::string_view> ListElements(std::string_view list) {
  // The elements are views into `list`, so the string behind it must outlive them. There is always
  // at least one: "" gives one empty element, and "1,,2" gives "1", "" and "2".
  std::vector<std::string_view> elements;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    // Without a further comma the length is npos minus `start`, still far more than what remains,
    // and substr cuts it to the end of the list.
    elements.push_back(list.substr(start, comma - start));
    if (comma == std::string_view::npos) return elements;
    start = comma + 1;
  }
}

// Every element a row number; an empty one (",," or a list of nothing) is
// a slip of the pen, not "no row".
const CLI::Validator kRowList(
    [](std::string& list) -> std::string {
      // Stops at the first bad element. Duplicates pass, since naming a row twice only sets its
      // flag twice.
      for (const std::string_view element : ListElements(list)) {
        if (element.empty()) return "empty entry in " + Quoted(list);
        if (!PlainNumber(element, 1, kLastRow)) return NotInRange(element, 1, kLastRow);
      }
      // To CLI11 an empty string means that the value is accepted; any other text is the error
      // message.
      return {};
    },
    RangeName(1, kLastRow));

// --threads: a count, or "all" for one thread per processor. A count above
// the processors the program may use is refused after parsing, where the
// machine is known (Report.cpp).
constexpr std::int32_t kMostThreads = 1024;
const CLI::Validator kThreadCount(
    [](std::string& value) -> std::string {
      // Zero is refused here, which leaves 0 free to stand for "all" in the selection later.
      if (value == "all" || PlainNumber(value, 1, kMostThreads)) return {};
      return NotInRange(value, 1, kMostThreads) + " (or all)";
    },
    RangeName(1, kMostThreads) + " or all");

const CLI::Validator kPassCount(
    [](std::string& value) -> std::string {
      return PlainNumber(value, 1, kMostPasses) ? std::string() : NotInRange(value, 1, kMostPasses);
    },
    RangeName(1, kMostPasses));

// --processors: a kernel processor list ("0-3,8,10-11") of at least one
// processor, or "all". Whether the program may use them is asked after
// parsing, where the machine is known (Report.cpp).
const CLI::Validator kProcessorList(
    [](std::string& value) -> std::string {
      if (value == "all") return {};
      // Two different failures: no list at all means malformed text such as "3-1", while an empty
      // list comes from a blank argument, which the parser itself accepts.
      const std::optional<std::vector<int>> list = platform::ParseCpuList(value);
      if (!list) return "Malformed processor list " + Quoted(value) + ": give e.g. 0-3,8,10-11";
      if (list->empty()) return "The processor list " + Quoted(value) + " names no processor";
      return {};
    },
    "LIST|all");

// --duration: a whole number and the unit s, m or h, from one second to a
// week.
constexpr std::int64_t kLongestDuration = 7 * 24 * 3600;
std::optional<std::int64_t> DurationSeconds(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const char unit = text.back();
  // Zero marks an unknown unit and is refused on the next line.
  const std::int64_t scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : 0;
  if (scale == 0) return std::nullopt;
  // The lower bound of 1 refuses "0s". The upper bound is the week in seconds, whatever the unit,
  // so "169h" still passes here and is caught by the product below.
  const std::optional<std::int32_t> number =
      PlainNumber(text.substr(0, text.size() - 1), 1, static_cast<std::int32_t>(kLongestDuration));
  // The product is 64-bit because `scale` is. 168h gives 604800 seconds and is accepted; 169h
  // gives 608400 and is refused. The largest possible product, 604800 * 3600, would not fit in 32
  // bits.
  if (!number || *number * scale > kLongestDuration) return std::nullopt;
  return *number * scale;
}
const CLI::Validator kDuration(
    [](std::string& value) -> std::string {
      if (DurationSeconds(value)) return {};
      return "Malformed or out-of-range duration " + Quoted(value) +
             ": give a whole number with the unit s, m or h, from 1s to 168h (e.g. 90s, 10m, 2h)";
    },
    "TIME");

constexpr std::int32_t kMostRetests = 10;
const CLI::Validator kRetestCount(
    [](std::string& value) -> std::string {
      // "0" is matched as text, as the conversion after parsing does too; "00" is refused for its
      // leading zero.
      return value == "0" || PlainNumber(value, 1, kMostRetests)
                 ? std::string()
                 : NotInRange(value, 0, kMostRetests);
    },
    RangeName(0, kMostRetests));

// --seed: as the report gives it ("0x" and up to 16 hexadecimal digits) or
// in decimal, a 64-bit value.
std::optional<std::uint64_t> SeedValue(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    // from_chars does not accept a base prefix, so it is removed first. A bare "0x" then leaves an
    // empty text, which is refused.
    text.remove_prefix(2);
    base = 16;
  }
  // Sixteen hexadecimal digits are exactly 64 bits, and 2^64 - 1 has twenty decimal digits.
  // Leading zeros are allowed within these lengths, unlike in PlainNumber.
  if (text.empty() || text.size() > (base == 16 ? 16u : 20u)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // A twenty-digit decimal can still exceed 64 bits; from_chars reports that through `ec`. The
  // pointer test refuses trailing characters, as in "12x".
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}
const CLI::Validator kSeed(
    [](std::string& value) -> std::string {
      return SeedValue(value) ? std::string()
                              : "Malformed seed " + Quoted(value) +
                                    ": give the report's seed (0x and up to 16 hexadecimal "
                                    "digits) or a decimal number below 2^64";
    },
    "SEED");

// --help and --version: their text is the report, and lost like one when it
// cannot be written.
int Answer(const std::string& text, std::ostream& out, std::ostream& err) {
  // Help sent to a full disk therefore ends with the write error status, not with success.
  int error = 0;
  return WriteOut(out, text, error) ? kExitOk : ReportNotWritten(err, error);
}

}  // namespace

bool WriteOut(std::ostream& out, const std::string& text, int& error) {
  // Cleared so that an error left by an earlier call is not reported as the cause of this one.
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Buffered text may fail only when it is pushed out, so the flush has to come before both errno
  // and the stream state are read.
  out.flush();
  error = errno;
  // The stream state alone decides success. `error` may be 0 after a failure, for instance when
  // the stream had already failed and nothing was tried.
  return !out.fail();
}

int ReportNotWritten(std::ostream& err, int write_errno) {
  // Without an errno the cause and its colon are left out.
  err << kProgramName << ": the report could not be written to standard output"
      << (write_errno != 0 ? std::string(": ") + std::strerror(write_errno) : std::string())
      << '\n';
  return kExitWriteError;
}

int UsageError(std::ostream& err, const std::string& message) {
  err << kProgramName << ": " << message << '\n'
      << "Run '" << kProgramName << " --help' for more information.\n";
  return kExitUsage;
}

// Returns nothing when the program should go on with `options`, otherwise the status to exit with,
// after the text has been written. CLI11 stores some values in `options` while it parses, so after
// a usage error they may be partly filled.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app(kDescription, kProgramName);
  app.footer(kFooterStart + diag::RowList() + kFooterEnd);
  app.set_version_flag("--version", std::string(kProgramName) + " " + platform::kProgramVersion);
  app.add_flag("--memory", options.memory, "One reading of the Ram Info figures");
  app.add_flag("--bench", options.bench,
               "The whole benchmark (RUN): " + std::to_string(bench::kTimedRows) +
                   " rows with their marks, the three scores, the total and the checksum; "
                   "takes minutes");
  CLI::Option* diag = app.add_flag(
      "--diag", options.diag, "One pass of the stability diagnostic (\"Test it\") over all rows");
  // Each --rows takes one list; a word after it is no row but a stray
  // argument. The numbers are checked here, not by CLI11's conversion,
  // which would take "+5", " 5", "0x10" and "1,,2".
  std::vector<std::string> row_lists;
  app.add_option(
         "--rows", row_lists,
         "The diagnostic rows to run, numbers 1 to " + std::to_string(kLastRow) + " (e.g. 1,2,7)")
      ->allow_extra_args(false)
      ->check(kRowList)
      ->type_name("LIST")
      ->needs(diag);
  // Kept as text, like the other checked values below, so that PlainNumber decides what a number
  // is and not CLI11's conversion.
  std::string passes;
  CLI::Option* passes_option =
      app.add_option("--passes", passes,
                     "Diagnostic passes to run (default 1), as \"Repeat checked\" would")
          ->check(kPassCount)
          ->type_name("N")
          ->needs(diag);
  CLI::Option* ram_size =
      app.add_option(
             "--ram-size", options.selection.ram_bytes,
             "The block of the RAM rows (default 64M): a whole number with the unit K, M, G "
             "or T, up to the memory available")
          ->transform(CLI::Validator(
              [&options](std::string& text) -> std::string {
                // The text as typed is saved before it is overwritten below.
                options.ram_size_text = text;
                const std::optional<std::int64_t> bytes = platform::ParseSize(text);
                if (!bytes)
                  return "Malformed size " + Quoted(text) +
                         ": give a whole number with the unit K, M, G or T, e.g. 64M or 1G";
                // ParseSize accepts "0K" as a valid size of zero, so zero needs its own refusal.
                if (*bytes == 0) return "A block of " + text + " holds nothing: give at least 1K";
                // A transform may rewrite the argument: "64M" becomes "67108864", which CLI11 then
                // converts into ram_bytes.
                text = std::to_string(*bytes);
                return "";
              },
              ""))
          ->allow_extra_args(false)
          ->type_name("SIZE")
          ->needs(diag);
  std::string threads;
  CLI::Option* threads_option =
      app.add_option("--threads", threads,
                     "Full load: each checked row runs on N processors at once, N up to the "
                     "processors the program may use (\"all\": every one of them; default 1), each "
                     "thread with a block of its own; the RAM rows' threads share --ram-size out "
                     "equally")
          ->check(kThreadCount)
          ->type_name("N|all")
          ->needs(diag);
  std::string processors;
  // Excludes --threads because the list already fixes the number of threads, one for each
  // processor.
  app.add_option("--processors", processors,
                 "Full load on exactly these processors, one thread each: a list as the kernel "
                 "writes them (e.g. 0-3,8,10-11) or \"all\"; each must be online and one the "
                 "program may use")
      ->check(kProcessorList)
      ->type_name("LIST|all")
      ->allow_extra_args(false)
      ->excludes(threads_option)
      ->needs(diag);
  std::string duration;
  // Excludes --passes, since each of the two sets when the run ends.
  app.add_option("--duration", duration,
                 "Repeat the passes until TIME is up (e.g. 90s, 10m, 2h; at most a week); "
                 "the pass in flight then stops as \"Stop it\" would")
      ->check(kDuration)
      ->type_name("TIME")
      ->excludes(passes_option)
      ->needs(diag);
  std::string retest;
  app.add_option("--retest", retest,
                 "After a pass in which a row met wrong values, run that row N more times "
                 "(0 to 10, default 0) on each processor that met them, alone on it, and say "
                 "whether they came back")
      ->check(kRetestCount)
      ->type_name("N")
      ->needs(diag);
  std::string seed;
  app.add_option("--seed", seed,
                 "The seed of the random fill, as a report gives it: the run writes that run's "
                 "patterns again (default: a fresh seed each run)")
      ->check(kSeed)
      ->type_name("SEED")
      ->needs(diag);
  CLI::Option* json =
      app.add_flag("--json", options.json,
                   "Print one JSON document of everything that was run instead of text lines");
  bool no_save = false;
  app.add_flag("--no-save", no_save,
               "Do not save the benchmark's results as a result file (saved by default)");
  // Does not declare that it needs --bench, because a single --compare file switches the benchmark
  // on only after parsing. The requirement is checked there instead, so "--compare A.json --repeat
  // 5" is accepted.
  std::string repeat;
  CLI::Option* repeat_option =
      app.add_option(
             "--repeat", repeat,
             "With --bench: run the benchmark N times; each row's and the total's median, min, max "
             "and coefficient of variation; the result file carries them")
          ->check(kPassCount)
          ->type_name("N");
  CLI::Option* compare =
      app.add_option("--compare", options.compare,
                     "Compare result file A with B, or with a fresh run (saved unless "
                     "--no-save): every row side by side with the ratio B/A")
          ->expected(1, 2)
          ->allow_extra_args(false)
          ->type_name("A.json [B.json]");
  // --bench is not excluded here: it is allowed with one file and refused with two, which is known
  // only after parsing. CLI11 looks "--memory" up by name at this call, so that option has to be
  // registered before this line.
  compare->excludes("--memory")->excludes(diag);
  // Starts as "text", so the comparisons after parsing also hold when the option is not given.
  std::string format = "text";
  app.add_option("--format", format,
                 "How the report is written: text (the default), json (as --json) or "
                 "prometheus (the text exposition format that a node exporter's textfile "
                 "collector reads)")
      ->check(CLI::IsMember({"text", "json", "prometheus"}))
      ->type_name("FORMAT")
      ->excludes(json);
  CLI::Option* explain =
      app.add_flag("--explain", options.explain,
                   "With --bench: what each row's kernel did, how long it took and how its "
                   "mark came from that")
          ->needs("--bench");

  // CLI11 reports requests for help and version as exceptions derived from ParseError. Their
  // handlers must come before the general one, or both would end as usage errors.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    return Answer(std::string(e.what()) + '\n', out, err);
  } catch (const CLI::CallForHelp&) {
    return Answer(app.help(), out, err);
  } catch (const CLI::ParseError& e) {
    return UsageError(err, OneLine(e.what()));
  }
  // Records whether the option was present, which the byte count alone cannot tell when someone
  // types the default size.
  options.ram_size_given = ram_size->count() > 0;
  options.save = !no_save;
  // Must come before the --repeat check below, which looks at the final value of `bench`.
  if (options.compare.size() == 1) options.bench = true;  // B is a fresh run
  if (options.compare.size() == 2 && options.bench)
    return UsageError(err, "--compare with two files runs nothing: leave out --bench");
  if (repeat_option->count() > 0) {
    if (!options.bench) return UsageError(err, "--repeat requires --bench");
    // kPassCount has accepted this text with the same bounds, so there is always a value. The
    // conversions below rest on their validators in the same way; changing the bounds in one place
    // only would break that.
    options.repeat = *PlainNumber(repeat, 1, kMostPasses);
  }
  // Only ever switches JSON on, so a --json flag is kept while `format` is still "text".
  if (format == "json") options.json = true;
  options.prometheus = format == "prometheus";
  if (options.prometheus && explain->count() > 0)
    return UsageError(err,
                      "--explain writes text lines: it cannot be combined with --format "
                      "prometheus");
  if (options.prometheus && !options.compare.empty())
    return UsageError(err,
                      "--compare writes text or JSON: it cannot be combined with --format "
                      "prometheus");
  if (!row_lists.empty()) {
    // The preset rows are cleared once, before the first list, so that only named rows run and
    // several --rows add up: "--rows 1,2 --rows 7" sets indices 0, 1 and 6. Without --rows the
    // preset selection stays.
    options.selection.rows.fill(false);
    for (const std::string& list : row_lists)
      for (const std::string_view element : ListElements(list))
        options.selection.rows[static_cast<std::size_t>(*PlainNumber(element, 1, kLastRow) - 1)] =
            true;
  }
  // An empty text means that the option was not given, since the validators refuse an empty
  // argument. The same test serves the options below.
  if (!passes.empty()) options.selection.passes = *PlainNumber(passes, 1, kMostPasses);
  // "all" is stored as 0, a count that cannot be typed.
  if (!threads.empty())
    options.selection.threads = threads == "all" ? 0 : *PlainNumber(threads, 1, kMostThreads);
  if (!processors.empty()) {
    // For "all" the list in the selection is left as it was and only this flag tells; an explicit
    // list is stored in ascending order with duplicates removed, as ParseCpuList gives it.
    options.all_processors = processors == "all";
    if (!options.all_processors) options.selection.processors = *platform::ParseCpuList(processors);
  }
  if (!duration.empty())
    options.selection.duration = std::chrono::seconds(*DurationSeconds(duration));
  if (!retest.empty())
    options.selection.retests = retest == "0" ? 0 : *PlainNumber(retest, 1, kMostRetests);
  if (!seed.empty()) options.selection.seed = SeedValue(seed);
  return std::nullopt;
}

}  // namespace report
