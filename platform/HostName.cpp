// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostName.h"

#include <sys/utsname.h>

#include <cstring>

namespace platform {

// Asks uname for the node name and copies at most the array's size, terminated or not.
std::string HostName() {
  utsname names{};
  if (uname(&names) != 0) return {};
  return std::string(names.nodename, strnlen(names.nodename, sizeof names.nodename));
}

}  // namespace platform
