#pragma once
// What the engine sees of the window: named text slots, check boxes, the
// message pump, and a way for worker threads to hand work to the window
// thread. The Qt window implements it; tests use a recording one.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The main window's controls that the engine writes or reads, by the names
// they carry in the window (the Qt adapter finds each by objectName).
#define VELISTRA_CONTROLS(X)                                                              \
  X(Panel25) X(Panel26) X(Panel27) X(Panel28) X(Panel29) X(Panel30) X(Panel31) X(Panel32) \
  X(Panel33) X(Panel34) X(Panel35) X(Panel36) X(Panel37) X(Panel38) X(Panel39) X(Panel40) \
  X(Panel42) X(Panel43) X(Panel44) X(Panel45) X(Panel46) X(Panel47) X(Panel48) X(Panel49) \
  X(Label54) X(Label56) X(Label57) X(Label58) X(Label59)                                  \
  X(GroupBox1) X(GroupBox2) X(GroupBox3) X(StatusBar1)

enum class Control {
#define VELISTRA_ENUMERATOR(name) name,
  VELISTRA_CONTROLS(VELISTRA_ENUMERATOR)
#undef VELISTRA_ENUMERATOR
};

// The control's objectName in the window.
std::string_view ControlName(Control c);

class Screen {
 public:
  virtual ~Screen() = default;
  // Caption of a label, panel, group box or the status line.
  virtual void SetText(Control c, std::string text) = 0;
  virtual std::string Text(Control c) const = 0;
  virtual bool IsChecked(Control c) const = 0;
  // Handles every pending window message, then returns.
  virtual void Pump() = 0;
  // Callable from any thread; never waits. The request runs on the window
  // thread inside a later Pump() (or the message loop).
  virtual void Post(std::function<void()> request) = 0;
};

}  // namespace platform
