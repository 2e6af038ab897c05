#include "MemoryStatus.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::optional<std::uint64_t> ProcKilobytes(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
      continue;
    std::string_view rest = line.substr(key.size() + 1);
    const std::size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(digits);
    std::uint64_t kb = 0;
    const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
    if (ec != std::errc() || ptr == rest.data()) return std::nullopt;
    if (kb > UINT64_MAX / 1024) return std::nullopt;
    return kb * 1024;
  }
  return std::nullopt;
}

MemoryStatus ParseMemoryStatus(std::string_view meminfo, std::string_view self_status) {
  MemoryStatus s;
  s.total_phys = ProcKilobytes(meminfo, "MemTotal").value_or(0);
  s.avail_phys = ProcKilobytes(meminfo, "MemAvailable").value_or(0);
  s.total_page_file = ProcKilobytes(meminfo, "SwapTotal").value_or(0);
  s.avail_page_file = ProcKilobytes(meminfo, "SwapFree").value_or(0);
  s.total_virtual = kUserAddressSpace;
  const std::uint64_t used = ProcKilobytes(self_status, "VmSize").value_or(0);
  s.avail_virtual = used < s.total_virtual ? s.total_virtual - used : 0;
  return s;
}

MemoryStatus ReadMemoryStatus() {
  return ParseMemoryStatus(ReadWholeFile("/proc/meminfo"), ReadWholeFile("/proc/self/status"));
}

}  // namespace platform
