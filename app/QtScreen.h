// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen on the Qt windows, used on the window's thread: each Control is
// the widget with that objectName under the main window; a control named
// Form2... is the splash window (Form2) or its child named by the rest. The
// pump is processEvents; posted requests are queued calls on the window
// thread. The engine, on its own thread, reaches it through EngineScreen.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <unordered_map>

#include "Screen.h"

class QtScreen : public platform::Screen {
 public:
  // Finds every control under root; a control the window lacks is a
  // programming error and aborts at once.
  QtScreen(QWidget* main_window, QWidget* splash);

  void SetText(platform::Control c, std::string text) override;
  std::string Text(platform::Control c) const override;
  bool IsChecked(platform::Control c) const override;
  void SetTextColor(platform::Control c, platform::TextColor color) override;
  void SetHint(platform::Control c, std::string text) override;
  void SetPicture(platform::Control c, const platform::Picture& picture) override;
  void SetVisible(platform::Control c, bool visible) override;
  void Pump() override;
  void Post(std::function<void()> request) override;

  QWidget* Widget(platform::Control c) const;

 private:
  QPointer<QWidget> root_;
  std::unordered_map<platform::Control, QWidget*> widgets_;
  // The style sheets the form gave the widgets whose text colour is set.
  std::unordered_map<platform::Control, QString> own_style_;
};
