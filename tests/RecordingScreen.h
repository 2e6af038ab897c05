// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A screen for engine tests: remembers every caption, logs every SetText and
// Pump in order, and runs posted requests at the next pump like the window.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Screen.h"

namespace testing_support {

class RecordingScreen : public platform::Screen {
 public:
  void SetText(platform::Control c, std::string text) override {
    // Texts set by posted requests (workers' updates) are marked: their place
    // among the pumps depends on thread timing.
    log.push_back((in_posted_ ? "posted:" : "") + std::string(platform::ControlName(c)) + "=" +
                  text);
    texts[c] = std::move(text);
  }
  std::string Text(platform::Control c) const override {
    const auto it = texts.find(c);
    return it == texts.end() ? std::string() : it->second;
  }
  bool IsChecked(platform::Control c) const override {
    const auto it = checked.find(c);
    return it != checked.end() && it->second;
  }
  void SetTextColor(platform::Control c, platform::TextColor color) override { colors[c] = color; }
  platform::TextColor Color(platform::Control c) const {
    const auto it = colors.find(c);
    return it == colors.end() ? platform::TextColor::kNormal : it->second;
  }
  void SetHint(platform::Control c, std::string text) override { hints[c] = std::move(text); }
  void SetPicture(platform::Control c, const platform::Picture& picture) override {
    log.push_back(std::string(platform::ControlName(c)) + " picture");
    pictures[c] = picture;
  }
  void SetVisible(platform::Control c, bool visible) override {
    log.push_back(std::string(platform::ControlName(c)) + (visible ? " shown" : " hidden"));
    visible_[c] = visible;
  }
  bool IsVisible(platform::Control c) const {
    const auto it = visible_.find(c);
    return it != visible_.end() && it->second;
  }
  void Pump() override {
    log.push_back("Pump");
    std::vector<std::function<void()>> requests;
    {
      std::lock_guard lock(mutex_);
      requests.swap(posted_);
    }
    in_posted_ = true;
    for (auto& r : requests) r();
    in_posted_ = false;
  }
  void Post(std::function<void()> request) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(request));
  }

  std::vector<std::string> log;
  std::map<platform::Control, std::string> texts;
  std::map<platform::Control, bool> checked;
  std::map<platform::Control, std::string> hints;
  std::map<platform::Control, platform::TextColor> colors;
  std::map<platform::Control, platform::Picture> pictures;

  // The log without the posted updates: what the window thread itself did.
  std::vector<std::string> OwnLog() const {
    std::vector<std::string> own;
    for (const auto& entry : log)
      if (entry.rfind("posted:", 0) != 0) own.push_back(entry);
    return own;
  }

 private:
  bool in_posted_ = false;
  std::map<platform::Control, bool> visible_;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace testing_support
