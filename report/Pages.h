#pragma once
// The window's pages as the report prints them: which caption stands beside
// which slot, and what each slot shows before anything is written into it.
// The engine knows its slots by name only; the captions are the window's.

#include <array>
#include <string>
#include <string_view>

#include "Screen.h"

namespace report {

using platform::Control;

// A slot and its caption. The caption is the text of the caption label(s)
// beside the slot, trailing blanks trimmed; where two labels make up one
// caption ("Digit" and a raised "e"), their texts joined by a blank.
struct Slot {
  Control control;
  std::string_view caption;
  std::string_view caption_labels;  // the window's label(s) the caption comes from
  std::string_view initial;         // the slot's text when the window opens
};

// "CPU Info": the left column, then the right one.
inline constexpr std::array<Slot, 12> kCpuInfoPage = {{
    {Control::Panel4, "CPU Name", "Label1", "N/A"},
    {Control::Panel5, "Family Id", "Label2", "N/A"},
    {Control::Panel6, "Vendor", "Label3", "N/A"},
    {Control::Panel7, "Features", "Label4", "N/A"},
    {Control::Panel11, "Core Cache L1", "Label7", "N/A"},
    {Control::Panel8, "Core Cache L2", "Label5", "N/A"},
    {Control::Panel9, "Core Number", "Label8", "N/A"},
    {Control::Panel10, "Core Speed", "Label6", "N/A"},
    {Control::Panel12, "L1 Speed", "Label9", "N/A"},
    {Control::Panel13, "L2 Speed", "Label10", "N/A"},
    {Control::Panel14, "Mem read", "Label11", "N/A"},
    {Control::Panel15, "Mem write", "Label12", "N/A"},
}};

// The slots of the CPU Info page whose hints carry further facts.
inline constexpr std::array<Control, 4> kCpuInfoHints = {Control::Panel7, Control::Panel11,
                                                         Control::Panel8, Control::Panel10};

// The slots of the Ram Info page whose hints say what the system reported
// when its figures do not add up: the parts in use.
inline constexpr std::array<Control, 3> kRamInfoHints = {Control::Panel18, Control::Panel20,
                                                         Control::Panel22};

// "Ram Info": the figures, the clock, and the share under the graph (which
// has no caption label in the window).
inline constexpr std::array<Slot, 8> kRamInfoPage = {{
    {Control::Panel17, "Virtual memory", "Label17", "N/D"},
    {Control::Panel18, "Virtual mem. in use", "Label18", "N/D"},
    {Control::Panel19, "Size of pagefile", "Label19", "N/D"},
    {Control::Panel20, "Pagefile in use", "Label20", "N/D"},
    {Control::Panel21, "Physical memory", "Label21", "N/D"},
    {Control::Panel22, "Physical mem. in use", "Label22", "N/D"},
    {Control::Panel23, "Core realtime clock", "Label23", "N/D"},
    {Control::Label24, "Physical memory load", "", "N/D"},
}};

// "CPU Benchmark": a group box and its rows, in run order.
struct Group {
  std::string_view name;  // the group box's own caption
  Control group_box;
  std::array<Slot, 8> rows;
};
inline constexpr std::array<Group, 3> kBenchmarkGroups = {{
    {"ALU Speed",
     Control::GroupBox1,
     {{
         {Control::Panel25, "Fibonachi digits", "Label26", "0"},
         {Control::Panel26, "Factorial formula", "Label27", "0"},
         {Control::Panel27, "Ferma formula", "Label28", "0"},
         {Control::Panel28, "Brute force", "Label29", "0"},
         {Control::Panel29, "Matrix addition", "Label30", "0"},
         {Control::Panel30, "Matrix multiply", "Label31", "0"},
         {Control::Panel31, "Quick sort [256kb]", "Label32", "0"},
         {Control::Panel32, "Non-attack Queens", "Label33", "0"},
     }}},
    {"FPU Speed",
     Control::GroupBox2,
     {{
         {Control::Panel33, "Hyperbolic cosecant", "Label34", "0"},
         {Control::Panel34, "Hyperbolic tangent", "Label35", "0"},
         {Control::Panel35, "Digit Pi", "Label36", "0"},
         {Control::Panel36, "Mandelbrot's fractal", "Label38", "0"},
         {Control::Panel37, "Pictures morphing", "Label39", "0"},
         {Control::Panel38, "Factorial", "Label37", "0"},
         {Control::Panel39, "Prime", "Label40", "0"},
         {Control::Panel40, "Digit e", "Label41 Label42", "0"},
     }}},
    {"Multi Thread Speed",
     Control::GroupBox3,
     {{
         {Control::Panel42, "Fibonachi digits", "Label43", "0"},
         {Control::Panel43, "Factorial formula", "Label44", "0"},
         {Control::Panel44, "Ferma formula", "Label45", "0"},
         {Control::Panel45, "Quick sort [256kb]", "Label46", "0"},
         {Control::Panel46, "Hyperbolic cosecant", "Label47", "0"},
         {Control::Panel47, "Digit e", "Label48 Label73", "0"},
         {Control::Panel48, "Pictures morphing", "Label49", "0"},
         {Control::Panel49, "Prime", "Label50", "0"},
     }}},
}};

// "System results": the score lines. Label54, the caption beside the
// multi-thread score, is itself a slot the run rewrites ("MT Score 2T:").
inline constexpr std::array<Slot, 4> kSystemResults = {{
    {Control::Label56, "ALU Score:", "Label52", "0"},
    {Control::Label57, "FPU Score:", "Label53", "0"},
    {Control::Label58, "MT Score:", "Label54", "0"},
    {Control::Label59, "Total Score:", "Label55", "0"},
}};

// " Diagnostic ": the rows in the order a pass visits them (row 1 on top).
inline constexpr std::array<Slot, 8> kDiagnosticRows = {{
    {Control::Panel52, "Cache L1 Data write", "Label60", ""},
    {Control::Panel55, "Cache L1 Data read", "Label67", ""},
    {Control::Panel53, "Cache L2 write", "Label61", ""},
    {Control::Panel56, "Cache L2 read", "Label68", ""},
    {Control::Panel54, "RAM Controler write", "Label62", ""},
    {Control::Panel57, "RAM Controler read", "Label69", ""},
    {Control::Panel58, "[ALU] Ferma formula", "Label70", ""},
    {Control::Panel59, "[FPU] Max. burn CPU*", "Label71", ""},
}};

// What the window shows in a control before the engine writes to it.
std::string InitialText(Control c);

// The caption of a slot of any page, or "" for a control that has none.
std::string_view CaptionOf(Control c);

}  // namespace report
