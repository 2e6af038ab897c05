// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small made-up trees laid out like "/" (sysfs and proc files), for the
// readers of the hardware's own reports.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"

namespace testing_support {

using FakeFiles = std::vector<std::pair<std::string, std::string>>;

// Writes (or rewrites) one file of such a tree.
inline void WriteFakeFile(const std::string& root, const std::string& path,
                          const std::string& text) {
  const std::filesystem::path file = std::filesystem::path(root) / path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::trunc) << text;
}

// A tree with the given files (path under the root, contents), made fresh
// in a scratch folder of that name; returns the root.
inline std::string FakeRoot(const std::string& name, const FakeFiles& files) {
  const std::string root = ScratchFolder(name);
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  for (const auto& [path, text] : files) WriteFakeFile(root, path, text);
  return root;
}

}  // namespace testing_support
