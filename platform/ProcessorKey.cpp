// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessorKey.h"

#include <cpuid.h>

#include <cstring>

#include "FileHead.h"
#include "PrintableText.h"

namespace platform {
namespace {

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Calls `line` for each line of the first record (blank lines before it
// skipped) until it ends; gives the offset just past the blank line that
// ends it, or npos when the text ends first.
template <typename Visit>
std::size_t WalkFirstRecord(std::string_view cpuinfo, Visit line) {
  std::size_t pos = 0;
  bool seen_field = false;
  while (pos < cpuinfo.size()) {
    std::size_t end = cpuinfo.find('\n', pos);
    const bool complete = end != std::string_view::npos;
    if (!complete) end = cpuinfo.size();
    const std::string_view text = cpuinfo.substr(pos, end - pos);
    pos = end + 1;
    if (Trim(text).empty()) {
      if (seen_field && complete) return pos;  // a blank line ends the record
      continue;
    }
    if (text.find(':') != std::string_view::npos) seen_field = true;
    line(text);
  }
  return std::string_view::npos;
}

}  // namespace

std::string ProcessorBrandString() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) == 0 || eax < 0x80000004u) return {};
  char brand[49] = {};
  for (unsigned int leaf = 0; leaf < 3; ++leaf) {
    unsigned int r[4] = {};
    __cpuid(0x80000002u + leaf, r[0], r[1], r[2], r[3]);
    std::memcpy(brand + 16 * leaf, r, sizeof r);
  }
  // NUL-padded to 48 bytes, and some processors pad with blanks too: the
  // name is kept as it stands, leading blanks included, without the
  // padding behind it.
  std::string_view name(brand, std::strlen(brand));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return PrintableText(name);
}

std::size_t FirstRecordEnd(std::string_view cpuinfo) {
  return WalkFirstRecord(cpuinfo, [](std::string_view) {});
}

std::optional<ProcessorKey> ParseProcessorKey(std::string_view cpuinfo,
                                              std::string (*brand_string)()) {
  std::optional<std::string> name, vendor, family, model, stepping;
  bool seen_field = false;
  WalkFirstRecord(cpuinfo, [&](std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    seen_field = true;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string value = PrintableText(Trim(line.substr(colon + 1)));
    if (key == "model name" && !name)
      name = value;
    else if (key == "vendor_id" && !vendor)
      vendor = value;
    else if (key == "cpu family" && !family)
      family = value;
    else if (key == "model" && !model)
      model = value;
    else if (key == "stepping" && !stepping)
      stepping = value;
  });
  if (!seen_field) return std::nullopt;
  ProcessorKey k;
  k.processor_name_string = name.value_or("");
  if (k.processor_name_string.empty() && brand_string != nullptr)
    k.processor_name_string = brand_string();
  k.vendor_identifier = vendor.value_or("");
  if (family && model && stepping)
    k.identifier = "x86 Family " + *family + " Model " + *model + " Stepping " + *stepping;
  return k;
}

std::optional<ProcessorKey> ReadProcessorKey(const char* path, std::string (*brand_string)()) {
  const std::optional<std::string> text =
      ReadFileHead(path, kProcessorRecordLimit,
                   [](std::string_view t) { return FirstRecordEnd(t) != std::string_view::npos; });
  if (!text) return std::nullopt;
  return ParseProcessorKey(*text, brand_string);
}

}  // namespace platform
