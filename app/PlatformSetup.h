// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Defaults for Qt's platform layer, set before the QApplication exists.
//
// The window draws with QPainter into raster images only; it never asks for
// OpenGL. Two parts of the platform nevertheless load it, and with it the
// Mesa driver and LLVM, about 50 MB resident:
//
// - Under Wayland, Qt 6.4 initialises EGL when it shows the first window,
//   for one question only: whether it may draw the window's frame itself.
//   When the compositor draws the frames (it offers the xdg-decoration
//   protocol), the program tells Qt not to draw one, Qt never asks, and no
//   OpenGL code is loaded. Where the compositor leaves the frame to the
//   client (GNOME's, Weston) and an X server is there too (XWayland:
//   DISPLAY is set), the program starts on Qt's X11 platform instead, as Qt
//   5 did on GNOME: the compositor's window manager draws the frame, without
//   a maximise button for the fixed-size window, and no OpenGL is loaded.
//   Should the X server not answer, Qt falls back to Wayland. Without
//   DISPLAY the program stays on Wayland with Qt's own frame: the title bar
//   is worth more than the memory.
// - On desktops where Qt takes GTK's settings and dialogs (GNOME and its
//   kin, with Qt's GTK platform theme installed), GTK sets up OpenGL for its
//   windows as it starts. Its file dialogs draw without it.
//
// A variable the user has set, to any value, is never changed, and a
// platform the user named (QT_QPA_PLATFORM, -platform) is kept. The defaults
// are taken out of the environment again once the first window (the splash)
// is shown, so that programs started from the window (the browser for the
// homepage link) get the user's environment; that is before the engine's
// thread starts, so no thread of the program's reads the environment while
// it changes.

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct PlatformSetting {
  std::string name;
  std::string value;
  bool operator==(const PlatformSetting&) const = default;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The variables to set, given the environment, the command line (the
// program's name first) and a question to the Wayland compositor ("does it
// draw window frames?"), asked only when the answer matters and a
// compositor may be there.
std::vector<PlatformSetting> DefaultPlatformSettings(
    const EnvironmentLookup& env, const std::vector<std::string>& args,
    const std::function<bool()>& compositor_draws_frames);

// Asks the compositor Qt would connect to (WAYLAND_DISPLAY, else wayland-0)
// whether it offers to draw window frames. False when no compositor answers
// or the program was built without the Wayland client library.
bool WaylandCompositorDrawsFrames();

// Sets the defaults in this process's environment. Call it with main's
// arguments before the QApplication is created.
void PreparePlatform(int argc, char** argv);

// Takes the defaults PreparePlatform set out of the environment again. Call
// it once the first window is shown (Qt and GTK have read them by then),
// before the program starts a thread of its own.
void ForgetPlatformDefaults();
