// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The beginning of a system file, read with a limit: files under /proc are
// the kernel's, but a container or a bind mount can put anything there, of
// any size.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Up to `limit` bytes of the file at `path`; reading stops early once
// `enough` says the text so far holds what the caller needs. When the limit
// cuts the text, its last, unfinished line is left out. Nothing when the
// file cannot be opened or read.
std::optional<std::string> ReadFileHead(const char* path, std::size_t limit,
                                        const std::function<bool(std::string_view)>& enough = {});

// Up to `limit` bytes from the open file `fd` (left open), a page at a time
// and again after an interrupted read; stops early once `enough` says the
// text so far will do. `cut` tells whether the limit ended the reading.
// Nothing when a read fails (sysfs answers a sensor that cannot be read
// with an error: EIO, ENODATA, EAGAIN).
std::optional<std::string> ReadUpTo(int fd, std::size_t limit,
                                    const std::function<bool(std::string_view)>& enough, bool& cut);

}  // namespace platform
