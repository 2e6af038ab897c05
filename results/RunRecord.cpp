#include "RunRecord.h"

#include <ctime>

#include "Disturbance.h"

namespace results {

using platform::Control;

namespace {

struct GroupSlots {
  const char* name;
  Control group_box;
  std::array<Control, 8> rows;
};
constexpr std::array<GroupSlots, 3> kGroups = {{
    {"ALU Speed",
     Control::GroupBox1,
     {Control::Panel25, Control::Panel26, Control::Panel27, Control::Panel28, Control::Panel29,
      Control::Panel30, Control::Panel31, Control::Panel32}},
    {"FPU Speed",
     Control::GroupBox2,
     {Control::Panel33, Control::Panel34, Control::Panel35, Control::Panel36, Control::Panel37,
      Control::Panel38, Control::Panel39, Control::Panel40}},
    {"Multi Thread Speed",
     Control::GroupBox3,
     {Control::Panel42, Control::Panel43, Control::Panel44, Control::Panel45, Control::Panel46,
      Control::Panel47, Control::Panel48, Control::Panel49}},
}};

// A row's caption: its run name ("ALU Fibonachi digits") without the group.
std::string RowCaption(int timed_row) {
  const std::string name = bench::TimedRowName(timed_row);
  return name.substr(name.find(' ') + 1);
}

}  // namespace

Benchmark CollectBenchmark(const platform::Screen& screen, const bench::Results& results) {
  Benchmark b;
  const std::array<std::int32_t, 3> scores = {results.AluScore, results.FpuScore, results.MtScore};
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    BenchGroup& out = b.groups[g];
    out.name = kGroups[g].name;
    out.caption = screen.Text(kGroups[g].group_box);
    out.score = scores[g];
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t timed = g * 8 + i;
      const bench::RowLoss& loss = results.Losses[timed];
      BenchRow row;
      row.caption = RowCaption(static_cast<int>(timed));
      row.text = screen.Text(kGroups[g].rows[i]);
      row.mark = results.RowMark(timed);
      row.lost_percent = loss.Worst() * 100.0;
      row.steal_percent = loss.steal * 100.0;
      row.disturbed = loss.Disturbed();
      row.ms = results.SlowestMs(timed);
      row.elapsed_ms = results.ElapsedMs[timed];
      out.rows.push_back(std::move(row));
      if (loss.Disturbed()) b.disturbed.push_back(bench::LossLine(static_cast<int>(timed), loss));
    }
  }
  // Label54, the caption beside the multi-thread score, is itself a slot
  // the run rewrites ("MT Score 2T:").
  b.results = {{"ALU Score:", screen.Text(Control::Label56)},
               {"FPU Score:", screen.Text(Control::Label57)},
               {screen.Text(Control::Label54), screen.Text(Control::Label58)},
               {"Total Score:", screen.Text(Control::Label59)}};
  b.workers = results.MtWorkers;
  b.total_score = results.TotalScore;
  b.checksum = results.ResultCode;
  b.status = screen.Text(Control::StatusBar1);
  return b;
}

std::vector<Line> CollectCpuInfo(const platform::Screen& screen) {
  std::vector<Line> lines;
  for (const CaptionedSlot& slot : kCpuInfoSlots)
    lines.push_back({std::string(slot.caption), screen.Text(slot.control)});
  return lines;
}

std::vector<Line> CollectCpuInfoDetails(const std::function<std::string(Control)>& hint) {
  std::vector<Line> lines;
  for (const Control c : kCpuInfoHintSlots) {
    std::string text = hint(c);
    if (text.empty()) continue;
    for (const CaptionedSlot& slot : kCpuInfoSlots)
      if (slot.control == c) lines.push_back({std::string(slot.caption), std::move(text)});
  }
  return lines;
}

std::string IsoTime(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

const char* ProgramVersion() {
  return VELISTRA_VERSION;
}

}  // namespace results
