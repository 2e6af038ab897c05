// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// The program's locale at start-up: the user's (from LC_ALL, LC_* and LANG)
// in everything but numbers, which stay "C", so that every figure either
// program formats (printf, strtod, to_string) reads the same under every
// locale. The window calls it after Qt has set the user's locale.
void UseUserLocaleExceptNumbers();

// The user's decimal separator, from the numeric locale the environment
// names, whatever locale the program itself runs under: the clock's text is
// the one that follows it.
char DecimalSeparator();

}  // namespace platform
