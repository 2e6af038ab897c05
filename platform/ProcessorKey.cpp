#include "ProcessorKey.h"

#include <fstream>
#include <sstream>

namespace platform {
namespace {

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::optional<ProcessorKey> ParseProcessorKey(std::string_view cpuinfo) {
  std::optional<std::string> name, vendor, family, model, stepping;
  std::size_t pos = 0;
  bool seen_field = false;
  while (pos < cpuinfo.size()) {
    std::size_t end = cpuinfo.find('\n', pos);
    if (end == std::string_view::npos) end = cpuinfo.size();
    std::string_view line = cpuinfo.substr(pos, end - pos);
    pos = end + 1;
    if (Trim(line).empty()) {
      if (seen_field) break;  // a blank line ends the first processor's record
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    seen_field = true;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string value(Trim(line.substr(colon + 1)));
    if (key == "model name" && !name) name = value;
    else if (key == "vendor_id" && !vendor) vendor = value;
    else if (key == "cpu family" && !family) family = value;
    else if (key == "model" && !model) model = value;
    else if (key == "stepping" && !stepping) stepping = value;
  }
  if (!seen_field) return std::nullopt;
  ProcessorKey k;
  k.processor_name_string = name.value_or("");
  k.vendor_identifier = vendor.value_or("");
  if (family && model && stepping)
    k.identifier = "x86 Family " + *family + " Model " + *model + " Stepping " + *stepping;
  return k;
}

std::optional<ProcessorKey> ReadProcessorKey(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return ParseProcessorKey(text.str());
}

}  // namespace platform
