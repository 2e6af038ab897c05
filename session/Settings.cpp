// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"

#include <algorithm>

#include "Affinity.h"

namespace session {

// Compared in 64 bits before narrowing: a stored 4294967296 would narrow to 0, kAllProcessors, but
// here gives the default.
std::int32_t DiagnosticThreadsSetting(std::optional<std::int64_t> stored) {
  if (stored && (*stored == kAllProcessors || *stored == 1))
    return static_cast<std::int32_t>(*stored);
  return kDiagnosticThreadsDefault;
}

std::int32_t ThreadsFor(std::int32_t requested) {
  if (requested > 0) return requested;
  // At least 1, even when the list is empty.
  return std::max(static_cast<std::int32_t>(platform::AllowedProcessors().size()), 1);
}

}  // namespace session
