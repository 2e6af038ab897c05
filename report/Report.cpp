#include "Report.h"

#include <ctime>
#include <exception>
#include <new>

#include "CommandLine.h"
#include "JsonOutput.h"
#include "Parts.h"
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

// Ctrl-C is caught only while the diagnostic runs; anywhere else it ends
// the program as usual.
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

// Runs the parts in order; the first error ends the report there, after the
// part it ended has been read back as it stands.
void RunParts(const Options& options, const ReportEnvironment& env, Session& session,
              ReportData& data) {
  const auto part = [&](auto run, auto collect) {
    if (data.error) return;
    try {
      run();
    } catch (...) {
      data.error = ErrorBoxText();
    }
    try {
      collect();
    } catch (...) {
      if (!data.error) data.error = ErrorBoxText();
    }
  };
  part([&] { RunStartup(session, env.startup); },
       [&] { data.cpu_info = CollectCpuInfo(session.screen); });
  if (options.memory)
    part([&] { ReadMemory(session, env.memory_status(), env.startup.measure_clock); },
         [&] { data.ram_info = CollectRamInfo(session.screen); });
  if (options.bench)
    part([&] { RunBench(session, env.benchmark); },
         [&] { data.benchmark = CollectBenchmark(session.screen, session.results); });
  if (options.diag)
    part(
        [&] {
          const CatchingInterrupts catching(env);
          RunDiagnostic(session, options.selection, env.diagnostic, env.interrupt_requested);
        },
        [&] {
          data.diagnostic =
              CollectDiagnostic(session.screen, session.diag_state, options.selection);
        });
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

  if (options.json)
    out << ToJson(data).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
        << '\n';
  else
    WriteText(data, out);
  out.flush();

  if (data.error) {
    err << *data.error << '\n';
    return kExitRunError;
  }
  if (data.diagnostic && data.diagnostic->errors_found > 0) return kExitWrongValues;
  return kExitOk;
}

}  // namespace report
