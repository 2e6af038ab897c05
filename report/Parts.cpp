// SPDX-License-Identifier: GPL-3.0-or-later
#include "Parts.h"

#include <algorithm>
#include <cmath>

#include "DifferingBits.h"
#include "Pages.h"
#include "Settings.h"

namespace report {

using platform::Control;

namespace {

// The screen's answers and hooks for the time of one diagnostic run.
class DiagnosticScreen {
 public:
  // The two lambdas below keep references to the session, its state and time_up, so all three must
  // outlive this object. The selection, clock and interrupt function are copied into them.
  DiagnosticScreen(TextScreen& screen, session::Session& session,
                   const DiagnosticSelection& selection,
                   const std::function<bool()>& interrupt_requested, const SteadyClock& clock,
                   bool& time_up)
      : screen_(screen) {
    const diag::RunState& state = session.diagnostic_state();
    // The deadline is fixed once, before the engine starts, so preparation counts against the
    // duration: with the clock at 100 s and a duration of 10 s it is 110 s, however long the first
    // pass takes to begin.
    const std::optional<std::chrono::steady_clock::time_point> deadline =
        selection.duration ? std::optional(clock() + *selection.duration) : std::nullopt;
    // The engine learns which rows to run, and whether to go round again, only by asking for check
    // boxes; passes, rows and duration reach it by no other way.
    screen_.SetCheckedAnswer([&state, selection, deadline, clock, &time_up](Control c) {
      if (c == Control::CheckBox5) {
        // With passes = 3 the answer is true while PassCount is 0, 1 or 2 and false from 3 on.
        if (!deadline) return state.PassCount < selection.passes;
        // Passes go on while the time lasts; once it is up, the run ends.
        if (clock() < *deadline) return true;
        // Set here as well as in the pump hook, because the time may run out between two pumps;
        // the run then ends by this answer, with no stop requested.
        time_up = true;
        return false;
      }
      // The same index serves kRowTable and selection.rows, so both must keep one row order.
      for (std::size_t i = 0; i < diag::kRowCount; ++i)
        if (diag::kRowTable[i].check_box == c) return selection.rows[i];
      // A box that is neither CheckBox5 nor a row's own reads as unchecked.
      return false;
    });
    // Both ways to end a run early meet here, and both go through RequestStop; time_up is what
    // tells them apart afterwards.
    screen_.SetPumpHook([&session, &state, interrupt_requested, deadline, clock, &time_up] {
      // An empty std::function throws when called, so it is tested first; a caller may pass none.
      if (interrupt_requested && interrupt_requested()) session.RequestStop();
      // Once StopFlag is set the deadline is no longer looked at, so a run already being stopped
      // by the user is not marked as out of time by a later pump.
      if (deadline && !state.StopFlag && clock() >= *deadline) {
        time_up = true;
        session.RequestStop();
      }
    });
  }
  // Empties both functions, also when an exception leaves the run; otherwise the screen would keep
  // lambdas that refer to a run that is over.
  ~DiagnosticScreen() {
    screen_.SetPumpHook({});
    screen_.SetCheckedAnswer({});
  }
  // A copy's destructor would clear the screen's functions while the first object still needs
  // them.
  DiagnosticScreen(const DiagnosticScreen&) = delete;
  DiagnosticScreen& operator=(const DiagnosticScreen&) = delete;

 private:
  TextScreen& screen_;
};

// The caption fills two fields of the line. CollectBenchmarkPage later overwrites one of them for
// a single row, and the other then still holds the table's caption.
Line SlotLine(const TextScreen& screen, const Slot& slot) {
  return {std::string(slot.caption), std::string(slot.caption), screen.Text(slot.control)};
}

}  // namespace

// The order of the locals matters: they are destroyed in reverse, so the hooks come off the screen
// first and the time is taken last.
void RunDiagnostic(TextScreen& screen, session::Session& session,
                   const DiagnosticSelection& selection, const diag::DiagnosticEnvironment& env,
                   const std::function<bool()>& interrupt_requested, DiagnosticOutcome& outcome,
                   const SteadyClock& clock) {
  // Clears what an earlier run left, so that a reused outcome cannot carry over an old time_up.
  outcome = {};
  const std::chrono::steady_clock::time_point started = clock();
  struct Timed {
    DiagnosticOutcome& outcome;
    const SteadyClock& clock;
    std::chrono::steady_clock::time_point started;
    // A destructor takes the time so that seconds is set on a normal return and equally when the
    // engine throws.
    ~Timed() { outcome.seconds = std::chrono::duration<double>(clock() - started).count(); }
  } timed{outcome, clock, started};
  const DiagnosticScreen answers(screen, session, selection, interrupt_requested, clock,
                                 outcome.time_up);
  // The braces fill the engine's options by position, so their order must follow that type's
  // fields.
  session.RunDiagnostic({selection.threads, selection.ram_bytes, selection.processors,
                         selection.seed, selection.retests},
                        env);
}

namespace {

// Controls without a hint are left out, so the result can be shorter than the array, or empty.
template <std::size_t N>
std::vector<Line> HintLines(const TextScreen& screen, const std::array<Control, N>& controls) {
  std::vector<Line> lines;
  for (const Control c : controls) {
    std::string hint = screen.Hint(c);
    if (!hint.empty())
      lines.push_back({std::string(CaptionOf(c)), std::string(CaptionOf(c)), std::move(hint)});
  }
  return lines;
}

}  // namespace

CpuInfo CollectCpuInfo(const TextScreen& screen) {
  CpuInfo info;
  for (const Slot& slot : kCpuInfoPage) info.slots.push_back(SlotLine(screen, slot));
  info.hints = HintLines(screen, kCpuInfoHints);
  return info;
}

RamInfo CollectRamInfo(const TextScreen& screen) {
  RamInfo info;
  for (const Slot& slot : kRamInfoPage) info.slots.push_back(SlotLine(screen, slot));
  info.hints = HintLines(screen, kRamInfoHints);
  return info;
}

BenchmarkPage CollectBenchmarkPage(const TextScreen& screen) {
  BenchmarkPage page;
  for (std::size_t g = 0; g < kBenchmarkGroups.size(); ++g) {
    for (const Slot& slot : kBenchmarkGroups[g].rows)
      page.rows[g].push_back(SlotLine(screen, slot));
    page.group_texts[g] = screen.Text(kBenchmarkGroups[g].group_box);
  }
  // kSystemResults holds the three groups' scores in table order and then the total, so index 2
  // below is the third group's score.
  for (const Slot& slot : kSystemResults) page.results.push_back(SlotLine(screen, slot));
  // Label54, the caption beside the multi-thread score, is itself a slot
  // the run rewrites ("MT Score 2T:").
  page.results[2].caption = screen.Text(Control::Label54);
  page.status = screen.Text(Control::StatusBar1);
  return page;
}

// The figures go in by position; the clock comes from the state itself, not from its figures.
std::optional<Memory> MemoryOf(const sysinfo::MemoryPageState& state) {
  if (!state.figures) return std::nullopt;
  const sysinfo::MemoryPageState::Figures& f = *state.figures;
  return Memory{f.virtual_total,  f.virtual_in_use,  f.page_file_total,       f.page_file_in_use,
                f.physical_total, f.physical_in_use, f.physical_load_percent, state.clock_hz};
}

namespace {

std::optional<FirstWrongValue> FirstWrongValueOf(const std::optional<diag::WrongValue>& wrong,
                                                 const platform::Topology& topology) {
  if (!wrong) return std::nullopt;
  FirstWrongValue out{wrong->pass,
                      wrong->check,
                      wrong->place == diag::Place::kIteration,
                      wrong->where,
                      diag::HexText(wrong->expected),
                      diag::HexText(wrong->found),
                      diag::WrongValueText(*wrong, &topology),
                      wrong->thread,
                      std::nullopt,
                      0,
                      std::nullopt};
  // A negative number means the processor is not known, and the field stays empty. A number the
  // topology does not list is kept alone, without core or package.
  if (wrong->processor >= 0) {
    const platform::LogicalProcessor* known = topology.Find(wrong->processor);
    if (known != nullptr) {
      out.processor = *known;
    } else {
      out.processor.emplace();
      out.processor->number = wrong->processor;
    }
  }
  if (const auto d = diag::BitsThatDiffer(wrong->expected, wrong->found)) {
    out.differing_bits = diag::HexText(d->mask);
    out.differing_bit_count = d->count;
  }
  return out;
}

// The cast comes before the division, which keeps the fraction: 2,500,000,000 ns become 2.5 s.
std::optional<RowLoad> LoadOf(const std::optional<diag::RowLoad>& load) {
  if (!load) return std::nullopt;
  return RowLoad{load->threads, static_cast<double>(load->nanoseconds) / 1e9,
                 static_cast<double>(load->processor_nanoseconds) / 1e9, load->Share(),
                 load->processors};
}

std::optional<OperationRate> RateOf(const std::optional<diag::OperationRate>& rate) {
  if (!rate) return std::nullopt;
  return OperationRate{rate->unit, rate->operations, static_cast<double>(rate->nanoseconds) / 1e9,
                       rate->PerSecond()};
}

}  // namespace

// "0x" and the seed's 16 hexadecimal digits, as --seed takes it back.
std::string SeedText(std::uint64_t seed) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  // Takes four bits at a time from the top, so leading zeros are kept: 255 gives
  // 0x00000000000000ff.
  for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(seed >> shift) & 0xF];
  return text;
}

Diagnostic CollectDiagnostic(const TextScreen& screen, const diag::RunState& state,
                             const DiagnosticSelection& selection,
                             const DiagnosticOutcome& outcome) {
  Diagnostic d;
  for (std::size_t i = 0; i < diag::kRowCount; ++i) {
    // Rows not selected are skipped, but i goes on counting all rows, since the state's arrays are
    // indexed by table position and not by position in d.rows.
    if (!selection.rows[i]) continue;
    const diag::RowDescription& row = diag::kRowTable[i];
    d.rows.push_back({row.number, std::string(row.key), std::string(row.caption),
                      screen.Text(row.slot), state.ErrorsFound[i],
                      FirstWrongValueOf(state.FirstWrongValue[i], state.Topology),
                      state.ErrorsByProcessor[i], diag::RowHardwareText(state.Hardware, i),
                      RateOf(state.OperationRates[i]), LoadOf(state.Loads[i]), state.Retests[i]});
    d.errors_found = diag::SaturatingAdd(d.errors_found, state.ErrorsFound[i]);
  }
  // A list of processors overrides the thread count: four listed processors give 4, whatever
  // selection.threads says.
  d.threads = selection.processors.empty() ? session::ThreadsFor(selection.threads)
                                           : static_cast<std::int32_t>(selection.processors.size());
  d.passes = state.PassCount;
  d.complete_passes = state.CompletePasses;
  // The window counts the seconds with its timer; here they are the run's
  // real time.
  d.seconds = outcome.seconds;
  // Takes the larger of the engine's count and the rounded real time: 12 counted and 12.6 measured
  // give 13.
  d.elapsed_seconds = std::max<std::int64_t>(state.ElapsedSeconds, std::llround(outcome.seconds));
  d.time_up = outcome.time_up;
  // The deadline also ends a run through RequestStop, so StopFlag alone does not prove a user's
  // stop.
  d.stopped = state.StopFlag && !outcome.time_up;
  if (selection.duration) d.duration_seconds = selection.duration->count();
  d.seed = SeedText(state.Seed);
  d.retests_per_processor = selection.retests;
  d.topology = state.Topology;
  // The text is compared below with the engine's own wording, character for character; if that
  // wording changes, the comparison must change with it.
  d.status = screen.Text(Control::Label64);
  // The stop a deadline asks for is no user's: the status line says what
  // ended the run unless it shows what the run found.
  if (outcome.time_up && d.status == "Test\"s stoped by user")
    d.status = "Time is up: " + std::to_string(d.complete_passes) +
               (d.complete_passes == 1 ? " pass" : " passes") + " complete";
  d.hardware = state.Hardware;
  return d;
}

}  // namespace report
