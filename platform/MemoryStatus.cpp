// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryStatus.h"

#include <algorithm>
#include <charconv>

#include "FileHead.h"

namespace platform {
namespace {

// Turns the text of two proc files into byte figures and words what does not add up in them.
// ReadMemoryStatus loads the file heads and hands them to ParseMemoryStatus, which looks keys up
// through ProcKilobytes and notes meminfo keys without a usable figure in unusable_keys, leaving
// their figures 0. PhysicalMemoryFault and PageFileFault later consult that list through
// PairFault, which is how a figure that could not be read is told from a reported 0.
constexpr std::uint64_t kLargestFigure = static_cast<std::uint64_t>(INT64_MAX);

bool Unusable(const MemoryStatus& s, std::string_view key) {
  return std::find(s.unusable_keys.begin(), s.unusable_keys.end(), key) != s.unusable_keys.end();
}

// "<source>: a; b", "a; b" without a source, "" without faults.
std::string Described(const MemoryStatus& s, const std::vector<std::string>& faults) {
  if (faults.empty()) return {};
  std::string text = s.source.empty() ? "" : s.source + ": ";
  for (std::size_t i = 0; i < faults.size(); ++i) text += (i ? "; " : "") + faults[i];
  return text;
}

// The faults of one pair of figures: a total and the part of it available.
std::string PairFault(const MemoryStatus& s, std::uint64_t total, std::uint64_t avail,
                      const char* total_key, const char* avail_key, bool zero_total_is_fault) {
  std::vector<std::string> faults;
  const bool total_unusable = Unusable(s, total_key);
  const bool avail_unusable = Unusable(s, avail_key);
  if (total_unusable)
    faults.push_back(std::string("no usable ") + total_key);
  else if (zero_total_is_fault && total == 0)
    faults.push_back(std::string(total_key) + " is 0 kB");
  // An unusable total is stored as 0, so the comparison is skipped for it: otherwise any nonzero
  // available figure would add a second, false fault.
  if (avail_unusable)
    faults.push_back(std::string("no usable ") + avail_key);
  else if (!total_unusable && avail > total)
    faults.push_back(std::string(avail_key) + " above " + total_key);
  return Described(s, faults);
}

}  // namespace

std::optional<std::uint64_t> ProcKilobytes(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // The size test keeps line[key.size()] in range, and the colon stops a key from matching a
    // longer one that begins with it. The first matching line decides, even when its value is
    // malformed.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
      continue;
    std::string_view rest = line.substr(key.size() + 1);
    const std::size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(digits);
    // from_chars takes digits only: no sign, no blank, no base prefix.
    std::uint64_t kb = 0;
    const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
    if (ec != std::errc() || ptr == rest.data()) return std::nullopt;
    // After the number: the unit, or nothing.
    const std::string_view unit = rest.substr(static_cast<std::size_t>(ptr - rest.data()));
    if (unit != " kB" && !unit.empty()) return std::nullopt;
    // Tested before multiplying, so the product cannot wrap. The limit is 2^53 - 1 kB, which gives
    // 2^63 - 1024 bytes; one kB more would be 2^63 and is refused.
    if (kb > kLargestFigure / 1024) return std::nullopt;
    return kb * 1024;
  }
  return std::nullopt;
}

MemoryStatus ParseMemoryStatus(std::string_view meminfo, std::string_view self_status,
                               std::string source) {
  MemoryStatus s;
  s.source = std::move(source);
  const auto figure = [&](const char* key) -> std::uint64_t {
    const std::optional<std::uint64_t> bytes = ProcKilobytes(meminfo, key);
    if (!bytes) s.unusable_keys.emplace_back(key);
    return bytes.value_or(0);
  };
  s.total_phys = figure("MemTotal");
  // Not read through figure(), because a missing or malformed MemAvailable counts as unusable only
  // when MemFree fails as well.
  if (const std::optional<std::uint64_t> avail = ProcKilobytes(meminfo, "MemAvailable"))
    s.avail_phys = *avail;
  else if (const std::optional<std::uint64_t> free = ProcKilobytes(meminfo, "MemFree"))
    s.avail_phys = *free;
  else
    s.unusable_keys.emplace_back("MemAvailable");
  s.total_page_file = figure("SwapTotal");
  s.avail_page_file = figure("SwapFree");
  s.total_virtual = kUserAddressSpace;
  // Without a usable VmSize the whole address space reads as available, and no key is noted.
  const std::uint64_t used = ProcKilobytes(self_status, "VmSize").value_or(0);
  s.avail_virtual = used < s.total_virtual ? s.total_virtual - used : 0;
  return s;
}

MemoryStatus ReadMemoryStatus(const char* meminfo_path, const char* self_status_path) {
  // The path is kept as the source even when the file cannot be read, so the faults still name it.
  return ParseMemoryStatus(ReadFileHead(meminfo_path, kMemoryFileLimit).value_or(""),
                           ReadFileHead(self_status_path, kMemoryFileLimit).value_or(""),
                           meminfo_path);
}

std::string PhysicalMemoryFault(const MemoryStatus& s) {
  return PairFault(s, s.total_phys, s.avail_phys, "MemTotal", "MemAvailable", true);
}

std::string PageFileFault(const MemoryStatus& s) {
  // A machine without swap reports SwapTotal 0: nothing wrong with that.
  return PairFault(s, s.total_page_file, s.avail_page_file, "SwapTotal", "SwapFree", false);
}

}  // namespace platform
