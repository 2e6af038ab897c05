#include "Report.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <sstream>

#include "CommandLine.h"
#include "JsonOutput.h"
#include "Parts.h"
#include "PrintableText.h"
#include "Progress.h"
#include "ReportVersion.h"
#include "TextOutput.h"

namespace report {

namespace {

// What the window's error box says for the error in flight.
std::string ErrorBoxText() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "Out of memory.";
  } catch (const std::exception& e) {
    return std::string(e.what()) + ".";
  }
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
void RunParts(const Options& options, const ReportEnvironment& env, Session& session,
              ReportData& data) {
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
  part("start-up", [&] { RunStartup(session, env.startup); },
       [&] { data.cpu_info = CollectCpuInfo(session.screen); });
  if (options.memory) {
    platform::MemoryStatus status;
    part(
        "the Ram Info reading",
        [&] {
          status = env.memory_status();
          ReadMemory(session, status, env.startup.measure_clock);
        },
        [&] { data.ram_info = CollectRamInfo(session.screen); },
        [&] { return MemoryFault(status); });
  }
  if (options.bench)
    part("the benchmark", [&] { RunBench(session, env.benchmark); },
         [&] { data.benchmark = CollectBenchmark(session.screen, session.results); });
  if (options.diag)
    part(
        "the diagnostic",
        [&] {
          const CatchingInterrupts catching(env);
          RunDiagnostic(session, options.selection, env.diagnostic, env.interrupt_requested);
        },
        [&] {
          data.diagnostic =
              CollectDiagnostic(session.screen, session.diag_state, options.selection);
        });
}

// The report as it goes out: one JSON document or the text lines.
std::string ReportText(const Options& options, const ReportData& data) {
  if (options.json)
    return ToJson(data).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
           '\n';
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
  return "--ram-size: " + std::to_string(bytes >> 20) + " MiB is more than the " +
         std::to_string(available >> 20) + " MiB of memory available";
}

}  // namespace

std::string UtcTimeText(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

int RunReport(int argc, const char* const* argv, const ReportEnvironment& env, std::ostream& out,
              std::ostream& err) {
  Options options;
  if (const std::optional<int> done = ParseCommandLine(argc, argv, options, out, err)) return *done;
  if (const std::optional<std::string> refused = RefusedRamSize(options, env))
    return UsageError(err, *refused);

  ReportData data;
  data.version = kProgramVersion;
  data.time = UtcTimeText(env.now());
  {
    Session session;
    Progress progress(err, env.progress_to_terminal());
    session.screen.SetTextObserver(
        [&progress](platform::Control c, const std::string& text) { progress.Changed(c, text); });
    RunParts(options, env, session, data);
    session.screen.SetTextObserver({});
  }

  // A report that did not reach its reader (a full disk, a closed or
  // vanished standard output) must not pass for one: the stream's state
  // after the flush tells whether every byte was taken.
  env.entering("the writing of the report");
  const std::string report = ReportText(options, data);
  errno = 0;
  out.write(report.data(), static_cast<std::streamsize>(report.size()));
  out.flush();
  const bool written = !out.fail();
  const int write_errno = errno;

  if (data.error) err << platform::PrintableText(*data.error) << '\n';
  if (!written) {
    err << kProgramName << ": the report could not be written to standard output"
        << (write_errno != 0 ? std::string(": ") + std::strerror(write_errno) : std::string())
        << '\n';
    return kExitWriteError;
  }
  if (data.error) return kExitRunError;
  if (data.diagnostic && data.diagnostic->errors_found > 0) return kExitWrongValues;
  return kExitOk;
}

}  // namespace report
