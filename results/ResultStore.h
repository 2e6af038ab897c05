// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where result files live and how they are written. A file is written
// whole or not at all: the text goes to a temporary file in the same
// folder, is flushed to the disk, and only then takes its name. A new
// result never replaces an existing file.

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ResultRecord.h"

namespace results {

// A result that could not be saved; what() names the place and the reason.
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system calls a save makes that can fail half-way; tests replace one
// to see that a failure leaves nothing behind.
struct FileCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  FileCalls();
};

// $XDG_DATA_HOME/velistra/results, else $HOME/.local/share/velistra/results
// (relative values are ignored, as the XDG rules say); "" when neither is
// set.
std::string ResultsFolder(const std::function<const char*(const char*)>& getenv = std::getenv);

// Creates `folder` with its missing parents, each mode 0700. Throws
// SaveError.
void MakeFolder(const std::string& folder);

// "2026-12-17T08-15-30Z.json": the time in UTC, without colons.
std::string ResultFileName(std::chrono::system_clock::time_point t);

// The name "Save results as…" suggests for a record: its time as an
// automatic save names the file ("2026-12-17T08-15-30Z.json").
std::string SuggestedFileName(const ResultRecord& record);

// `path` with ".json" added when the file name the user typed has no
// extension ("my-run", "my-run." and ".run" get one; "my-run.txt" and
// "run.v2" stay as they are).
std::string WithJsonExtension(const std::string& path);

// Writes `text` into `folder` (created when missing) under the name of `t`,
// or that name with "-2", "-3", ... when it is taken. Returns the file's
// path. Throws SaveError.
std::string SaveNewFile(const std::string& folder, std::chrono::system_clock::time_point t,
                        std::string_view text, const FileCalls& calls = {});

// Writes `text` to `path`, replacing the file there at once. Throws
// SaveError.
void SaveFileAs(const std::string& path, std::string_view text, const FileCalls& calls = {});

// The record as a new file in `folder`; its time gives the name.
std::string SaveRecord(const ResultRecord& record, const std::string& folder,
                       std::chrono::system_clock::time_point t, const FileCalls& calls = {});

}  // namespace results
