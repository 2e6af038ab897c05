// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineScreen.h"

#include <QAbstractButton>

using platform::Control;
using platform::kAllControls;

// The writes queued for the window capture the window's screen, never this
// adapter: they run on the window's thread within the window's life, which
// the adapter's does not bound.

EngineScreen::EngineScreen(QtScreen& window, EngineThread& engine)
    : window_(window), engine_(engine) {
  for (const Control c : kAllControls) {
    texts_[c] = window.Text(c);
    auto* button = qobject_cast<QAbstractButton*>(window.Widget(c));
    // Controls that are no check box get no entry in checked_, and IsChecked answers false for
    // them.
    if (button == nullptr || !button->isCheckable()) continue;
    checked_[c] = button->isChecked();
    // The button is the connection's context, so the connection also ends with the button. The
    // handler holds this adapter, hence the list kept for the destructor.
    followed_.push_back(
        QObject::connect(button, &QAbstractButton::toggled, button, [this, c](bool on) {
          const std::lock_guard<std::mutex> lock(mutex_);
          checked_[c] = on;
        }));
  }
}

EngineScreen::~EngineScreen() {
  for (const QMetaObject::Connection& c : followed_) QObject::disconnect(c);
}

// The lock is held across the Post, so once Detach has returned no further write can slip into the
// window's queue.
void EngineScreen::ToWindow(std::function<void()> request) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (attached_) window_.Post(std::move(request));
}

void EngineScreen::Detach() {
  const std::lock_guard<std::mutex> lock(mutex_);
  attached_ = false;
}

// Stores the text and queues the write under one lock, so the stored text and the window see
// concurrent writes in the same order. It can't go through ToWindow, which takes the same
// non-recursive mutex. After Detach the text is still stored, and Text keeps answering.
void EngineScreen::SetText(Control c, std::string text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  texts_[c] = text;
  if (attached_)
    window_.Post([window = &window_, c, text = std::move(text)]() mutable {
      window->SetText(c, std::move(text));
    });
}

std::string EngineScreen::Text(Control c) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return texts_.at(c);
}

bool EngineScreen::IsChecked(Control c) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = checked_.find(c);
  return it != checked_.end() && it->second;
}

void EngineScreen::SetTextColor(Control c, platform::TextColor color) {
  ToWindow([window = &window_, c, color] { window->SetTextColor(c, color); });
}

void EngineScreen::SetHint(Control c, std::string text) {
  ToWindow([window = &window_, c, text = std::move(text)]() mutable {
    window->SetHint(c, std::move(text));
  });
}

void EngineScreen::SetPicture(Control c, const platform::Picture& picture) {
  // The picture is captured by copy, since the caller's may be gone when the window's thread runs
  // this.
  ToWindow([window = &window_, c, picture] { window->SetPicture(c, picture); });
}

void EngineScreen::SetVisible(Control c, bool visible) {
  ToWindow([window = &window_, c, visible] { window->SetVisible(c, visible); });
}

// Closing is tested again after the waiting requests, because it may have begun while they ran.
// The exception unwinds the command and, if nothing catches it on the way, reaches EngineThread's
// Loop.
void EngineScreen::Pump() {
  if (engine_.Closing()) throw CommandAbandoned{};
  engine_.RunPending();
  if (engine_.Closing()) throw CommandAbandoned{};
}

void EngineScreen::Post(std::function<void()> request) {
  engine_.Post(std::move(request));
}
