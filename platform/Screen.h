// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the engine sees of the window: named text slots, check boxes, the
// message pump, and a way for worker threads to hand work to the window
// thread. The Qt window implements it; tests use a recording one.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The main window's controls that the engine writes or reads, by the names
// they carry in the window (the Qt adapter finds each by objectName).
// The splash window and its controls carry the prefix Form2 (the splash
// reuses names of the main window). DisturbedMark is the results panel's
// mark for a run that other programs or the host disturbed.
// clang-format off
#define VELISTRA_CONTROLS(X)                                                              \
  X(Panel4) X(Panel5) X(Panel6) X(Panel7) X(Panel8) X(Panel9) X(Panel10) X(Panel11)       \
  X(Panel12) X(Panel13) X(Panel14) X(Panel15)                                             \
  X(Panel17) X(Panel18) X(Panel19) X(Panel20) X(Panel21) X(Panel22) X(Panel23)            \
  X(Label24) X(Image1)                                                                    \
  X(Panel25) X(Panel26) X(Panel27) X(Panel28) X(Panel29) X(Panel30) X(Panel31) X(Panel32) \
  X(Panel33) X(Panel34) X(Panel35) X(Panel36) X(Panel37) X(Panel38) X(Panel39) X(Panel40) \
  X(Panel42) X(Panel43) X(Panel44) X(Panel45) X(Panel46) X(Panel47) X(Panel48) X(Panel49) \
  X(Label54) X(Label56) X(Label57) X(Label58) X(Label59)                                  \
  X(GroupBox1) X(GroupBox2) X(GroupBox3) X(StatusBar1)                                   \
  X(Panel52) X(Panel53) X(Panel54) X(Panel55) X(Panel56) X(Panel57) X(Panel58) X(Panel59) \
  X(CheckBox1) X(CheckBox2) X(CheckBox3) X(CheckBox4) X(CheckBox5) X(CheckBox6)           \
  X(CheckBox7) X(CheckBox8) X(CheckBox9) X(Label64) X(Button5) X(Image2)                  \
  X(DisturbedMark) X(Form2) X(Form2Label3)
// clang-format on

enum class Control {
#define VELISTRA_ENUMERATOR(name) name,
  VELISTRA_CONTROLS(VELISTRA_ENUMERATOR)
#undef VELISTRA_ENUMERATOR
};

// Every control, in the order the list above names them.
inline constexpr Control kAllControls[] = {
#define VELISTRA_ALL(name) Control::name,
    VELISTRA_CONTROLS(VELISTRA_ALL)
#undef VELISTRA_ALL
};

// The control's objectName in the window.
std::string_view ControlName(Control c);

// A picture as the engine draws it: width x height pixels, row by row, each
// 0xRRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Picture&) const = default;
};

// The colour of a control's text: the window's usual one, or red for a
// result that reports a fault.
enum class TextColor { kNormal, kRed };

class Screen {
 public:
  virtual ~Screen() = default;
  // Caption of a label, panel, group box or the status line.
  virtual void SetText(Control c, std::string text) = 0;
  virtual std::string Text(Control c) const = 0;
  virtual bool IsChecked(Control c) const = 0;
  // The colour of a label's or panel's text. A screen without colours (the
  // text report keeps them only for reading back) may ignore it.
  virtual void SetTextColor(Control, TextColor) {}
  // The hint (tooltip) shown when the pointer rests on a control.
  virtual void SetHint(Control c, std::string text) = 0;
  // The picture of an image control.
  virtual void SetPicture(Control c, const Picture& picture) = 0;
  // Shows or hides a window (the splash, Form2).
  virtual void SetVisible(Control c, bool visible) = 0;
  // Handles every pending window message, then returns.
  virtual void Pump() = 0;
  // Callable from any thread; never waits. The request runs on the window
  // thread inside a later Pump() (or the message loop).
  virtual void Post(std::function<void()> request) = 0;
};

// A screen that shows nothing: no text is kept, no box is checked, a pump
// handles nothing and a posted request never runs.
class NullScreen : public Screen {
 public:
  void SetText(Control, std::string) override {}
  std::string Text(Control) const override { return {}; }
  bool IsChecked(Control) const override { return false; }
  void SetHint(Control, std::string) override {}
  void SetPicture(Control, const Picture&) override {}
  void SetVisible(Control, bool) override {}
  void Pump() override {}
  void Post(std::function<void()>) override {}
};

// A screen that passes every call on to another one; a screen that adds
// to the pumps overrides Pump() and calls this one's.
class ForwardingScreen : public Screen {
 public:
  explicit ForwardingScreen(Screen& inner) : inner_(inner) {}
  void SetText(Control c, std::string text) override { inner_.SetText(c, std::move(text)); }
  std::string Text(Control c) const override { return inner_.Text(c); }
  bool IsChecked(Control c) const override { return inner_.IsChecked(c); }
  void SetTextColor(Control c, TextColor color) override { inner_.SetTextColor(c, color); }
  void SetHint(Control c, std::string text) override { inner_.SetHint(c, std::move(text)); }
  void SetPicture(Control c, const Picture& picture) override { inner_.SetPicture(c, picture); }
  void SetVisible(Control c, bool visible) override { inner_.SetVisible(c, visible); }
  void Pump() override { inner_.Pump(); }
  void Post(std::function<void()> request) override { inner_.Post(std::move(request)); }

 private:
  Screen& inner_;
};

}  // namespace platform
