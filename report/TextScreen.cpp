// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextScreen.h"

#include "Pages.h"

namespace report {

// The new text is stored before the observer runs, so Text(c) called from the observer already
// gives it. Inserting other controls into the map leaves `slot` valid.
void TextScreen::SetText(platform::Control c, std::string text) {
  std::string& slot = texts_[c];
  slot = std::move(text);
  if (observer_) observer_(c, slot);
}

// A control never written gives its InitialText; one written with "" gives "".
std::string TextScreen::Text(platform::Control c) const {
  const auto it = texts_.find(c);
  return it != texts_.end() ? it->second : InitialText(c);
}

bool TextScreen::IsChecked(platform::Control c) const {
  return checked_ && checked_(c);
}

void TextScreen::SetTextColor(platform::Control c, platform::TextColor color) {
  colors_[c] = color;
}

void TextScreen::SetHint(platform::Control c, std::string text) {
  hints_[c] = std::move(text);
}

void TextScreen::Pump() {
  // Taken out under the lock and run outside it: a request may post again.
  std::vector<std::function<void()>> requests;
  {
    std::lock_guard lock(posted_mutex_);
    requests.swap(posted_);
  }
  // What a request posts lands in the emptied posted_ and waits for the next pump, so this loop
  // ends even when a request posts itself again.
  for (auto& request : requests) request();
  if (pump_hook_) pump_hook_();
}

// The mutex guards posted_ alone, not the maps of texts, hints and colours: a worker thread
// changes those through a request posted here, which runs on the thread that calls Pump.
void TextScreen::Post(std::function<void()> request) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(request));
}

std::string TextScreen::Hint(platform::Control c) const {
  const auto it = hints_.find(c);
  return it != hints_.end() ? it->second : std::string();
}

platform::TextColor TextScreen::Color(platform::Control c) const {
  const auto it = colors_.find(c);
  return it != colors_.end() ? it->second : platform::TextColor::kNormal;
}

void TextScreen::SetCheckedAnswer(std::function<bool(platform::Control)> answer) {
  checked_ = std::move(answer);
}

void TextScreen::SetTextObserver(
    std::function<void(platform::Control, const std::string&)> observer) {
  observer_ = std::move(observer);
}

void TextScreen::SetPumpHook(std::function<void()> hook) {
  pump_hook_ = std::move(hook);
}

}  // namespace report
