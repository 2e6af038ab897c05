// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileHead.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

// ReadFileHead opens the path and hands the descriptor to ReadUpTo, which grows one string chunk
// by chunk and reports through cut whether the limit stopped it. Only a cut text is then trimmed
// back to its last newline.
std::optional<std::string> ReadUpTo(int fd, std::size_t limit,
                                    const std::function<bool(std::string_view)>& enough,
                                    bool& cut) {
  std::string text;
  constexpr std::size_t kChunk = 4096;
  cut = false;
  while (true) {
    // Tested before the next read, so a file of exactly limit bytes also counts as cut.
    if (text.size() >= limit) {
      cut = true;
      break;
    }
    const std::size_t want = std::min(kChunk, limit - text.size());
    const std::size_t old_size = text.size();
    text.resize(old_size + want);
    const ssize_t got = read(fd, text.data() + old_size, want);
    if (got < 0 && errno == EINTR) {
      // Drops the room added for this read, which would otherwise stay in the text as zero bytes.
      text.resize(old_size);
      continue;
    }
    if (got < 0) return std::nullopt;
    text.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0 || (enough && enough(text))) break;
  }
  return text;
}

std::optional<std::string> ReadFileHead(const char* path, std::size_t limit,
                                        const std::function<bool(std::string_view)>& enough) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  bool cut = false;
  std::optional<std::string> text = ReadUpTo(fd, limit, enough, cut);
  close(fd);
  if (text && cut) {
    const std::size_t last_break = text->rfind('\n');
    // "ab\ncd\nefgh" cut at 10 bytes has its last break at 5 and keeps 6 bytes; without a break
    // the result is an empty text, not nullopt.
    text->resize(last_break == std::string::npos ? 0 : last_break + 1);
  }
  return text;
}

}  // namespace platform
