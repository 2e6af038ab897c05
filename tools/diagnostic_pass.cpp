// Runs one diagnostic pass with every row, as "Test it" does, without the
// window, and prints how long each row took, the peak memory, and how soon
// each kind of test returns once the stop flag is raised in its middle.
// Usage: diagnostic_pass  (uses the cache sizes the start-up probing finds)

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "DiagnosticRun.h"
#include "FloatingPoint.h"
#include "MemorySpeed.h"
#include "Processors.h"
#include "Startup.h"
#include "Stress.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Remembers texts and calls an action at a chosen pump.
class TimingScreen : public platform::Screen {
 public:
  void SetText(platform::Control c, std::string text) override {
    if (text == "done: Ok")
      std::printf("  %-8s done after %8.0f ms\n", std::string(platform::ControlName(c)).c_str(),
                  Since(row_start));
    if (text == "done: Ok") row_start = Clock::now();
    texts[c] = std::move(text);
  }
  std::string Text(platform::Control c) const override {
    const auto it = texts.find(c);
    return it == texts.end() ? std::string() : it->second;
  }
  bool IsChecked(platform::Control c) const override { return c != platform::Control::CheckBox5; }
  void SetHint(platform::Control, std::string) override {}
  void SetPicture(platform::Control, const platform::Picture&) override {}
  void SetVisible(platform::Control, bool) override {}
  void Pump() override {
    ++pumps;
    if (pumps == stop_at_pump && state != nullptr) {
      state->StopFlag = true;
      stopped = Clock::now();
    }
  }
  void Post(std::function<void()>) override {}

  std::map<platform::Control, std::string> texts;
  Clock::time_point row_start = Clock::now();
  int pumps = 0;
  int stop_at_pump = -1;
  diag::RunState* state = nullptr;
  Clock::time_point stopped;
};

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  platform::SetKernelFpuMode();
  // The cache parameters as start-up finds them.
  TimingScreen probe_screen;
  sysinfo::ProbeResults probe;
  sysinfo::StartupEnvironment env;
  env.feature_probe = [](platform::Screen&) {};
  sysinfo::FormShow(probe_screen, probe, env);
  const diag::CacheParameters caches{probe.L1CacheSize, probe.L1CacheSpeed, probe.L2CacheSize,
                                     probe.L2CacheSpeed};
  std::printf("L1 %d bytes at %d Mb/s, L2 %d bytes at %d Mb/s\n", caches.L1CacheSize,
              caches.L1CacheSpeed, caches.L2CacheSize, caches.L2CacheSpeed);

  std::printf("one pass, every row:\n");
  const long rss_before = PeakRssKb();
  TimingScreen screen;
  diag::RunState state;
  const auto start = Clock::now();
  screen.row_start = start;
  diag::Button3Click(screen, state, caches, diag::DiagnosticEnvironment{});
  std::printf("  whole pass %.1f s; peak memory %ld KiB (before the pass %ld KiB)\n",
              Since(start) / 1000, PeakRssKb(), rss_before);

  std::printf("stop raised at the 50th pump of a test, time until it returns:\n");
  using Test = std::function<void(platform::Screen&, const diag::RunState&)>;
  const std::pair<const char*, Test> kinds[] = {
      {"L1 read", [&](platform::Screen& s, const diag::RunState& r) {
         diag::L1ReadTest(s, r, caches.L1CacheSize, caches.L1CacheSpeed);
       }},
      {"L2 write", [&](platform::Screen& s, const diag::RunState& r) {
         diag::L2WriteTest(s, r, caches.L2CacheSize, caches.L2CacheSpeed);
       }},
      {"RAM read", [](platform::Screen& s, const diag::RunState& r) { diag::RamReadTest(s, r); }},
      {"ALU burn", [](platform::Screen& s, const diag::RunState& r) { diag::AluFermaTest(s, r); }},
      {"FPU burn", [](platform::Screen& s, const diag::RunState& r) {
         diag::FpuBurnTest(s, r, platform::ProcessorCount());
       }},
  };
  for (const auto& [name, test] : kinds) {
    TimingScreen s;
    diag::RunState r;
    r.StopFlag = false;
    s.state = &r;
    s.stop_at_pump = 50;
    test(s, r);
    std::printf("  %-9s %6.0f ms\n", name, Since(s.stopped));
  }
}
