// SPDX-License-Identifier: GPL-3.0-or-later
#include "SysFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

namespace platform {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string text;
  while (text.size() < limit) {
    const std::size_t old_size = text.size();
    const std::size_t want = std::min<std::size_t>(4096, limit - old_size);
    text.resize(old_size + want);
    const ssize_t got = read(fd, text.data() + old_size, want);
    if (got < 0 && errno == EINTR) {
      text.resize(old_size);
      continue;
    }
    if (got < 0) {
      // sysfs answers a sensor that cannot be read with an error (EIO,
      // ENODATA, EAGAIN): no figure.
      close(fd);
      return std::nullopt;
    }
    text.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  close(fd);
  return text;
}

std::optional<std::string> ReadAttribute(const std::string& path) {
  return ReadRegularFile(path, kAttributeLimit);
}

std::string_view WithoutTrailingSpace(std::string_view text) {
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> ParseCount(std::string_view text) {
  text = WithoutTrailingSpace(text);
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseSigned(std::string_view text) {
  text = WithoutTrailingSpace(text);
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace platform
