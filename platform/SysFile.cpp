// SPDX-License-Identifier: GPL-3.0-or-later
#include "SysFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "FileHead.h"

namespace platform {

// Opens or takes over a descriptor, checks with fstat that it is a regular file, reads a bounded
// amount and closes it. The number parsers work separately on such text: they strip the white
// space at its end and accept it only if the digits fill the rest.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  return ReadRegularFd(fd, limit);
}

std::optional<std::string> ReadRegularFd(int fd, std::size_t limit) {
  struct stat st {};
  // Asking the open descriptor, not the path, means that the file checked is the file read, even
  // if the path is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  bool cut = false;
  std::optional<std::string> text = ReadUpTo(fd, limit, {}, cut);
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

namespace {

// A whole number and nothing else but trailing white space.
template <typename Number>
std::optional<Number> ParseWhole(std::string_view text) {
  text = WithoutTrailingSpace(text);
  Number value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars skips no leading blanks and takes no '+'; the end pointer refuses leftovers, as in
  // "12x".
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> ParseCount(std::string_view text) {
  return ParseWhole<std::uint64_t>(text);
}

std::optional<std::int64_t> ParseSigned(std::string_view text) {
  return ParseWhole<std::int64_t>(text);
}

}  // namespace platform
