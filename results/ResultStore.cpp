// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ResultJson.h"
#include "RunRecord.h"

namespace results {

FileCalls::FileCalls()
    : write([](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }),
      fsync([](int fd) { return ::fsync(fd); }) {}

namespace {

[[noreturn]] void Fail(const std::string& where, int error) {
  throw SaveError(where + ": " + std::strerror(error));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside `final_path` holding the whole text, flushed to
// the disk; removed again when anything fails. Its path, or throws.
std::string WriteTemporary(const std::string& final_path, std::string_view text,
                           const FileCalls& calls) {
  std::string name = FolderOf(final_path) + "/.velistra-result-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) Fail(FolderOf(final_path), errno);
  name = buffer.data();
  const auto give_up = [&](int error) {
    ::close(fd);
    ::unlink(name.c_str());
    Fail(final_path, error);
  };
  // Readable as any document of the user's; the folder keeps it private.
  if (fchmod(fd, 0644) != 0) give_up(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = calls.write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) give_up(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (calls.fsync(fd) != 0) give_up(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(name.c_str());
    Fail(final_path, error);
  }
  return name;
}

// Gives the temporary file the name `path` unless a file has it. link()
// does that in one step; on a file system without hard links the name is
// first taken with O_EXCL and the temporary file then renamed over it.
bool NameIfFree(const std::string& temporary, const std::string& path) {
  if (::link(temporary.c_str(), path.c_str()) == 0) return true;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  if (::rename(temporary.c_str(), path.c_str()) == 0) return true;
  const int error = errno;
  ::unlink(path.c_str());
  errno = error;
  return false;
}

// The new name in the folder's own record on the disk, too.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string ResultsFolder(const std::function<const char*(const char*)>& getenv) {
  const char* data = getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/velistra/results";
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::string(home) + "/.local/share/velistra/results";
  return {};
}

void MakeFolder(const std::string& folder) {
  if (folder.empty())
    throw SaveError("no folder for results: neither XDG_DATA_HOME nor HOME is set");
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) Fail(folder, ENOTDIR);
    return;
  }
  const std::string parent = FolderOf(folder);
  if (parent != folder) MakeFolder(parent);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) Fail(folder, errno);
}

std::string ResultFileName(std::chrono::system_clock::time_point t) {
  // The record's time, with '-' where a file name had better hold no ':'.
  std::string name = IsoTime(t);
  std::replace(name.begin(), name.end(), ':', '-');
  return name;
}

std::string SuggestedFileName(const ResultRecord& record) {
  std::string name = record.time.empty() ? std::string("result") : record.time;
  // No ':' (as ResultFileName) and nothing a file name cannot hold.
  std::replace(name.begin(), name.end(), ':', '-');
  std::replace(name.begin(), name.end(), '/', '-');
  return name + ".json";
}

std::string WithJsonExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  // A leading dot starts a hidden file's name; a trailing one ends none.
  if (dot != std::string_view::npos && dot != 0 && dot + 1 < name.size()) return path;
  if (name.empty()) return path;
  return (name.ends_with('.') ? path.substr(0, path.size() - 1) : path) + ".json";
}

std::string SaveNewFile(const std::string& folder, std::chrono::system_clock::time_point t,
                        std::string_view text, const FileCalls& calls) {
  MakeFolder(folder);
  const std::string stem = folder + "/" + ResultFileName(t);
  const std::string temporary = WriteTemporary(stem + ".json", text, calls);
  // link() gives the file its name only when no file has it: a result saved
  // in the same second (by another run) is never replaced.
  for (int n = 1; n < 10000; ++n) {
    const std::string path = n == 1 ? stem + ".json" : stem + "-" + std::to_string(n) + ".json";
    if (NameIfFree(temporary, path)) {
      ::unlink(temporary.c_str());  // gone already after a rename
      SyncFolder(folder);
      return path;
    }
    if (errno != EEXIST) {
      const int error = errno;
      ::unlink(temporary.c_str());
      Fail(path, error);
    }
  }
  ::unlink(temporary.c_str());
  Fail(stem + ".json", EEXIST);
}

void SaveFileAs(const std::string& path, std::string_view text, const FileCalls& calls) {
  const std::string temporary = WriteTemporary(path, text, calls);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, error);
  }
  SyncFolder(FolderOf(path));
}

std::string SaveRecord(const ResultRecord& record, const std::string& folder,
                       std::chrono::system_clock::time_point t, const FileCalls& calls) {
  return SaveNewFile(folder, t, RecordText(record), calls);
}

}  // namespace results
