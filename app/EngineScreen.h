// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen the engine writes to from its own thread. Each write is handed
// to the window's thread in the order it was made, so the window shows the
// same texts in the same order as if the engine ran on its thread; reads
// answer from what the engine wrote last and from the check boxes as the
// user left them, without waiting for the window. Pump is the engine's stop
// point: the requests waiting for the engine run there, and once the
// program is closing the command ends there (CommandAbandoned).

#include <QMetaObject>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "EngineThread.h"
#include "QtScreen.h"
#include "Screen.h"

// Thrown at a stop point once the program is closing; it is no error.
struct CommandAbandoned {};

class EngineScreen final : public platform::Screen {
 public:
  // On the window's thread: takes the controls' texts and the check boxes'
  // states as the window has them now, and follows the boxes from then on.
  EngineScreen(QtScreen& window, EngineThread& engine);
  ~EngineScreen() override;
  EngineScreen(const EngineScreen&) = delete;
  EngineScreen& operator=(const EngineScreen&) = delete;

  void SetText(platform::Control c, std::string text) override;
  std::string Text(platform::Control c) const override;
  bool IsChecked(platform::Control c) const override;
  void SetTextColor(platform::Control c, platform::TextColor color) override;
  void SetHint(platform::Control c, std::string text) override;
  void SetPicture(platform::Control c, const platform::Picture& picture) override;
  void SetVisible(platform::Control c, bool visible) override;
  void Pump() override;
  // A request for the engine (the workers' slot updates).
  void Post(std::function<void()> request) override;

  // From any thread: runs on the window's thread after every write made
  // before it. Dropped once the window has detached.
  void ToWindow(std::function<void()> request);
  // On the window's thread, before the window goes: later writes are dropped.
  void Detach();

 private:
  QtScreen& window_;
  EngineThread& engine_;
  mutable std::mutex mutex_;
  bool attached_ = true;
  std::unordered_map<platform::Control, std::string> texts_;
  std::unordered_map<platform::Control, bool> checked_;
  std::vector<QMetaObject::Connection> followed_;
};
