// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <sstream>

#include "AppError.h"
#include "CommandLine.h"
#include "Comparison.h"
#include "JsonOutput.h"
#include "Parts.h"
#include "PrintableText.h"
#include "Progress.h"
#include "PrometheusOutput.h"
#include "ResultJson.h"
#include "ResultStore.h"
#include "Session.h"
#include "TextOutput.h"
#include "Version.h"

namespace report {

namespace {

// What the window's error box says for the error in flight.
std::string ErrorBoxText() {
  return platform::ErrorBoxText(std::current_exception());
}

// Ctrl-C (SIGTERM, SIGHUP) asks for a stop only while the diagnostic runs;
// anywhere else it ends the program.
class CatchingInterrupts {
 public:
  explicit CatchingInterrupts(const ReportEnvironment& env) : env_(env) {
    env_.catch_interrupts(true);
  }
  ~CatchingInterrupts() { env_.catch_interrupts(false); }
  CatchingInterrupts(const CatchingInterrupts&) = delete;
  CatchingInterrupts& operator=(const CatchingInterrupts&) = delete;

 private:
  const ReportEnvironment& env_;
};

// What was wrong with a memory reading, naming the file: the physical
// figures, whose 0 / 0 is what ends a refresh; "" when nothing was.
std::string MemoryFault(const platform::MemoryStatus& status) {
  const std::string physical = platform::PhysicalMemoryFault(status);
  return physical.empty() ? platform::PageFileFault(status) : physical;
}

// Runs the parts in order; the first error ends the report there, after the
// part it ended has been read back as it stands. `detail`, asked when an
// error ended the part, says what the error box cannot: what it came from.
void RunParts(const Options& options, const ReportEnvironment& env, TextScreen& screen,
              session::Session& session, ReportData& data) {
  const auto part = [&](const char* name, auto run, auto collect,
                        const std::function<std::string()>& detail = {}) {
    if (data.error) return;
    env.entering(name);
    try {
      run();
    } catch (...) {
      data.error = ErrorBoxText();
      if (detail)
        if (const std::string d = detail(); !d.empty()) *data.error += " (" + d + ")";
    }
    try {
      collect();
    } catch (...) {
      if (!data.error) data.error = ErrorBoxText();
    }
  };
  // The record as far as the run got: the parts below fill it in.
  data.record = session.Record(data.started, false);
  part(
      "start-up",
      [&] {
        session.ProbeMachine(env.startup);
        session.Identify(env.startup);
      },
      [&] {
        data.cpu_info = CollectCpuInfo(screen);
        data.record.processor = session.Record(data.started, false).processor;
        data.parts.processor = true;
      });
  if (options.memory) {
    platform::MemoryStatus status;
    part(
        "the Ram Info reading",
        [&] {
          status = env.memory_status();
          session.RefreshMemory(status, env.startup.measure_clock);
        },
        [&] {
          data.ram_info = CollectRamInfo(screen);
          data.memory = MemoryOf(session.memory_page());
        },
        [&] { return MemoryFault(status); });
  }
  if (options.bench) {
    // --repeat: run after run on the same session, as RUN clicked again;
    // the report shows the last one with the spread of all.
    std::vector<Benchmark> runs;
    for (std::int32_t r = 0; r < options.repeat && !data.error; ++r)
      part(
          "the benchmark",
          [&] { session.RunBenchmark(env.benchmark, data.started, options.explain); },
          [&] {
            data.benchmark_page = CollectBenchmarkPage(screen);
            data.parts.benchmark = true;
            if (data.error) {
              // Only a complete run has marks to explain.
              data.record.benchmark = session.CurrentBenchmark(false);
            } else {
              runs.push_back(session.last_run()->benchmark);
              data.record.benchmark = runs.back();
            }
          });
    if (!data.error && runs.size() > 1) {
      session.SetLastRunBenchmark(results::WithSpread(runs));
      data.record.benchmark = session.last_run()->benchmark;
    }
  }
  DiagnosticOutcome outcome;
  if (options.diag)
    part(
        "the diagnostic",
        [&] {
          const CatchingInterrupts catching(env);
          RunDiagnostic(screen, session, options.selection, env.diagnostic, env.interrupt_requested,
                        outcome, env.steady_now);
        },
        [&] {
          data.diagnostic =
              CollectDiagnostic(screen, session.diagnostic_state(), options.selection, outcome);
        });
}

// The report as it goes out: one JSON document, the metrics or the text
// lines.
std::string ReportText(const Options& options, const ReportData& data) {
  if (options.prometheus) return PrometheusText(data);
  if (options.json) return results::JsonText(ToJson(data));
  std::ostringstream text;
  WriteText(data, text);
  return text.str();
}

// The RAM rows hold one block at a time, so a block the user chose must fit
// the memory available now; nothing runs when it does not.
std::optional<std::string> RefusedRamSize(const Options& options, const ReportEnvironment& env) {
  if (!options.ram_size_given) return std::nullopt;
  const std::uint64_t available = env.memory_status().avail_phys;
  const auto bytes = static_cast<std::uint64_t>(options.selection.ram_bytes);
  if (bytes <= available) return std::nullopt;
  // What was typed, and the figure it stands for unless it is beyond what a
  // number holds (the parsed size is then capped: no figure of the user's).
  const bool capped = options.selection.ram_bytes == std::numeric_limits<std::int64_t>::max();
  return "--ram-size: " + platform::MessageText(options.ram_size_text) +
         (capped ? "" : " (" + std::to_string(bytes >> 20) + " MiB)") + " is more than the " +
         std::to_string(available >> 20) + " MiB of memory available";
}

// More threads than processors would share processors and measure
// nothing more: refused, as a count out of range is.
std::optional<std::string> RefusedThreads(const Options& options, const ReportEnvironment& env) {
  const std::int32_t allowed =
      std::max(static_cast<std::int32_t>(env.allowed_processors().size()), 1);
  if (options.selection.threads <= allowed) return std::nullopt;
  return "--threads: " + std::to_string(options.selection.threads) + " is more than the " +
         std::to_string(allowed) + (allowed == 1 ? " processor" : " processors") +
         " the program may use";
}

// "0-3,8": a processor list as the kernel writes it.
std::string CpuListText(const std::vector<int>& processors) {
  std::string text;
  for (std::size_t i = 0; i < processors.size();) {
    std::size_t j = i;
    while (j + 1 < processors.size() && processors[j + 1] == processors[j] + 1) ++j;
    text += (text.empty() ? "" : ",") + std::to_string(processors[i]);
    if (j > i) text += "-" + std::to_string(processors[j]);
    i = j + 1;
  }
  return text;
}

// --processors: every one must be a processor the program may use now; a
// processor offline or outside the program's set is refused with the list
// of those it may use. "all" becomes that list.
std::optional<std::string> ChooseProcessors(Options& options, const ReportEnvironment& env) {
  if (!options.all_processors && options.selection.processors.empty()) return std::nullopt;
  const std::vector<int> allowed = env.allowed_processors();
  if (options.all_processors) {
    options.selection.processors = allowed;
    return std::nullopt;
  }
  std::vector<int> refused;
  for (const int p : options.selection.processors)
    if (std::find(allowed.begin(), allowed.end(), p) == allowed.end()) refused.push_back(p);
  if (refused.empty()) return std::nullopt;
  return "--processors: " + std::string(refused.size() == 1 ? "processor " : "processors ") +
         CpuListText(refused) + (refused.size() == 1 ? " is" : " are") +
         " offline or not one the program may use; it may use " +
         (allowed.empty() ? std::string("none") : CpuListText(allowed));
}

// A result file as the command line names it; a message and nothing else
// when it cannot be used.
std::optional<results::ResultRecord> Load(const std::string& path, std::ostream& err) {
  if (path.empty()) {
    err << kProgramName << ": --compare: an empty file name\n";
    return std::nullopt;
  }
  try {
    return results::LoadRecord(path);
  } catch (const results::ResultFileError& e) {
    err << kProgramName << ": " << platform::MessageText(e.what()) << '\n';
    return std::nullopt;
  }
}

std::string ComparisonText(const Options& options, const results::Comparison& c) {
  if (options.json) return results::JsonText(results::ComparisonJson(c));
  std::ostringstream text;
  results::WriteComparison(c, text);
  return platform::PrintableText(text.str(), true);
}

// --compare A B: two files, nothing run.
int CompareFiles(const Options& options, std::ostream& out, std::ostream& err) {
  const std::optional<results::ResultRecord> a = Load(options.compare[0], err);
  if (!a) return kExitUsage;
  const std::optional<results::ResultRecord> b = Load(options.compare[1], err);
  if (!b) return kExitUsage;
  int error = 0;
  if (!WriteOut(
          out,
          ComparisonText(options, results::Compare(*a, options.compare[0], *b, options.compare[1])),
          error))
    return ReportNotWritten(err, error);
  return kExitOk;
}

// Saves a complete run as a result file; the line on standard error says
// where, or why not. The file's path, or "" when it was not saved.
std::string SaveResult(session::Session& session, const ReportEnvironment& env, std::ostream& err) {
  try {
    const std::string path = session.SaveLastRun(env.results_folder());
    err << kProgramName << ": result saved to " << platform::PrintableText(path) << '\n';
    return path;
  } catch (const results::SaveError& e) {
    err << kProgramName << ": the result could not be saved: " << platform::PrintableText(e.what())
        << '\n';
    return {};
  }
}

}  // namespace

int RunReport(int argc, const char* const* argv, const ReportEnvironment& env, std::ostream& out,
              std::ostream& err) {
  Options options;
  if (const std::optional<int> done = ParseCommandLine(argc, argv, options, out, err)) return *done;
  if (const std::optional<std::string> refused = RefusedRamSize(options, env))
    return UsageError(err, *refused);
  if (const std::optional<std::string> refused = RefusedThreads(options, env))
    return UsageError(err, *refused);
  if (const std::optional<std::string> refused = ChooseProcessors(options, env))
    return UsageError(err, *refused);
  if (options.compare.size() == 2) return CompareFiles(options, out, err);
  // A is read before the minutes of the run, not after.
  std::optional<results::ResultRecord> compare_with;
  if (options.compare.size() == 1 && !(compare_with = Load(options.compare[0], err)))
    return kExitUsage;

  ReportData data;
  data.started = env.now();
  TextScreen screen;
  session::Session session(screen, kProgramName);
  {
    Progress progress(err, env.progress_to_terminal());
    screen.SetTextObserver(
        [&progress](platform::Control c, const std::string& text) { progress.Changed(c, text); });
    RunParts(options, env, screen, session, data);
    screen.SetTextObserver({});
  }
  // Only a complete run is a result.
  const bool complete = session.last_run() && !data.error;
  bool save_failed = false;
  std::string saved_path;
  if (complete && options.save) {
    env.entering("the saving of the result");
    saved_path = SaveResult(session, env, err);
    save_failed = saved_path.empty();
  }

  // A report that did not reach its reader (a full disk, a closed or
  // vanished standard output) must not pass for one: the stream's state
  // after the flush tells whether every byte was taken.
  env.entering("the writing of the report");
  std::string report;
  if (compare_with && complete) {
    report = ComparisonText(options,
                            results::Compare(*compare_with, options.compare[0], *session.last_run(),
                                             saved_path.empty() ? "this run" : saved_path));
  } else {
    report = ReportText(options, data);
  }
  int write_errno = 0;
  const bool written = WriteOut(out, report, write_errno);

  if (data.error) err << platform::PrintableText(*data.error) << '\n';
  if (!written) return ReportNotWritten(err, write_errno);
  if (data.error) return kExitRunError;
  if (data.diagnostic &&
      (data.diagnostic->errors_found > 0 || data.diagnostic->hardware.HasFindings()))
    return kExitWrongValues;
  if (save_failed) return kExitNotSaved;
  return kExitOk;
}

}  // namespace report
