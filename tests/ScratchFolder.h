// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folders of a test's own under the system's temporary folder, made empty
// when first asked for and removed when the test program ends.

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

class ScratchFolders {
 public:
  ~ScratchFolders() {
    std::error_code ignored;
    for (const auto& [name, path] : folders_) std::filesystem::remove_all(path, ignored);
  }
  const std::string& Get(const std::string& name) {
    auto it = folders_.find(name);
    if (it != folders_.end()) return it->second;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return folders_.emplace(name, path.string()).first->second;
  }

 private:
  std::map<std::string, std::string> folders_;
};

inline const std::string& ScratchFolder(const std::string& name) {
  static ScratchFolders folders;
  return folders.Get(name);
}

}  // namespace testing_support
