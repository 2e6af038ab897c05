#pragma once
// A complete RUN read back from the screen and the engine's results, as a
// result file holds it, whichever front end ran it.

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "ResultRecord.h"
#include "Results.h"
#include "Screen.h"

namespace results {

// The CPU Info page's slots and their captions, left column then right.
struct CaptionedSlot {
  platform::Control control;
  std::string_view caption;
};
inline constexpr std::array<CaptionedSlot, 12> kCpuInfoSlots = {{
    {platform::Control::Panel4, "CPU Name"},
    {platform::Control::Panel5, "Family Id"},
    {platform::Control::Panel6, "Vendor"},
    {platform::Control::Panel7, "Features"},
    {platform::Control::Panel11, "Core Cache L1"},
    {platform::Control::Panel8, "Core Cache L2"},
    {platform::Control::Panel9, "Core Number"},
    {platform::Control::Panel10, "Core Speed"},
    {platform::Control::Panel12, "L1 Speed"},
    {platform::Control::Panel13, "L2 Speed"},
    {platform::Control::Panel14, "Mem read"},
    {platform::Control::Panel15, "Mem write"},
}};
// The slots whose hints carry further facts (features, caches, clock).
inline constexpr std::array<platform::Control, 4> kCpuInfoHintSlots = {
    platform::Control::Panel7, platform::Control::Panel11, platform::Control::Panel8,
    platform::Control::Panel10};

// The CPU Benchmark page's groups, rows and score lines after a run.
Benchmark CollectBenchmark(const platform::Screen& screen, const bench::Results& results);

// The CPU Info page: its slots, and the hints `hint` gives (those not empty).
std::vector<Line> CollectCpuInfo(const platform::Screen& screen);
std::vector<Line> CollectCpuInfoDetails(const std::function<std::string(platform::Control)>& hint);

// "2026-03-01T12:34:56Z".
std::string IsoTime(std::chrono::system_clock::time_point t);

// The version of the program that writes the record.
const char* ProgramVersion();

}  // namespace results
