// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's screen without a window: it keeps every caption and hint the
// engine writes (starting from what the window shows when it opens), answers
// the check boxes through a callback, and runs what worker threads post at
// the next pump, as the window's message loop would.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Screen.h"

namespace report {

class TextScreen final : public platform::Screen {
 public:
  void SetText(platform::Control c, std::string text) override;
  std::string Text(platform::Control c) const override;
  bool IsChecked(platform::Control c) const override;
  void SetTextColor(platform::Control c, platform::TextColor color) override;
  void SetHint(platform::Control c, std::string text) override;
  void SetPicture(platform::Control, const platform::Picture&) override {}
  // The splash shows nothing but its dots, which arrive as texts.
  void SetVisible(platform::Control, bool) override {}
  void Pump() override;
  void Post(std::function<void()> request) override;

  // The hint of a control, "" when none was set.
  std::string Hint(platform::Control c) const;
  // The colour of a control's text, kNormal when none was set.
  platform::TextColor Color(platform::Control c) const;

  // Answers IsChecked; unset, no box is checked.
  void SetCheckedAnswer(std::function<bool(platform::Control)> answer);
  // Called after every text change, with the control and its new text.
  void SetTextObserver(std::function<void(platform::Control, const std::string&)> observer);
  // Called at the end of every pump, on the pumping thread: what the window
  // would handle besides the posted requests (a click on "Stop it").
  void SetPumpHook(std::function<void()> hook);

 private:
  std::map<platform::Control, std::string> texts_;
  std::map<platform::Control, std::string> hints_;
  std::map<platform::Control, platform::TextColor> colors_;
  std::function<bool(platform::Control)> checked_;
  std::function<void(platform::Control, const std::string&)> observer_;
  std::function<void()> pump_hook_;

  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace report
