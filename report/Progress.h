// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress on a terminal: one line, rewritten in place, showing the text the
// window would be changing right now (the splash's dots, the row being
// filled). Nothing at all when the output is no terminal.

#include <ostream>
#include <string>

#include "Screen.h"

namespace report {

class Progress {
 public:
  Progress(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // A control's new text: shown when the control is one the report prints.
  void Changed(platform::Control c, const std::string& text);
  // Takes the line away.
  void Clear();

 private:
  void Show(const std::string& line);

  std::ostream& out_;
  const bool enabled_;
  bool shown_ = false;
};

}  // namespace report
