// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings that change what the engine does, and how the settings file
// keeps them: each one's key, its default, and what a stored value counts
// as. A value the program never writes (an edited file, a newer program's)
// counts as the default. The window keeps the file; the report takes the
// same choices from its command line.

#include <cstdint>
#include <optional>
#include <string_view>

namespace session {

// Whether every complete RUN is saved as a result file.
inline constexpr std::string_view kSaveEveryResultKey = "results/save_every_result";
inline constexpr bool kSaveEveryResultDefault = true;

// The threads each diagnostic row runs on at once: 1, or 0 for one per
// processor the program may use (full load).
inline constexpr std::string_view kDiagnosticThreadsKey = "diagnostic/threads";
inline constexpr std::int32_t kDiagnosticThreadsDefault = 1;
inline constexpr std::int32_t kAllProcessors = 0;

// A stored threads setting as the program uses it: 1 or kAllProcessors.
std::int32_t DiagnosticThreadsSetting(std::optional<std::int64_t> stored);

// The threads a diagnostic row runs on for a requested count: the count
// itself, or for kAllProcessors one per processor the program may use.
std::int32_t ThreadsFor(std::int32_t requested);

}  // namespace session
