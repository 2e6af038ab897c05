// SPDX-License-Identifier: GPL-3.0-or-later
#include "Screen.h"

#include <array>

namespace platform {

// Builds its name table from the same macro list that generates the Control enumerators, so each
// enumerator's value is the index of its own name.
std::string_view ControlName(Control c) {
  static constexpr std::array<std::string_view, 0
#define VELISTRA_COUNT(name) +1
                              VELISTRA_CONTROLS(VELISTRA_COUNT)
#undef VELISTRA_COUNT
                              >
      kNames{
#define VELISTRA_NAME(name) #name,
          VELISTRA_CONTROLS(VELISTRA_NAME)
#undef VELISTRA_NAME
      };
  return kNames[static_cast<std::size_t>(c)];
}

}  // namespace platform
