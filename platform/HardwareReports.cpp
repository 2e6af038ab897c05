// SPDX-License-Identifier: GPL-3.0-or-later
#include "HardwareReports.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <utility>

#include "SysFile.h"

namespace platform {
namespace {

// The tree the reports are read from: the machine's own ("/"), or a folder
// laid out like it. Under a folder every file and folder is opened beneath
// it (the kernel resolves each path, links included, and refuses one that
// leads outside), so a link planted in a made-up tree cannot show another
// file of the system as a sensor's name.
class Tree {
 public:
  explicit Tree(const std::string& root)
      : base_(root == "/" ? "" : root),
        fd_(base_.empty() ? -1 : open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~Tree() {
    if (fd_ >= 0) close(fd_);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // Paths are made as base() + "/sys/...".
  const std::string& base() const { return base_; }

  // Up to `limit` bytes of the regular file at `path` (see ReadRegularFile).
  std::optional<std::string> Read(const std::string& path, std::size_t limit) const {
    if (base_.empty()) return ReadRegularFile(path, limit);
    const int fd = OpenBeneath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    return ReadRegularFd(fd, limit);
  }
  // The folder at `path`, or nullptr.
  DIR* OpenDir(const std::string& path) const {
    if (base_.empty()) return opendir(path.c_str());
    const int fd = OpenBeneath(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return nullptr;
    DIR* d = fdopendir(fd);
    if (d == nullptr) close(fd);
    return d;
  }

 private:
  int OpenBeneath(const std::string& path, int flags) const {
    if (fd_ < 0 || !path.starts_with(base_ + "/")) return -1;
    const std::string relative = path.substr(base_.size() + 1);
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, fd_, relative.c_str(), &how, sizeof how));
  }

  std::string base_;
  int fd_;
};

// proc/interrupts grows with the processors (about 11 bytes per processor
// and line).
constexpr std::size_t kInterruptsLimit = 4 << 20;
// Directories are scanned this far at most: a machine's processor folder
// has its processors and a few dozen entries more, and a hostile tree of
// tens of thousands costs a reading no more than this.
constexpr std::size_t kEntryLimit = 8192;
// Names and labels the files give are shown: printable ASCII, this long;
// of a name's file no more than this is read.
constexpr std::size_t kNameLimit = 64;
constexpr std::size_t kNameFileLimit = 256;
// A reading looks at no more than these (the lowest numbers), so that one
// reading of a tree of any size costs milliseconds: the largest machines
// have some hundreds of processors, a few dozen sensors and memory modules.
constexpr std::size_t kMostProcessors = 1024;
constexpr std::size_t kMostSensors = 64;
constexpr std::size_t kMostInputs = 32;
constexpr std::size_t kMostControllers = 16;
constexpr std::size_t kMostModules = 64;
constexpr std::size_t kMostPackages = 64;
// Beyond these a figure is not a reading but garbage: below absolute zero or
// above 1000 degrees; no clock above 100 GHz.
constexpr std::int64_t kLowestMillidegrees = -273150;
constexpr std::int64_t kHighestMillidegrees = 1000000;
constexpr std::int64_t kHighestKhz = 100000000;

std::optional<std::uint64_t> CountAt(const Tree& t, const std::string& path) {
  const std::optional<std::string> text = t.Read(path, kAttributeLimit);
  return text ? ParseCount(*text) : std::nullopt;
}

std::optional<std::int64_t> SignedAt(const Tree& t, const std::string& path) {
  const std::optional<std::string> text = t.Read(path, kAttributeLimit);
  return text ? ParseSigned(*text) : std::nullopt;
}

// A name or label as a file gives it, fit to be shown: its first line,
// printable ASCII ('?' for anything else), without the blanks around it.
std::string ShownName(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  std::string shown;
  for (const char c : text.substr(0, kNameLimit)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  return shown;
}

// The entries of `dir` named prefix, a decimal number and suffix ("cpu12",
// "temp3_input"), by number.
std::vector<std::pair<std::int64_t, std::string>> NumberedEntries(const Tree& t, std::size_t most,
                                                                  const std::string& dir,
                                                                  std::string_view prefix,
                                                                  std::string_view suffix = "") {
  std::vector<std::pair<std::int64_t, std::string>> entries;
  DIR* d = t.OpenDir(dir);
  if (!d) return entries;
  std::size_t seen = 0;
  while (const dirent* e = readdir(d)) {
    if (++seen > kEntryLimit) break;
    const std::string_view name = e->d_name;
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    const std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    std::int64_t number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    entries.emplace_back(number, std::string(name));
  }
  closedir(d);
  std::sort(entries.begin(), entries.end());
  if (entries.size() > most) entries.resize(most);
  return entries;
}

void ReadMemoryErrors(const Tree& t, HardwareSnapshot& s) {
  const std::string& root = t.base();
  const std::string edac = root + "/sys/devices/system/edac/mc";
  bool any = false;
  const auto add = [&](CounterKind kind, std::string where, bool detail, const std::string& path) {
    if (const std::optional<std::uint64_t> value = CountAt(t, path)) {
      s.counters.push_back({kind, std::move(where), detail, *value});
      any = true;
    }
  };
  for (const auto& [n, mc] : NumberedEntries(t, kMostControllers, edac, "mc")) {
    const std::string dir = edac + "/" + mc;
    add(CounterKind::kCorrectedMemory, mc, false, dir + "/ce_count");
    add(CounterKind::kUncorrectedMemory, mc, false, dir + "/ue_count");
    // Where the errors were: chip-select rows on older drivers, memory
    // modules (or ranks) on newer ones.
    for (const auto& [r, csrow] : NumberedEntries(t, kMostModules, dir, "csrow")) {
      add(CounterKind::kCorrectedMemory, mc + " " + csrow, true, dir + "/" + csrow + "/ce_count");
      add(CounterKind::kUncorrectedMemory, mc + " " + csrow, true, dir + "/" + csrow + "/ue_count");
    }
    for (const char* module : {"dimm", "rank"}) {
      for (const auto& [m, name] : NumberedEntries(t, kMostModules, dir, module)) {
        const std::string module_dir = dir + "/" + name;
        std::string where = mc + " " + name;
        if (const std::optional<std::string> label =
                t.Read(module_dir + "/dimm_label", kNameFileLimit)) {
          const std::string shown = ShownName(*label);
          if (!shown.empty()) where += " (" + shown + ")";
        }
        add(CounterKind::kCorrectedMemory, where, true, module_dir + "/dimm_ce_count");
        add(CounterKind::kUncorrectedMemory, where, true, module_dir + "/dimm_ue_count");
      }
    }
  }
  s.available[static_cast<std::size_t>(HardwareSource::kMemoryErrors)] = any;
}

void ReadMachineChecks(const Tree& t, HardwareSnapshot& s) {
  const std::string& root = t.base();
  const std::optional<std::string> text = t.Read(root + "/proc/interrupts", kInterruptsLimit);
  const std::optional<std::vector<CountOnProcessor>> counts =
      text ? InterruptCounts(*text, "MCE") : std::nullopt;
  if (counts)
    for (const CountOnProcessor& c : *counts)
      s.counters.push_back(
          {CounterKind::kMachineCheck,
           c.processor < 0 ? "all processors" : "cpu" + std::to_string(c.processor), false,
           c.count});
  s.available[static_cast<std::size_t>(HardwareSource::kMachineChecks)] = counts.has_value();
}

void ReadProcessors(const Tree& t, HardwareSnapshot& s) {
  const std::string& root = t.base();
  const std::string cpus = root + "/sys/devices/system/cpu";
  bool throttle = false;
  // Every processor of a package shows the package's count: it is read and
  // counted once per package, and for no more packages than a machine has.
  std::map<std::int64_t, bool> packages_seen;
  std::size_t package_counts = 0;
  for (const auto& [n, cpu] : NumberedEntries(t, kMostProcessors, cpus, "cpu")) {
    const std::string dir = cpus + "/" + cpu;
    if (const std::optional<std::uint64_t> core =
            CountAt(t, dir + "/thermal_throttle/core_throttle_count")) {
      s.counters.push_back({CounterKind::kCoreThrottle, cpu, false, *core});
      throttle = true;
    }
    if (package_counts < kMostPackages) {
      const std::optional<std::int64_t> id = SignedAt(t, dir + "/topology/physical_package_id");
      if (!id || !packages_seen[*id]) {
        if (const std::optional<std::uint64_t> package =
                CountAt(t, dir + "/thermal_throttle/package_throttle_count")) {
          throttle = true;
          ++package_counts;
          if (id) packages_seen[*id] = true;
          s.counters.push_back({CounterKind::kPackageThrottle,
                                id ? "package " + std::to_string(*id) : cpu + " package", false,
                                *package});
        }
      }
    }
    if (const std::optional<std::int64_t> khz = SignedAt(t, dir + "/cpufreq/scaling_cur_freq");
        khz && *khz > 0 && *khz <= kHighestKhz)
      s.clocks.push_back({static_cast<int>(n), *khz});
  }
  s.available[static_cast<std::size_t>(HardwareSource::kThermalThrottle)] = throttle;
  s.available[static_cast<std::size_t>(HardwareSource::kClocks)] = !s.clocks.empty();
}

void ReadTemperatures(const Tree& t, HardwareSnapshot& s) {
  const std::string& root = t.base();
  const std::string hwmons = root + "/sys/class/hwmon";
  for (const auto& [n, hwmon] : NumberedEntries(t, kMostSensors, hwmons, "hwmon")) {
    std::string dir = hwmons + "/" + hwmon;
    // Older drivers keep the sensor's files on the device beside it.
    std::vector<std::pair<std::int64_t, std::string>> inputs =
        NumberedEntries(t, kMostInputs, dir, "temp", "_input");
    if (inputs.empty()) {
      dir += "/device";
      inputs = NumberedEntries(t, kMostInputs, dir, "temp", "_input");
    }
    std::string sensor = hwmon;
    if (const std::optional<std::string> name =
            t.Read(hwmons + "/" + hwmon + "/name", kNameFileLimit)) {
      const std::string shown = ShownName(*name);
      if (!shown.empty()) sensor += " " + shown;
    }
    for (const auto& [number, input] : inputs) {
      const std::optional<std::int64_t> value = SignedAt(t, dir + "/" + input);
      if (!value || *value < kLowestMillidegrees || *value > kHighestMillidegrees) continue;
      std::string base = input.substr(0, input.size() - std::string_view("_input").size());
      if (const std::optional<std::string> label =
              t.Read(dir + "/" + base + "_label", kNameFileLimit)) {
        const std::string shown = ShownName(*label);
        if (!shown.empty()) base += " " + shown;
      }
      s.temperatures.push_back({sensor, std::move(base), *value});
    }
  }
  s.available[static_cast<std::size_t>(HardwareSource::kTemperatures)] = !s.temperatures.empty();
}

}  // namespace

std::string HardwareRoot() {
  const char* root = std::getenv("VELISTRA_SYSFS_ROOT");
  return root && *root ? root : "/";
}

HardwareSnapshot ReadHardwareReports(const std::string& root) {
  const Tree t(root);
  HardwareSnapshot s;
  ReadMemoryErrors(t, s);
  ReadMachineChecks(t, s);
  ReadProcessors(t, s);
  ReadTemperatures(t, s);
  return s;
}

namespace {

// The whole numbers at the start of `line`, up to the first word.
std::vector<std::uint64_t> LeadingCounts(std::string_view line) {
  std::vector<std::uint64_t> counts;
  while (true) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    std::uint64_t count = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), count);
    if (ec != std::errc() || (ptr != line.data() + line.size() && *ptr != ' ' && *ptr != '\t'))
      break;
    counts.push_back(count);
    line.remove_prefix(static_cast<std::size_t>(ptr - line.data()));
  }
  return counts;
}

// The processors of the header line ("CPU0 CPU1 CPU3"); empty when the
// line is not such a header.
std::vector<int> HeaderProcessors(std::string_view line) {
  std::vector<int> processors;
  while (true) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return processors;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    int number = -1;
    if (!word.starts_with("CPU") || word.size() == 3) return {};
    const auto [ptr, ec] = std::from_chars(word.data() + 3, word.data() + word.size(), number);
    if (ec != std::errc() || ptr != word.data() + word.size() || number < 0) return {};
    processors.push_back(number);
  }
}

}  // namespace

std::optional<std::vector<CountOnProcessor>> InterruptCounts(std::string_view interrupts,
                                                             std::string_view name) {
  std::vector<int> header;
  bool first_line = true;
  std::size_t pos = 0;
  while (pos < interrupts.size()) {
    std::size_t end = interrupts.find('\n', pos);
    if (end == std::string_view::npos) end = interrupts.size();
    std::string_view line = interrupts.substr(pos, end - pos);
    pos = end + 1;
    if (first_line) {
      first_line = false;
      header = HeaderProcessors(line);
      if (!header.empty()) continue;
    }
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (!line.starts_with(name) || line.substr(name.size(), 1) != ":") continue;
    // One count per processor, then the description ("Machine check
    // exceptions"): the counts are the numbers before the first word.
    const std::vector<std::uint64_t> counts = LeadingCounts(line.substr(name.size() + 1));
    if (counts.empty()) return std::nullopt;
    std::vector<CountOnProcessor> out;
    if (counts.size() == header.size()) {
      for (std::size_t i = 0; i < counts.size(); ++i) out.push_back({header[i], counts[i]});
      return out;
    }
    std::uint64_t sum = 0;
    for (const std::uint64_t c : counts)
      if (__builtin_add_overflow(sum, c, &sum)) return std::nullopt;
    out.push_back({-1, sum});
    return out;
  }
  return std::nullopt;
}

std::string CounterText(CounterKind kind, std::uint64_t count) {
  static constexpr const char* kNames[] = {"corrected memory error", "uncorrected memory error",
                                           "machine-check exception", "core throttling event",
                                           "package throttling event"};
  return std::to_string(count) + " " + kNames[static_cast<std::size_t>(kind)] +
         (count == 1 ? "" : "s");
}

const char* CounterKey(CounterKind kind) {
  static constexpr const char* kKeys[] = {"corrected_memory_errors", "uncorrected_memory_errors",
                                          "machine_check_exceptions", "core_throttling_events",
                                          "package_throttling_events"};
  return kKeys[static_cast<std::size_t>(kind)];
}

const char* HardwareSourceCaption(HardwareSource source) {
  static constexpr const char* kCaptions[] = {"Memory errors (EDAC)", "Machine checks",
                                              "Thermal throttling", "Temperatures",
                                              "Processor clocks"};
  return kCaptions[static_cast<std::size_t>(source)];
}

const char* HardwareSourceKey(HardwareSource source) {
  static constexpr const char* kKeys[] = {"memory_errors", "machine_checks", "thermal_throttling",
                                          "temperatures", "processor_clocks"};
  return kKeys[static_cast<std::size_t>(source)];
}

}  // namespace platform
