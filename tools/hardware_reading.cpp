// SPDX-License-Identifier: GPL-3.0-or-later
// What one reading of the hardware's reports costs: the processor time of
// the reading the diagnostic makes every few seconds, over a tree given or
// over a hostile one made here.
//
//   hardware_reading [ROOT] [READINGS]   the machine's own tree ("/") or
//                                        ROOT, 20 readings by default;
//   hardware_reading --hostile FOLDER    makes FOLDER a tree of 20 000
//                                        processors (throttle counts,
//                                        package ids, clocks) and 20 000
//                                        temperature files, then reads it.
//
// It prints the processor time per reading (lowest and median) and what a
// reading found.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HardwareReports.h"

namespace {

double ProcessorMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

void MakeHostileTree(const std::string& root) {
  constexpr int kCount = 20000;
  for (int n = 0; n < kCount; ++n) {
    const std::string cpu = root + "/sys/devices/system/cpu/cpu" + std::to_string(n);
    Write(cpu + "/thermal_throttle/core_throttle_count", "0\n");
    Write(cpu + "/thermal_throttle/package_throttle_count", "0\n");
    Write(cpu + "/topology/physical_package_id", std::to_string(n) + "\n");
    Write(cpu + "/cpufreq/scaling_cur_freq", "2000000\n");
  }
  const std::string hwmon = root + "/sys/class/hwmon/hwmon0";
  Write(hwmon + "/name", std::string(100000, 'n') + "\n");
  for (int n = 1; n <= kCount; ++n) {
    Write(hwmon + "/temp" + std::to_string(n) + "_input", "40000\n");
    Write(hwmon + "/temp" + std::to_string(n) + "_label", std::string(1000, 'l') + "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string root = "/";
  int readings = 20;
  if (argc == 3 && std::string(argv[1]) == "--hostile") {
    root = argv[2];
    std::printf("making a tree of 20000 processors and 20000 temperatures in %s\n", argv[2]);
    MakeHostileTree(root);
  } else {
    if (argc >= 2) root = argv[1];
    if (argc >= 3) readings = std::max(1, std::atoi(argv[2]));
  }
  std::vector<double> ms;
  platform::HardwareSnapshot last;
  for (int i = 0; i < readings; ++i) {
    const double start = ProcessorMs();
    last = platform::ReadHardwareReports(root);
    ms.push_back(ProcessorMs() - start);
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "%s: %d readings, processor time per reading: lowest %.2f ms, median %.2f ms, "
      "highest %.2f ms\n",
      root.c_str(), readings, ms.front(), ms[ms.size() / 2], ms.back());
  std::printf("a reading found %zu counts, %zu temperatures, %zu clocks\n", last.counters.size(),
              last.temperatures.size(), last.clocks.size());
  return 0;
}
