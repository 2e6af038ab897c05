// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's command line, read before any window or connection to the
// display exists: --help and --version answer on standard output and end
// the program; an option it does not know, or an argument (the program
// takes none), ends it with one line on standard error and status 2.
// Qt's own options (-platform, -display, -style, -session, ...) pass
// through to the application, which takes them itself.

#include <optional>
#include <string>
#include <vector>

struct CommandLineAnswer {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

inline constexpr int kCommandLineUsageStatus = 2;
// Standard output could not take the answer (a closed pipe, a full disk).
inline constexpr int kCommandLineWriteStatus = 1;

// What the arguments (the program's name first) ask for: nothing when the
// window is to open, otherwise the answer and the status to end with.
std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string>& args);

// main's call: nothing when the window is to open; otherwise the answer
// has been written and the program ends with the status returned.
std::optional<int> HandleCommandLine(int argc, char** argv);
